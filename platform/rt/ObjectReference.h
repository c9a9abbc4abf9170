#pragma once
// Object references in fields. A field holding Ref<T> (or a list of them) of
// an engine object (T declares `using FieldsByReference = void;`) is written
// as a reference form that only its reader understands:
//
//   { "$ref": "Canvas/Panel/Title", "type": "vorn.ugui.Text" }   // scene and template files: a path
//   { "resource": "Templates/Name" }, { "asset": "Assets/..." }  // settings assets
//   null                                                         // no object
//
// The reader (scene file, template, copy of an object, settings asset)
// installs a ReferenceContext for the time it reads or writes fields; outside
// one, a reference form is refused. Ref<R> of any other RefCounted class is a
// nested record, written as the JSON object of its fields (FieldJson.h).

#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include <string>

#include "platform/rt/Ref.h"

namespace vorn::rt {

class Type;

// Engine objects opt in to being held by reference; every other RefCounted
// class in a field is a record.
template <class T>
concept FieldReference = requires {
    typename T::FieldsByReference;
};
template <class T>
concept FieldRecord = std::is_base_of_v<RefCounted, T> && !FieldReference<T>;

class ReferenceContext {
public:
    virtual ~ReferenceContext();
    // The object a reference form (not null) names, checked against the
    // field's type `expected` by the caller. Throws FormatException saying
    // what does not resolve.
    virtual Ref<RefCounted> Resolve(const nlohmann::json& form, const Type* expected) = 0;
    // The reference form of a live object; the default has none and throws
    // NotImplementedException.
    virtual nlohmann::json Describe(const RefCounted& target);
    // A member of a record's JSON that its class has no field for; ignored
    // unless overridden.
    virtual void UnknownField(const Type& type, const std::string& name);

    // The innermost installed context, or null.
    static ReferenceContext* Current();

    // Installs a context for the lifetime of the scope (main thread).
    class Scope {
    public:
        explicit Scope(ReferenceContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReferenceContext* previous_;
    };
};

// Whether the JSON holds a reference form anywhere (fields that must wait
// until every object of a description exists).
bool ContainsReference(const nlohmann::json& value);

// null gives none; a reference form goes to the current context
// (FormatException without one, or for any other JSON).
Ref<RefCounted> ResolveReference(const nlohmann::json& form, const Type* expected);
// none gives null; an object needs a current context (InvalidOperationException without one).
nlohmann::json DescribeReference(const RefCounted* target);

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
inline constexpr bool IsRefV = IsRef<T>::value;

// Fields the current ReferenceContext reads and writes (Ref or list of Ref
// to an engine object).
template <class F>
inline constexpr bool IsReferenceFieldV = false;
template <class T>
inline constexpr bool IsReferenceFieldV<Ref<T>> = FieldReference<T>;
template <class F>
inline constexpr bool IsReferenceListFieldV = false;
template <class T>
inline constexpr bool IsReferenceListFieldV<std::vector<Ref<T>>> = FieldReference<T>;

template <class T>
struct IsRefList : std::false_type {};
template <class T>
struct IsRefList<std::vector<Ref<T>>> : std::true_type {};
template <class T>
inline constexpr bool IsRefListV = IsRefList<T>::value;

}  // namespace vorn::rt
