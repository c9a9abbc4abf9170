#pragma once
// Name tables for enumerations that are printed by member name.
//   enum class SceneType { None = -1, Process = 0, Game = 13 };
//   VORN_ENUM(SceneType, None, Process, Game)   // in the enum's namespace

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#define VORN_PP_PARENS ()
#define VORN_PP_EXPAND(...) VORN_PP_EXPAND4(VORN_PP_EXPAND4(VORN_PP_EXPAND4(VORN_PP_EXPAND4(__VA_ARGS__))))
#define VORN_PP_EXPAND4(...) VORN_PP_EXPAND3(VORN_PP_EXPAND3(VORN_PP_EXPAND3(VORN_PP_EXPAND3(__VA_ARGS__))))
#define VORN_PP_EXPAND3(...) VORN_PP_EXPAND2(VORN_PP_EXPAND2(VORN_PP_EXPAND2(VORN_PP_EXPAND2(__VA_ARGS__))))
#define VORN_PP_EXPAND2(...) VORN_PP_EXPAND1(VORN_PP_EXPAND1(VORN_PP_EXPAND1(VORN_PP_EXPAND1(__VA_ARGS__))))
#define VORN_PP_EXPAND1(...) __VA_ARGS__
// Applies macro(fixed, x) to every x.
#define VORN_PP_FOR_EACH(macro, fixed, ...) \
    __VA_OPT__(VORN_PP_EXPAND(VORN_PP_FOR_EACH_HELPER(macro, fixed, __VA_ARGS__)))
#define VORN_PP_FOR_EACH_HELPER(macro, fixed, a1, ...) \
    macro(fixed, a1) __VA_OPT__(VORN_PP_FOR_EACH_AGAIN VORN_PP_PARENS(macro, fixed, __VA_ARGS__))
#define VORN_PP_FOR_EACH_AGAIN() VORN_PP_FOR_EACH_HELPER

namespace vorn::rt {

struct EnumEntry {
    long long value;
    const char* name;
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { VornEnumEntries(e) } -> std::convertible_to<std::span<const EnumEntry>>;
};

// Member name, or the number when the value has no name.
template <class E>
std::string EnumName(E value) {
    auto v = static_cast<long long>(value);
    if constexpr (NamedEnum<E>) {
        for (const auto& e : VornEnumEntries(E{}))
            if (e.value == v) return e.name;
    }
    return std::to_string(v);
}

// The member name as a static string, or null when the value has no name.
template <NamedEnum E>
const char* EnumCName(E value) {
    for (const auto& e : VornEnumEntries(E{}))
        if (e.value == static_cast<long long>(value)) return e.name;
    return nullptr;
}

template <class E>
std::optional<E> EnumParse(std::string_view name) {
    if constexpr (NamedEnum<E>) {
        for (const auto& e : VornEnumEntries(E{}))
            if (name == e.name) return static_cast<E>(e.value);
    }
    return std::nullopt;
}

}  // namespace vorn::rt

#define VORN_ENUM_ENTRY_(E, m) ::vorn::rt::EnumEntry{static_cast<long long>(E::m), #m},
#define VORN_ENUM(E, ...)                                                                                    \
    [[maybe_unused]] inline std::span<const ::vorn::rt::EnumEntry> VornEnumEntries(E) {                      \
        static const ::vorn::rt::EnumEntry entries[] = {VORN_PP_FOR_EACH(VORN_ENUM_ENTRY_, E, __VA_ARGS__)}; \
        return entries;                                                                                      \
    }
