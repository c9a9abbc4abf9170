#pragma once
// Field values beyond plain JSON, for the registered fields of Type.h:
//
//   records     a registered RefCounted class that is not an engine object, held by value or as Ref<R>:
//               a JSON object of its registered fields (null: none). Reading creates the field's own class R,
//               never a class named by the text.
//   references  Ref<E> where E declares `using FieldsByReference = void;` (engine objects): resolved by the
//               ReferenceContext in force on this thread (ObjectReference.h); without one, reading fails and
//               writing throws.
//   optional    std::optional<T>: null, or T.
//
// Errors while reading fields name the path of fields that led to them: "field 'resDic.dic.values': ...".

#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace vorn::rt {

using ReferenceScope = ReferenceContext::Scope;
inline ReferenceContext* CurrentReferenceContext() { return ReferenceContext::Current(); }

// The dotted path of the fields being read on this thread ("resDic.dic.values"); empty outside.
std::string CurrentFieldPath();

// Sets the registered fields of `type` on `object` from the members of `json` (an object). Members without a
// field go to the context's UnknownField. A failure is a FormatException "field '<path>': <reason>".
void ReadFields(RefCounted& object, const Type* type, const nlohmann::json& json);
// The registered fields of `type` as a JSON object.
nlohmann::json WriteFields(const RefCounted& object, const Type* type);

namespace detail {
Ref<RefCounted> ReadReference(const nlohmann::json& json, const Type* expected);
nlohmann::json WriteReference(const RefCounted& object);
[[noreturn]] void ThrowNotCreatable(const Type* type);
[[noreturn]] void ThrowWrongReference(const RefCounted& object, const Type* expected);
}  // namespace detail

}  // namespace vorn::rt

namespace nlohmann {

template <class T>
struct adl_serializer<vorn::Ref<T>> {
    static void to_json(json& j, const vorn::Ref<T>& r) {
        if (!r.Get()) {
            j = nullptr;
        } else if constexpr (vorn::rt::FieldReference<T>) {
            j = vorn::rt::detail::WriteReference(*r);
        } else {
            j = vorn::rt::WriteFields(*r, vorn::rt::TypeOf<T>());
        }
    }
    static void from_json(const json& j, vorn::Ref<T>& r) {
        if (j.is_null()) {
            r = nullptr;
        } else if constexpr (vorn::rt::FieldReference<T>) {
            vorn::Ref<vorn::RefCounted> o = vorn::rt::detail::ReadReference(j, vorn::rt::TypeOf<T>());
            vorn::Ref<T> typed(dynamic_cast<T*>(o.Get()));
            if (!typed.Get()) vorn::rt::detail::ThrowWrongReference(*o, vorn::rt::TypeOf<T>());
            r = std::move(typed);
        } else {
            if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) {
                vorn::rt::detail::ThrowNotCreatable(vorn::rt::TypeOf<T>());
            } else {
                auto record = vorn::MakeRef<T>();
                vorn::rt::ReadFields(*record, vorn::rt::TypeOf<T>(), j);
                r = std::move(record);
            }
        }
    }
};

template <class T>
requires vorn::rt::FieldRecord<T>
struct adl_serializer<T, void> {
    static void to_json(json& j, const T& record) { j = vorn::rt::WriteFields(record, vorn::rt::TypeOf<T>()); }
    static void from_json(const json& j, T& record) { vorn::rt::ReadFields(record, vorn::rt::TypeOf<T>(), j); }
};

template <class T>
struct adl_serializer<std::optional<T>> {
    static void to_json(json& j, const std::optional<T>& v) {
        if (v)
            j = *v;
        else
            j = nullptr;
    }
    static void from_json(const json& j, std::optional<T>& v) {
        if (j.is_null())
            v.reset();
        else
            v = j.get<T>();
    }
};

}  // namespace nlohmann
