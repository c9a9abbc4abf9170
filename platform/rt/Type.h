#pragma once
// Runtime types. A Type is interned by the mangled name of typeid, so one
// C++ type has one Type across the framework libraries and every module
// loaded later. VORN_TYPE adds what reflection needs: base, creation,
// attributes, public fields and static methods.
//
//   class PatchFlow : public Singleton<PatchFlow> {
//       VORN_CLASS(PatchFlow, Singleton<PatchFlow>)
//       ...
//   };
//   // in the .cpp, once:
//   VORN_TYPE(VornGame::Loader::PatchFlow).Attr<SomeAttribute>(1).Field("isDone", &PatchFlow::isDone);

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/rt/Enum.h"
#include "platform/rt/Exception.h"
#include "platform/rt/ObjectReference.h"
#include "platform/rt/Ref.h"

namespace vorn::rt {

class Type;
class Module;

// Base of every attribute that can be attached to a type.
class Attribute : public RefCounted {
public:
    const Type* GetType() const override;
    // Whether derived types see it through GetAttributes(inherit = true).
    virtual bool Inherited() const { return true; }
    // Whether a type may carry more than one of this attribute class.
    virtual bool AllowMultiple() const { return false; }
};

struct FieldInfo {
    std::string name;
    const Type* owner = nullptr;
    const Type* fieldType = nullptr;
    std::function<nlohmann::json(const RefCounted&)> get;
    std::function<void(RefCounted&, const nlohmann::json&)> set;
    // For fields that hold references (Ref<T>, lists of them, or a type with
    // ReleaseReferences()): drops them, so that objects referring to each
    // other are freed once destroyed. Null for other fields.
    std::function<void(RefCounted&)> release;

    nlohmann::json GetValue(const RefCounted& obj) const { return get(obj); }
    void SetValue(RefCounted& obj, const nlohmann::json& v) const { set(obj, v); }
};

using StaticMethod = void (*)();

// A public instance method taking no arguments.
struct MethodInfo {
    std::string name;
    const Type* owner = nullptr;
    std::function<void(RefCounted&)> invoke;

    // Throws InvalidCastException when obj is not of the owning type.
    void Invoke(RefCounted& obj) const { invoke(obj); }
};

class Type {
public:
    const std::string& FullName() const { return fullName_; }
    const std::string& Name() const { return name_; }
    const std::string& Namespace() const { return namespace_; }
    const Type* Base() const { return base_; }
    bool IsAbstract() const { return abstract_; }
    // Described by VORN_TYPE (not just interned through TypeOf).
    bool IsRegistered() const { return module_ != nullptr; }
    const Module* GetModule() const { return module_; }
    const std::type_info& TypeInfo() const { return *info_; }

    // Strictly derived from `other` along Base().
    bool IsSubclassOf(const Type* other) const;
    bool IsAssignableTo(const Type* other) const { return other == this || IsSubclassOf(other); }

    bool CanCreate() const { return static_cast<bool>(create_); }
    // A new object from the public parameterless constructor; throws
    // InvalidOperationException for abstract types or types without one.
    Ref<RefCounted> Create() const;
    // A member-wise copy of `obj` (an object of this exact type) through the class's copy constructor: fields
    // that hold references share their objects. For classes that declare `using MemberwiseCopy = void;`
    // (records); InvalidOperationException for other types.
    Ref<RefCounted> Copy(const RefCounted& obj) const {
        if (!copy_) throw InvalidOperationException("No member-wise copy defined for type " + fullName_);
        return copy_(obj);
    }

    const std::vector<Ref<Attribute>>& OwnAttributes() const { return attributes_; }
    // Own attributes in declaration order, then those inherited along Base()
    // (only Inherited() ones, and not a class already present unless AllowMultiple()).
    std::vector<Ref<Attribute>> GetAttributes(bool inherit = true) const;
    // Those assignable to attributeType.
    std::vector<Ref<Attribute>> GetAttributes(const Type* attributeType, bool inherit = true) const;
    template <class A>
    std::vector<Ref<A>> GetAttributes(bool inherit = true) const;
    template <class A>
    Ref<A> GetAttribute(bool inherit = true) const;

    // Public fields: own in declaration order, then the base's.
    std::vector<const FieldInfo*> Fields() const;
    const FieldInfo* GetField(std::string_view name) const;
    // Drops what the object's reference-holding fields hold (FieldInfo::release).
    void ReleaseReferences(RefCounted& obj) const;
    // A public static method taking no arguments, or null.
    StaticMethod GetStaticMethod(std::string_view name) const;
    // Public instance methods taking no arguments: own in declaration order, then the base's.
    std::vector<const MethodInfo*> Methods() const;
    // The first of that name along Base(), or null.
    const MethodInfo* GetMethod(std::string_view name) const;

