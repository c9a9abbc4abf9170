#include "services/JSONUtils.h"

#include "platform/rt/BoundedJson.h"

namespace VornGame::Json {
namespace {

// Integers exactly; anything with a fraction part as doubles.
bool NumberEquals(const JSONNode& n, const JsonValue::Variant& v) {
    if (n.is_number_float() || std::holds_alternative<double>(v)) {
        const double a = n.get<double>();
        const double b = std::visit(
            [](const auto& x) -> double {
                using X = std::decay_t<decltype(x)>;
                if constexpr (std::is_arithmetic_v<X> && !std::is_same_v<X, bool>)
                    return static_cast<double>(x);
                else
                    return 0;
            },
            v);
        return a == b;
    }
    // Both integers: compare without rounding, minding signs.
    const bool nNeg = n.is_number_integer() && !n.is_number_unsigned() && n.get<std::int64_t>() < 0;
    if (const auto* s = std::get_if<std::int64_t>(&v)) {
        if (nNeg) return n.get<std::int64_t>() == *s;
        return *s >= 0 && n.get<std::uint64_t>() == static_cast<std::uint64_t>(*s);
    }
    const auto u = std::get<std::uint64_t>(v);
    return !nNeg && n.get<std::uint64_t>() == u;
}

bool NodeEquals(const JSONNode& a, const JSONNode& b) {
    if (&a == &b) return true;
    if (a.is_string() && b.is_string()) return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    if (a.is_boolean() && b.is_boolean()) return a.get<bool>() == b.get<bool>();
    if (a.is_number() && b.is_number()) {
        if (b.is_number_float()) return NumberEquals(a, JsonValue::Variant(b.get<double>()));
        if (b.is_number_unsigned()) return NumberEquals(a, JsonValue::Variant(b.get<std::uint64_t>()));
        return NumberEquals(a, JsonValue::Variant(b.get<std::int64_t>()));
    }
    return false;  // objects and arrays equal only themselves
}

// Object members in order, array elements in order; nothing for other nodes.
template <class F>
void ForEachChild(const JSONNode& parent, F&& f) {
    if (!parent.is_structured()) return;
    for (const JSONNode& child : parent) f(child);
}

bool Matches(const JSONNode& child, std::string_view propName, const JsonValue& value) {
    const JSONNode* member = JSONUtils::Member(&child, propName);
    if (JSONUtils::IsNullLike(member)) return false;
    return value.IsNullReference() || JSONUtils::Equals(member, value);
}

}  // namespace

JSONNode JSONUtils::Parse(std::string_view text) {
    return vorn::ParseBoundedOrderedJson(text, "JSON text", 16u << 20, 128);
}

const JSONNode* JSONUtils::Member(const JSONNode* node, std::string_view name) {
    if (node == nullptr || !node->is_object()) return nullptr;
    auto it = node->find(name);
    return it == node->end() ? nullptr : &*it;
}

bool JSONUtils::Equals(const JSONNode* node, const JsonValue& value) {
    const auto& v = value.Get();
    if (const auto* other = std::get_if<const JSONNode*>(&v)) {
        if (node == *other) return true;
        if (IsNullLike(node) || IsNullLike(*other)) return IsNullLike(node) && IsNullLike(*other);
        return NodeEquals(*node, **other);
    }
    if (value.IsNullReference()) return IsNullLike(node);
    if (IsNullLike(node)) return false;
    if (const auto* b = std::get_if<bool>(&v)) return node->is_boolean() && node->get<bool>() == *b;
    if (const auto* s = std::get_if<std::string>(&v))
        return node->is_string() && node->get_ref<const std::string&>() == *s;
    return node->is_number() && NumberEquals(*node, v);
}

const JSONNode* JSONUtils::FindProperty(const JSONNode* parent, std::string_view propName, const JsonValue& value) {
    if (IsNullLike(parent) || value.IsNullReference()) return nullptr;
    const JSONNode* member = Member(parent, propName);
    if (IsNullLike(member)) return nullptr;
    return Equals(member, value) ? member : nullptr;
}

const JSONNode* JSONUtils::FindPropertyInArray(const JSONNode* parent, std::string_view propName,
                                               const JsonValue& value) {
    if (IsNullLike(parent)) return nullptr;
    const JSONNode* found = nullptr;
    ForEachChild(*parent, [&](const JSONNode& child) {
        if (!found && Matches(child, propName, value)) found = &child;
    });
    return found;
}

std::optional<std::vector<const JSONNode*>> JSONUtils::ListFindPropertyInArray(const JSONNode* parent,
                                                                               std::string_view propName,
                                                                               const JsonValue& value) {
    if (IsNullLike(parent)) return std::nullopt;
    std::vector<const JSONNode*> out;
    ForEachChild(*parent, [&](const JSONNode& child) {
        if (Matches(child, propName, value)) out.push_back(&child);
    });
    return out;
}

const JSONNode* JSONUtils::FindPropertiesInArray(const JSONNode* parent,
                                                 const std::vector<std::pair<std::string, JsonValue>>& data) {
    if (IsNullLike(parent) || data.empty()) return nullptr;
    for (const auto& [name, value] : data)
        if (value.IsNullReference()) return nullptr;  // such a pair never holds
    const JSONNode* found = nullptr;
    ForEachChild(*parent, [&](const JSONNode& child) {
        if (found) return;
        for (const auto& [name, value] : data)
            if (!Matches(child, name, value)) return;
        found = &child;
    });
    return found;
}

}  // namespace VornGame::Json
