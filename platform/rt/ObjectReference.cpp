#include "platform/rt/ObjectReference.h"

#include "platform/rt/Exception.h"
#include "platform/rt/Type.h"

namespace vorn::rt {
namespace {
thread_local ReferenceContext* current = nullptr;
}

ReferenceContext::~ReferenceContext() = default;
nlohmann::json ReferenceContext::Describe(const RefCounted& target) {
    throw NotImplementedException("a reference to a " + target.GetType()->FullName() + " has no JSON form here");
}
void ReferenceContext::UnknownField(const Type&, const std::string&) {}
ReferenceContext* ReferenceContext::Current() { return current; }
ReferenceContext::Scope::Scope(ReferenceContext& context) : previous_(current) { current = &context; }
ReferenceContext::Scope::~Scope() { current = previous_; }

bool ContainsReference(const nlohmann::json& v) {
    if (v.is_object()) {
        if (v.contains("$ref") || v.contains("$id")) return true;
        for (auto& item : v)
            if (ContainsReference(item)) return true;
    } else if (v.is_array()) {
        for (auto& item : v)
            if (ContainsReference(item)) return true;
    }
    return false;
}

Ref<RefCounted> ResolveReference(const nlohmann::json& form, const Type* expected) {
    if (form.is_null()) return {};
    if (!form.is_object())
        throw FormatException("an object reference must be null or an object, such as {\"$ref\": path}, not " +
                              form.dump());
    if (!current)
        throw FormatException("a reference to a " + expected->FullName() +
                              " is only read in scene, template and settings files");
    return current->Resolve(form, expected);
}

nlohmann::json DescribeReference(const RefCounted* target) {
    if (!target) return nullptr;
    if (!current) throw InvalidOperationException("object references are only written in descriptions");
    return current->Describe(*target);
}

}  // namespace vorn::rt