    // Internal: only the interning and the builder construct and fill types.
    explicit Type(const std::type_info& info);
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

private:
    template <class>
    friend class TypeBuilder;
    friend void DescribeType(Type&, Module&, const Type*, bool, std::function<Ref<RefCounted>()>);

    const std::type_info* info_;
    std::string fullName_, name_, namespace_;
    const Type* base_ = nullptr;
    bool abstract_ = false;
    Module* module_ = nullptr;
    std::function<Ref<RefCounted>()> create_;
    std::function<Ref<RefCounted>(const RefCounted&)> copy_;
    std::vector<Ref<Attribute>> attributes_;
    std::vector<FieldInfo> fields_;
    std::vector<std::pair<std::string, StaticMethod>> methods_;
    std::vector<MethodInfo> instanceMethods_;
};

// The one Type for a type_info (created on first request).
const Type* InternType(const std::type_info& info);

template <class T>
const Type* TypeOf() {
    static const Type* const t = InternType(typeid(T));
    return t;
}

// A registered type by full name across all loaded modules, or null.
const Type* FindType(std::string_view fullName);

// Records a type's description in a module (first description wins).
void DescribeType(Type& t, Module& m, const Type* base, bool isAbstract, std::function<Ref<RefCounted>()> create);

// JSON conversion of field values; enumerations with a name table are
// written by name and read from a name or a number; object references (and
// lists of them) go through the current ReferenceContext (ObjectReference.h).
template <class F>
nlohmann::json FieldToJson(const F& v) {
    if constexpr (IsReferenceFieldV<F>) {
        return DescribeReference(v ? static_cast<const RefCounted*>(v.Get()) : nullptr);
    } else if constexpr (IsReferenceListFieldV<F>) {
        nlohmann::json a = nlohmann::json::array();
        for (auto& r : v) a.push_back(FieldToJson(r));
        return a;
    } else if constexpr (NamedEnum<F>) {
        std::string name = EnumName(v);
        // A value without a name is written as its number, so that it reads back.
        if (!EnumParse<F>(name)) return static_cast<long long>(v);
        return name;
    } else if constexpr (std::is_enum_v<F>) {
        return static_cast<long long>(v);
    } else {
        return nlohmann::json(v);
    }
}
template <class F>
void FieldFromJson(const nlohmann::json& j, F& out) {
    if constexpr (IsReferenceFieldV<F>) {
        using U = typename F::element_type;
        Ref<RefCounted> obj = ResolveReference(j, TypeOf<U>());
        if (!obj.Get()) {
            out = F();
            return;
        }
        auto* p = dynamic_cast<U*>(obj.Get());
        if (!p)
            throw FormatException("the reference names a " + obj->GetType()->FullName() + ", not a " +
                                  TypeOf<U>()->FullName());
        out = F(p);
    } else if constexpr (IsReferenceListFieldV<F>) {
        if (!j.is_array()) throw FormatException("a list of references must be a JSON array");
        F list;
        list.reserve(j.size());
        for (auto& item : j) FieldFromJson(item, list.emplace_back());
        out = std::move(list);
    } else if constexpr (std::is_enum_v<F>) {
        if (j.is_string()) {
            auto e = EnumParse<F>(j.get<std::string>());
            if (!e) throw FormatException("unknown member " + j.get<std::string>());
            out = *e;
        } else {
            out = static_cast<F>(j.get<long long>());
        }
    } else {
        if constexpr (std::is_arithmetic_v<F> && !std::is_same_v<F, bool>) {
            // A fraction out of the field's range would convert with undefined behaviour.
            if (j.is_number_float()) {
                const double d = j.get<double>();
                using Limits = std::numeric_limits<F>;
                const double high = std::is_integral_v<F> ? 2.0 * static_cast<double>(Limits::max() / 2 + 1)
                                                          : static_cast<double>(Limits::max());
                const double low = static_cast<double>(Limits::lowest());
                if (!(d >= low && (std::is_integral_v<F> ? d < high : d <= high)))
                    throw FormatException("number " + j.dump() + " is out of range");
            }
        }
        j.get_to(out);
    }
}

template <class Self>
class TypeBuilder {
public:
    explicit TypeBuilder(Module& m) : t_(const_cast<Type&>(*TypeOf<Self>())) {
        const Type* base = nullptr;
        if constexpr (requires { typename Self::Super; }) base = TypeOf<typename Self::Super>();
        std::function<Ref<RefCounted>()> create;
        if constexpr (std::is_base_of_v<RefCounted, Self> && !std::is_abstract_v<Self> &&
                      std::is_default_constructible_v<Self>) {
            create = [] { return AdoptRef<RefCounted>(new Self()); };
        }
        first_ = t_.module_ == nullptr;
        DescribeType(t_, m, base, std::is_abstract_v<Self>, std::move(create));
        if constexpr (std::is_base_of_v<RefCounted, Self> && !std::is_abstract_v<Self> &&
                      std::is_copy_constructible_v<Self> && requires { typename Self::MemberwiseCopy; }) {
            if (first_) t_.copy_ = [](const RefCounted& o) { return AdoptRef<RefCounted>(new Self(Cast(o))); };
        }
    }

