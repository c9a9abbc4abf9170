/*
 * Keeps the process-wide tables of runtime types and answers queries about them. A type is first
 * interned by its mangled name, which gives it a permanent address; describing it later fills in
 * its base, factory and module and makes it findable by full name. Queries that cover inheritance
 * follow the base links upwards, so what a derived type declares comes before what its bases
 * declare. One mutex guards both tables.
 */
#include "platform/rt/Type.h"

#include <cxxabi.h>

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/rt/Module.h"

namespace vorn {

const rt::Type* RefCounted::GetType() const { return rt::TypeOf<RefCounted>(); }

namespace rt {
namespace {

struct Registry {
    std::mutex mutex;
    // Held by pointer, so a Type keeps its address when the map rehashes; TypeOf caches that
    // address.
    std::unordered_map<std::string, std::unique_ptr<Type>> byMangled;
    std::unordered_map<std::string, const Type*> byFullName;  // described types only
};

Registry& R() {
    static Registry* r = new Registry;  // outlives every static destructor
    return *r;
}

std::string Demangle(const char* mangled) {
    int status = 0;
    char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Falls back to the mangled name when demangling fails.
    std::string s = status == 0 && d ? d : mangled;
    std::free(d);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Position of the last '.' outside template brackets, or npos.
size_t LastDot(const std::string& s) {
    // Dots inside brackets belong to arguments: for a.Box<b.C> the result is 1, so the short name
    // becomes Box<b.C>.
    int depth = 0;
    size_t last = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<' || s[i] == '(')
            ++depth;
        else if (s[i] == '>' || s[i] == ')')
            --depth;
        else if (s[i] == '.' && depth == 0)
            last = i;
    }
    return last;
}

}  // namespace

Type::Type(const std::type_info& info) : info_(&info), fullName_(Demangle(info.name())) {
    size_t dot = LastDot(fullName_);
    name_ = dot == std::string::npos ? fullName_ : fullName_.substr(dot + 1);
    namespace_ = dot == std::string::npos ? std::string() : fullName_.substr(0, dot);
}

const Type* InternType(const std::type_info& info) {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    auto it = r.byMangled.find(info.name());
    if (it != r.byMangled.end()) return it->second.get();
    auto t = std::make_unique<Type>(info);
    const Type* p = t.get();
    r.byMangled.emplace(info.name(), std::move(t));
    return p;
}

void DescribeType(Type& t, Module& m, const Type* base, bool isAbstract, std::function<Ref<RefCounted>()> create) {
    if (t.module_ != nullptr) return;  // described already, by this or another module
    t.module_ = &m;
    t.base_ = base;
    t.abstract_ = isAbstract;
    t.create_ = std::move(create);
    m.AddType(&t);
    auto& r = R();
    std::lock_guard lock(r.mutex);
    // emplace leaves an existing entry alone, so of two types with the same full name the first
    // stays findable.
    r.byFullName.emplace(t.FullName(), &t);
}

const Type* FindType(std::string_view fullName) {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    auto it = r.byFullName.find(std::string(fullName));
    return it == r.byFullName.end() ? nullptr : it->second;
}

bool Type::IsSubclassOf(const Type* other) const {
    // Starts at the base, so a type is not a subclass of itself; a type not yet described has no
    // base and gives false.
    for (const Type* b = base_; b; b = b->base_)
        if (b == other) return true;
    return false;
}

Ref<RefCounted> Type::Create() const {
    // Tested first for the more exact message, as an abstract type gets no factory from the
    // builder either.
    if (abstract_) throw InvalidOperationException("Cannot create an abstract class: " + fullName_);
    if (!create_) throw InvalidOperationException("No parameterless constructor defined for type " + fullName_);
    return create_();
}

std::vector<Ref<Attribute>> Type::GetAttributes(bool inherit) const {
    std::vector<Ref<Attribute>> out(attributes_.begin(), attributes_.end());
    if (!inherit) return out;
    for (const Type* b = base_; b; b = b->base_) {
        for (auto& a : b->attributes_) {
            if (!a->Inherited()) continue;
            if (!a->AllowMultiple()) {
                bool present = false;
                // Compares exact types with everything gathered so far, so the nearest one wins:
                // an own A(1) hides the base's A(2), but an attribute of a class derived from A
                // does not.
                for (auto& have : out)
                    if (have->GetType() == a->GetType()) present = true;
                if (present) continue;
            }
            out.push_back(a);
        }
    }
    return out;
}

std::vector<Ref<Attribute>> Type::GetAttributes(const Type* attributeType, bool inherit) const {
    std::vector<Ref<Attribute>> out;
    for (auto& a : GetAttributes(inherit))
        if (a->GetType()->IsAssignableTo(attributeType)) out.push_back(a);
    return out;
}

std::vector<const FieldInfo*> Type::Fields() const {
    // The pointers lead into the types' own vectors, so adding another field to one of these types
    // may invalidate them.
    std::vector<const FieldInfo*> out;
    for (const Type* t = this; t; t = t->base_)
        for (auto& f : t->fields_) out.push_back(&f);
    return out;
}

void Type::ReleaseReferences(RefCounted& obj) const {
    for (const Type* t = this; t; t = t->base_)
        for (auto& f : t->fields_)
            if (f.release) f.release(obj);
}

const FieldInfo* Type::GetField(std::string_view name) const {
    for (const Type* t = this; t; t = t->base_)
        for (auto& f : t->fields_)
            if (f.name == name) return &f;
    return nullptr;
}

// Searches this type only; unlike GetMethod, it does not look at the bases.
StaticMethod Type::GetStaticMethod(std::string_view name) const {
    for (auto& [n, fn] : methods_)
        if (n == name) return fn;
    return nullptr;
}

std::vector<const MethodInfo*> Type::Methods() const {
    std::vector<const MethodInfo*> out;
    for (const Type* t = this; t; t = t->base_)
        for (auto& m : t->instanceMethods_) out.push_back(&m);
    return out;
}

const MethodInfo* Type::GetMethod(std::string_view name) const {
    // Own methods are tried first, so one with the same name as a base's hides it.
    for (const Type* t = this; t; t = t->base_)
        for (auto& m : t->instanceMethods_)
            if (m.name == name) return &m;
    return nullptr;
}

const Type* Attribute::GetType() const { return TypeOf<Attribute>(); }

}  // namespace rt
}  // namespace vorn
