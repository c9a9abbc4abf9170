/*
 * Turns text into a form with no broken UTF-8 and no raw control characters, apart from line feeds
 * and tabs when asked to keep them. Both public functions walk the text one decoded sequence at a
 * time with the same two helpers, so the check and the rewrite agree on what must be escaped. The
 * rewrite runs the check first and returns a plain copy when nothing needs changing.
 */
#include "platform/rt/SafeText.h"

#include <cstdint>

namespace vorn {
namespace {

// Length of the valid UTF-8 sequence at `i` (its code point in `cp`), 0 when it is not one.
std::size_t Utf8Length(std::string_view s, std::size_t i, std::uint32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t n;
    std::uint32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // C0 and C1 could only start overlong forms, so two-byte leads begin at C2.
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to byte i + n - 1.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms and surrogates: E0 80 80 decodes to 0, below the minimum of 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool IsControl(std::uint32_t cp, bool keepLineBreaks) {
    if (cp == '\n' || cp == '\t') return !keepLineBreaks;
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F);
}

}  // namespace

bool NeedsEscape(std::string_view text, bool keepLineBreaks) {
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        const std::size_t n = Utf8Length(text, i, cp);
        if (n == 0 || IsControl(cp, keepLineBreaks)) return true;
        i += n;
    }
    return false;
}

std::string EscapeControl(std::string_view text, bool keepLineBreaks) {
    if (!NeedsEscape(text, keepLineBreaks)) return std::string(text);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        const std::size_t n = Utf8Length(text, i, cp);
        if (n == 0) {
            const auto b = static_cast<unsigned char>(text[i]);
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
            // Skips one byte only, so a valid character right after the bad byte is still read.
            i += 1;
            continue;
        }
        if (IsControl(cp, keepLineBreaks)) {
            out += cp < 0x80 ? "\\x" : "\\u00";
            out += hex[(cp >> 4) & 15];
            out += hex[cp & 15];
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}

}  // namespace vorn