    template <class A, class... Args>
    TypeBuilder& Attr(Args&&... args) {
        if (first_) t_.attributes_.push_back(AdoptRef<Attribute>(new A(std::forward<Args>(args)...)));
        return *this;
    }
    TypeBuilder& Attr(Ref<Attribute> a) {
        if (first_) t_.attributes_.push_back(std::move(a));
        return *this;
    }

    template <class F, class C>
    TypeBuilder& Field(const char* name, F C::*member) {
        static_assert(std::is_base_of_v<C, Self>);
        if (!first_) return *this;
        FieldInfo f;
        f.name = name;
        f.owner = &t_;
        f.fieldType = TypeOf<F>();
        f.get = [member](const RefCounted& o) -> nlohmann::json { return FieldToJson(Cast(o).*member); };
        f.set = [member](RefCounted& o, const nlohmann::json& j) { FieldFromJson(j, Cast(o).*member); };
        if constexpr (IsRefV<F> || IsRefListV<F>) {
            f.release = [member](RefCounted& o) { Cast(o).*member = F(); };
        } else if constexpr (requires(F & v) { v.ReleaseReferences(); }) {
            f.release = [member](RefCounted& o) { (Cast(o).*member).ReleaseReferences(); };
        }
        t_.fields_.push_back(std::move(f));
        return *this;
    }

    TypeBuilder& Method(const char* name, StaticMethod fn) {
        if (first_) t_.methods_.emplace_back(name, fn);
        return *this;
    }
    // A public instance method taking no arguments (a target of configured events).
    template <class C>
    TypeBuilder& Method(const char* name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, Self>);
        if (first_) t_.instanceMethods_.push_back({name, &t_, [fn](RefCounted& o) { (Cast(o).*fn)(); }});
        return *this;
    }
    template <class C>
    TypeBuilder& Method(const char* name, void (C::*fn)() const) {
        static_assert(std::is_base_of_v<C, Self>);
        if (first_) t_.instanceMethods_.push_back({name, &t_, [fn](RefCounted& o) { (Cast(o).*fn)(); }});
        return *this;
    }

private:
    static const Self& Cast(const RefCounted& o) {
        auto* p = dynamic_cast<const Self*>(&o);
        if (!p) throw InvalidCastException("object is not a " + TypeOf<Self>()->FullName());
        return *p;
    }
    static Self& Cast(RefCounted& o) { return const_cast<Self&>(Cast(static_cast<const RefCounted&>(o))); }

    Type& t_;
    bool first_;
};

template <class Self>
TypeBuilder<Self>& Describe(Module& m) {
    static TypeBuilder<Self> builder(m);
    return builder;
}

template <class A>
std::vector<Ref<A>> Type::GetAttributes(bool inherit) const {
    std::vector<Ref<A>> out;
    for (auto& a : GetAttributes(TypeOf<A>(), inherit)) out.push_back(StaticRefCast<A>(a));
    return out;
}

template <class A>
Ref<A> Type::GetAttribute(bool inherit) const {
    auto all = GetAttributes(TypeOf<A>(), inherit);
    return all.empty() ? Ref<A>() : StaticRefCast<A>(all.front());
}

}  // namespace vorn::rt

// The module this library belongs to; defined by VORN_MODULE.
__attribute__((visibility("hidden"))) vorn::rt::Module& vorn_rt_this_module();

#define VORN_PP_CAT2(a, b) a##b
#define VORN_PP_CAT(a, b) VORN_PP_CAT2(a, b)

// In a class body: names the base and makes GetType() answer the exact type.
// Leaves the class body in public access.
#define VORN_CLASS(Self, ...)  \
public:                        \
    using Super = __VA_ARGS__; \
    const ::vorn::rt::Type* GetType() const override { return ::vorn::rt::TypeOf<Self>(); }

// Once per type, in a .cpp of the module that owns it.
#define VORN_TYPE(...)                                                                                   \
    [[maybe_unused]] static ::vorn::rt::TypeBuilder<__VA_ARGS__>& VORN_PP_CAT(vorn_type_, __COUNTER__) = \
        ::vorn::rt::Describe<__VA_ARGS__>(vorn_rt_this_module())

// Field values that are records, references or optional.
#include "platform/rt/FieldJson.h"
