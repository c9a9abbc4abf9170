/*
 * Expands composite format strings such as "{0,-8:F2}" and renders single values by specifier.
 * FormatList scans the text, splits each item into index, alignment and specifier, and asks
 * FormatArg::Text for the value. Numeric output mostly passes through Parts: Fixed rounds and
 * splits the number, padding and grouping then work on bare integer digits, and Join puts the sign
 * back. Malformed input ends in a FormatException.
 */
#include "platform/rt/Format.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "platform/rt/Exception.h"

namespace vorn {
namespace {

// Puts a comma wherever the digits left are a multiple of three: "1234567" gets one at i = 1 (six
// left) and i = 4 (three left), giving "1,234,567". Expects digits without a sign.
std::string Group(const std::string& digits) {
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Splits "-123.45" into sign, integer digits and fraction digits.
struct Parts {
    bool negative;
    std::string integer, fraction;
};

void PadZeros(std::string& s, int width) {
    if (static_cast<int>(s.size()) < width) s = std::string(static_cast<size_t>(width) - s.size(), '0') + s;
}

Parts Fixed(double v, int decimals) {
    std::string s = fmt::format("{:.{}f}", std::fabs(v), decimals);
    // The sign is dropped when rounding leaves only zeros: -0.004 with two decimals gives "0.00",
    // not "-0.00".
    Parts p{std::signbit(v) && s.find_first_not_of("0.") != std::string::npos, s, ""};
    if (auto dot = s.find('.'); dot != std::string::npos) {
        p.integer = s.substr(0, dot);
        p.fraction = s.substr(dot + 1);
    }
    return p;
}

std::string Join(const Parts& p) {
    std::string s = p.negative ? "-" : "";
    s += p.integer;
    if (!p.fraction.empty()) s += "." + p.fraction;
    return s;
}

// True only for a non-empty specifier made of these four characters; the rest are read as a letter
// with a precision.
bool IsCustomPattern(std::string_view specifier) {
    for (char c : specifier)
        if (c != '0' && c != '#' && c != '.' && c != ',') return false;
    return !specifier.empty();
}

int ParsePrecision(std::string_view digits, int fallback) {
    if (digits.empty()) return fallback;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') throw FormatException("Format specifier was invalid.");
        n = n * 10 + (c - '0');
        // Checked after each digit, so a long run of digits is refused before n can overflow; 99
        // is the largest value accepted.
        if (n > 99) throw FormatException("Format specifier was invalid.");
    }
    return n;
}

}  // namespace

std::string FormatArg::Text() const {
    switch (kind_) {
        case Kind::Null:
            return {};
        case Kind::Bool:
            return i_ ? "True" : "False";
        case Kind::Int:
            return std::to_string(i_);
        case Kind::UInt:
            return std::to_string(u_);
        case Kind::Float:
            // Narrowed back to float so that the shortest form is that of the float: 0.1f prints
            // "0.1", not "0.10000000149011612".
            return fmt::format("{}", static_cast<float>(d_));
        case Kind::Double:
            return fmt::format("{}", d_);
        case Kind::String:
            return s_;
    }
    return {};
}

std::string FormatArg::Text(std::string_view specifier) const {
    // A specifier has no effect on null, string and bool values, not even an invalid one.
    if (specifier.empty() || kind_ == Kind::Null || kind_ == Kind::String || kind_ == Kind::Bool) return Text();
    const bool integral = kind_ == Kind::Int || kind_ == Kind::UInt;
    const double value = kind_ == Kind::Int    ? static_cast<double>(i_)
                         : kind_ == Kind::UInt ? static_cast<double>(u_)
                                               : d_;

    if (IsCustomPattern(specifier)) {
        auto dot = specifier.find('.');
        std::string_view intPart = specifier.substr(0, dot);
        std::string_view fracPart = dot == std::string_view::npos ? std::string_view{} : specifier.substr(dot + 1);
        int minInt = 0;
        for (char c : intPart) minInt += c == '0';
        // minFrac is the position of the last '0' and maxFrac the number of places: "0.0#" gives 1
        // and 2. So 1.5 is fixed as "1.50" and then trimmed to "1.5", while 2 stays "2.0".
        int minFrac = 0, maxFrac = 0;
        for (char c : fracPart) {
            if (c == '0')
                minFrac = ++maxFrac;
            else if (c == '#')
                ++maxFrac;
        }
        Parts p = Fixed(value, maxFrac);
        if (integral && maxFrac == 0) {
            // Integers keep every digit (a double would round past 2^53).
            std::string d = kind_ == Kind::UInt ? std::to_string(u_) : std::to_string(i_);
            p.negative = d[0] == '-';
            p.integer = p.negative ? d.substr(1) : d;
            p.fraction.clear();
        }
        while (static_cast<int>(p.fraction.size()) > minFrac && !p.fraction.empty() && p.fraction.back() == '0')
            p.fraction.pop_back();
        // Without a '0' before the point a zero integer part vanishes: "#.##" turns 0.5 into ".5".
        if (p.integer == "0" && minInt == 0) p.integer.clear();
        PadZeros(p.integer, minInt);
        // Grouping comes after padding so that the added zeros are grouped too: 12 with "0,000"
        // becomes "0012", then "0,012".
        if (intPart.find(',') != std::string_view::npos) p.integer = Group(p.integer);
        // Keeps at least one digit, so 0 with "#" gives "0" and not an empty string.
        if (p.integer.empty() && p.fraction.empty()) p.integer.assign(1, '0');
        return Join(p);
    }

    // Clears the ASCII case bit, so 'd' and 'D' select the same case. 'X' looks at the original
    // character again to choose the case of its digits.
    const char letter = static_cast<char>(specifier[0] & ~0x20);
    const std::string_view digits = specifier.substr(1);
    switch (letter) {
        case 'D': {
            if (!integral) throw FormatException("Format specifier was invalid.");
            int width = ParsePrecision(digits, 0);
            bool negative = kind_ == Kind::Int && i_ < 0;
            // Negating the lowest 64-bit value directly would overflow. Adding 1 first avoids
            // that: -5 becomes -4, then 4, then 5.
            std::uint64_t magnitude = kind_ == Kind::UInt ? u_
                                      : negative          ? static_cast<std::uint64_t>(-(i_ + 1)) + 1
                                                          : static_cast<std::uint64_t>(i_);
            std::string d = std::to_string(magnitude);
            // Padding the magnitude before the sign is added makes the width count digits only: -5
            // with "D3" is "-005".
            PadZeros(d, width);
            return (negative ? "-" : "") + d;
        }
        case 'F':
            return Join(Fixed(value, ParsePrecision(digits, 2)));
        case 'N': {
            Parts p = Fixed(value, ParsePrecision(digits, 2));
            p.integer = Group(p.integer);
            return Join(p);
        }
        case 'P': {
            // Scaled before rounding, so the precision applies to the percentage: 0.256 with "P1"
            // gives "25.6 %".
            Parts p = Fixed(value * 100.0, ParsePrecision(digits, 2));
            p.integer = Group(p.integer);
            return Join(p) + " %";
        }
        case 'X': {
            if (!integral) throw FormatException("Format specifier was invalid.");
            int width = ParsePrecision(digits, 0);
            // Negative values show their 64-bit two's complement, so -1 gives sixteen F digits.
            std::uint64_t bits = kind_ == Kind::Int ? static_cast<std::uint64_t>(i_) : u_;
            std::string h = (specifier[0] == 'x') ? fmt::format("{:x}", bits) : fmt::format("{:X}", bits);
            PadZeros(h, width);
            return h;
        }
        case 'G':
        case 'R':
            // Digits after the letter are neither checked nor used here.
            return Text();
        default:
            throw FormatException("Format specifier was invalid.");
    }
}

std::string FormatList(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    const size_t n = format.size();
    for (size_t i = 0; i < n; ++i) {
        char c = format[i];
        // Outside an item a closing brace must be doubled; a single one is an error.
        if (c == '}') {
            if (i + 1 < n && format[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            throw FormatException("Input string was not in a correct format.");
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < n && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        // The item ends at the first closing brace, so a specifier can't contain one.
        size_t close = format.find('}', i + 1);
        if (close == std::string_view::npos) throw FormatException("Input string was not in a correct format.");
        std::string_view item = format.substr(i + 1, close - i - 1);
        std::string_view specifier;
        // The colon is split off before the comma is looked for, so the comma in "{0:#,0}" belongs
        // to the specifier and isn't read as an alignment.
        if (auto colon = item.find(':'); colon != std::string_view::npos) {
            specifier = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        int align = 0;
        if (auto comma = item.find(','); comma != std::string_view::npos) {
            std::string a(item.substr(comma + 1));
            char* end = nullptr;
            long v = std::strtol(a.c_str(), &end, 10);
            // strtol stops at the first character it can't use, so anything left over is refused.
            // Numbers too large for long are clamped by strtol and then fail the range test.
            if (a.empty() || *end != '\0' || v > 1000 || v < -1000)
                throw FormatException("Input string was not in a correct format.");
            align = static_cast<int>(v);
            item = item.substr(0, comma);
        }
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item.empty()) throw FormatException("Input string was not in a correct format.");
        size_t index = 0;
        for (char d : item) {
            // The bound is tested before the multiplication, so index stays far from overflow
            // however many digits follow.
            if (d < '0' || d > '9' || index > 100000)
                throw FormatException("Input string was not in a correct format.");
            index = index * 10 + static_cast<size_t>(d - '0');
        }
        if (index >= args.size())
            throw FormatException(
                "Index (zero based) must be greater than or equal to zero and less than the size of the argument "
                "list.");
        std::string text = args[index].Text(specifier);
        // A positive alignment pads on the left and a negative one on the right: 42 with "{0,5}"
        // gets three leading spaces. Width is counted in bytes, and longer text is never cut.
        if (align > 0 && static_cast<int>(text.size()) < align)
            text.insert(0, static_cast<size_t>(align) - text.size(), ' ');
        if (align < 0 && static_cast<int>(text.size()) < -align)
            text.append(static_cast<size_t>(-align) - text.size(), ' ');
        out += text;
        // Stops on the closing brace; the loop's own increment steps past it.
        i = close;
    }
    return out;
}

}  // namespace vorn
