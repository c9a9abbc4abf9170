#pragma once
// Finding children of a JSON document node by the value of a named member. The document model is
// nlohmann::ordered_json (members in text order); a node is passed and returned by pointer, null meaning
// none. Null-like: none, JSON null, or the placeholder a lookup gives for a missing member (also none here).
// Numbers compare as integers when both sides are integers (exactly, beyond 2^53), else as doubles.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace VornGame::Json {

using JSONNode = nlohmann::ordered_json;

// Any value a node is compared with: a null reference, a boolean, a number, a text, or a node (which
// equals itself, and a node of equal text, number or boolean).
class JsonValue {
public:
    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool v) : v_(v) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) JsonValue(T v) {
        if constexpr (std::is_signed_v<T>)
            v_ = static_cast<std::int64_t>(v);
        else
            v_ = static_cast<std::uint64_t>(v);
    }
    JsonValue(double v) : v_(v) {}
    JsonValue(float v) : v_(static_cast<double>(v)) {}
    JsonValue(const char* v) {
        if (v) v_ = std::string(v);
    }
    JsonValue(std::string v) : v_(std::move(v)) {}
    JsonValue(std::string_view v) : v_(std::string(v)) {}
    JsonValue(const JSONNode& node) : v_(&node) {}
    JsonValue(const JSONNode* node) {
        if (node) v_ = node;
    }

    bool IsNullReference() const { return std::holds_alternative<std::monostate>(v_); }

    using Variant =
        std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, const JSONNode*>;
    const Variant& Get() const { return v_; }

private:
    Variant v_;
};

class JSONUtils {
public:
    JSONUtils() = delete;

    // Outside text to a document through the bounded parser (16 MiB, nesting 128); vorn::FormatException.
    static JSONNode Parse(std::string_view text);

    // Null-like as defined above.
    static bool IsNullLike(const JSONNode* node) { return node == nullptr || node->is_null() || node->is_discarded(); }
    // The member of an object node, or none.
    static const JSONNode* Member(const JSONNode* node, std::string_view name);
    // The model's equality of a node with a value.
    static bool Equals(const JSONNode* node, const JsonValue& value);

    // The member propName of parent when it equals value; none when parent is null-like, value is a null
    // reference or the member is not present.
    static const JSONNode* FindProperty(const JSONNode* parent, std::string_view propName, const JsonValue& value);
    // The first child whose member matches: present, and equal to value unless value is a null reference.
    static const JSONNode* FindPropertyInArray(const JSONNode* parent, std::string_view propName,
                                               const JsonValue& value = nullptr);
    // Every matching child in order; none (not an empty list) when parent is null-like.
    static std::optional<std::vector<const JSONNode*>> ListFindPropertyInArray(const JSONNode* parent,
                                                                               std::string_view propName,
                                                                               const JsonValue& value = nullptr);
    // The first child that matches every (name, value) pair; a pair with a null reference never holds; no
    // pairs give none.
    static const JSONNode* FindPropertiesInArray(const JSONNode* parent,
                                                 const std::vector<std::pair<std::string, JsonValue>>& data);

    // The same taking the parent by reference.
    static const JSONNode* FindProperty(const JSONNode& parent, std::string_view propName, const JsonValue& value) {
        return FindProperty(&parent, propName, value);
    }
    static const JSONNode* FindPropertyInArray(const JSONNode& parent, std::string_view propName,
                                               const JsonValue& value = nullptr) {
        return FindPropertyInArray(&parent, propName, value);
    }
    static std::optional<std::vector<const JSONNode*>> ListFindPropertyInArray(const JSONNode& parent,
                                                                               std::string_view propName,
                                                                               const JsonValue& value = nullptr) {
        return ListFindPropertyInArray(&parent, propName, value);
    }
    static const JSONNode* FindPropertiesInArray(const JSONNode& parent,
                                                 const std::vector<std::pair<std::string, JsonValue>>& data) {
        return FindPropertiesInArray(&parent, data);
    }
};

}  // namespace VornGame::Json
