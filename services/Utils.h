#pragma once
// Short number texts with magnitude suffixes, random digit strings, enumeration names, an integer power.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/rt/Enum.h"
#include "platform/rt/Exception.h"

namespace VornGame::Core {

class Utils {
public:
    Utils() = delete;

    // 681 suffixes: "", "K", "M", "B", "T", then "AA".."ZZ" (index 5 + 26 i + j is 'A'+i, 'A'+j).
    static std::vector<std::string> numberSymbols;
    static std::vector<std::string> GetCombineSymbols();

    // Four significant digits and a suffix per factor 1000 from 10,000 on ("12.34K", "123.5M", "15AA"); below
    // 10,000 the whole number. Halves round to even. NaN and infinities give their plain text ("NaN",
    // "Infinity", "-Infinity"). decimalPlaces has no effect. ArgumentOutOfRangeException when the magnitude
    // needs a suffix that numberSymbols (a public, changeable table) no longer has.
    static std::string ConvertToSymbol(double data, int decimalPlaces = 2);
    // `length` random decimal digits (none for 0 or less), from the engine's random numbers.
    static std::string GetRandomNumberString(int length);

    // The member of T named `str` (case-sensitive), or, for a decimal number, that value.
    // ArgumentNullException for none; ArgumentException for a name T lacks or a number outside T's range.
    template <class T>
    static T StringToEnum(const std::optional<std::string>& str);
};

class MathExt {
public:
    MathExt() = delete;
    // 1 when p <= 0; else f multiplied into 1, p times.
    static double Pow(double f, int p);
};

template <class T>
T Utils::StringToEnum(const std::optional<std::string>& str) {
    static_assert(std::is_enum_v<T>);
    if (!str) throw vorn::ArgumentNullException("value");
    if (auto named = vorn::rt::EnumParse<T>(*str)) return *named;
    using U = std::underlying_type_t<T>;
    std::string_view text = *str;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    U number{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (!text.empty() && error == std::errc() && end == text.data() + text.size()) return static_cast<T>(number);
    throw vorn::ArgumentException("Requested value '" + *str + "' was not found.");
}

}  // namespace VornGame::Core
