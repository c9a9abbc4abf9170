#pragma once
// Object references in fields. A field holding Ref<T> (or a list of them) is
// written in a description as a reference form:
//
//   { "$ref": "Canvas/Panel/Title", "type": "vorn.ugui.Text" }   // a path and, optionally, a component type
//   null                                                         // no object
//
// Only the reader of a description (scene file, template, copy of an object)
// knows what a path names, so it installs a ReferenceContext for the time it
// reads or writes fields; outside one, a reference form is refused.

#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/rt/Ref.h"

namespace vorn::rt {

class Type;

class ReferenceContext {
public:
    virtual ~ReferenceContext();
    // The object a reference form names, checked against the field's type
    // `expected` by the caller. Throws FormatException when it names none.
    virtual Ref<RefCounted> Resolve(const nlohmann::json& form, const Type* expected) = 0;
    // The reference form of a live object.
    virtual nlohmann::json Describe(const RefCounted& target) = 0;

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

template <class T>
struct IsRefList : std::false_type {};
template <class T>
struct IsRefList<std::vector<Ref<T>>> : std::true_type {};
template <class T>
inline constexpr bool IsRefListV = IsRefList<T>::value;

}  // namespace vorn::rt
