#pragma once
// Composite format strings: "{0}", "{1:D2}", "{0:000000}", "{0:F2}",
// "{0,-8}", "{{" and "}}"; enumerations print their member names.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/rt/Enum.h"
#include "platform/rt/Ref.h"

namespace vorn {

class FormatArg {
public:
    enum class Kind { Null, Bool, Int, UInt, Float, Double, String };

    FormatArg() = default;
    FormatArg(std::nullptr_t) {}
    FormatArg(bool v) : kind_(Kind::Bool), i_(v) {}
    FormatArg(char v) : kind_(Kind::String), s_(1, v) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) FormatArg(T v) {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Int;
            i_ = v;
        } else {
            kind_ = Kind::UInt;
            u_ = v;
        }
    }
    FormatArg(float v) : kind_(Kind::Float), d_(v) {}
    FormatArg(double v) : kind_(Kind::Double), d_(v) {}
    FormatArg(const char* v) : kind_(v ? Kind::String : Kind::Null), s_(v ? v : "") {}
    FormatArg(std::string v) : kind_(Kind::String), s_(std::move(v)) {}
    FormatArg(std::string_view v) : kind_(Kind::String), s_(v) {}
    template <class E>
    requires std::is_enum_v<E> FormatArg(E v) : kind_(Kind::String), s_(rt::EnumName(v)) {}
    // Anything with a ToString() is written as its text.
    template <class T>
    requires requires(const T& t) {
        { t.ToString() } -> std::convertible_to<std::string>;
    }
    FormatArg(const T& v) : kind_(Kind::String), s_(v.ToString()) {}
    template <class T>
    FormatArg(const Ref<T>& r) {
        if (r.Get()) {
            if constexpr (requires { r->ToString(); }) {
                kind_ = Kind::String;
                s_ = r->ToString();
            } else {
                kind_ = Kind::String;
                s_ = "Object";
            }
        }
    }

    Kind GetKind() const { return kind_; }
    // The default text form ("True", shortest round-trip numbers, "" for null).
    std::string Text() const;
    // The text form under a format specifier such as "D2", "F2", "000000", "N0", "X".
    std::string Text(std::string_view specifier) const;

private:
    Kind kind_ = Kind::Null;
    std::int64_t i_ = 0;
    std::uint64_t u_ = 0;
    double d_ = 0;
    std::string s_;
};

using FormatArgs = std::vector<FormatArg>;

// Throws FormatException on a malformed format or an index past the arguments.
std::string FormatList(std::string_view format, std::span<const FormatArg> args);

template <class... A>
std::string Format(std::string_view format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
        return FormatList(format, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatList(format, list);
    }
}

// Text form of one value, as "{0}" would print it.
template <class T>
std::string ToText(const T& v) {
    return FormatArg(v).Text();
}

}  // namespace vorn
