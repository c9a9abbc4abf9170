/*
 * Checks outside JSON for size, NUL bytes and nesting before the parser builds anything, then
 * reads typed members out of the result, with refusals thrown as FormatException. Both parse
 * functions go through ParseChecked, which runs CheckBounds first and then the library parser.
 * RequireString and RequireUnsigned fetch through RequireMember, so a missing member is reported
 * before a wrong type. Nothing is kept between calls.
 */
#include "platform/rt/BoundedJson.h"

#include <cstdint>

#include "platform/rt/Exception.h"

namespace vorn {
namespace {

// With what "catalog", where "bundles[3]" and key "name" the result is "catalog: bundles[3].name";
// an empty where gives "catalog: name".
std::string Where(std::string_view what, const std::string& where, std::string_view key) {
    std::string text(what);
    text += ": ";
    if (!where.empty()) text += where + ".";
    text += key;
    return text;
}

void CheckBounds(std::string_view text, std::string_view what, std::size_t maxBytes, int maxDepth) {
    // A text of exactly maxBytes passes. Testing the size first keeps the scan below bounded too.
    if (text.size() > maxBytes)
        throw FormatException(std::string(what) + ": " + std::to_string(text.size()) +
                              " bytes, more than the limit of " + std::to_string(maxBytes));
    // Nesting is measured by a scan ahead of the parse: a parser callback would slow the parse tenfold.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The parser takes a NUL byte for the end of the text and would drop what follows it.
        if (c == '\0')
            throw FormatException(std::string(what) + ": bad JSON: a NUL byte at offset " + std::to_string(i));
        // Brackets inside strings must not count: {"a":"[["} has depth 1. A backslash skips the
        // next character, so an escaped quote does not end the string.
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 1, [1] passes and [[1]] is refused at its second bracket. Whether the
            // kinds of brackets match is left to the parser.
            if (++depth > maxDepth)
                throw FormatException(std::string(what) + ": nested deeper than " + std::to_string(maxDepth));
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

template <class Json>
Json ParseChecked(std::string_view text, std::string_view what, std::size_t maxBytes, int maxDepth) {
    CheckBounds(text, what, maxBytes, maxDepth);
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        // Callers need to catch one exception type for text that is too big, too deep or
        // malformed.
        throw FormatException(std::string(what) + ": bad JSON: " + e.what());
    }
}

}  // namespace

nlohmann::json ParseBoundedJson(std::string_view text, std::string_view what, std::size_t maxBytes, int maxDepth) {
    return ParseChecked<nlohmann::json>(text, what, maxBytes, maxDepth);
}

void CheckJsonNesting(std::string_view text, std::string_view what, int maxDepth) {
    // SIZE_MAX switches the size limit off.
    CheckBounds(text, what, SIZE_MAX, maxDepth);
}

nlohmann::ordered_json ParseBoundedOrderedJson(std::string_view text, std::string_view what, std::size_t maxBytes,
                                               int maxDepth) {
    return ParseChecked<nlohmann::ordered_json>(text, what, maxBytes, maxDepth);
}

// The returned reference points into object, so it is valid while object lives and the member is
// not removed or replaced.
const nlohmann::json& RequireMember(const nlohmann::json& object, std::string_view key, std::string_view what,
                                    const std::string& where) {
    if (!object.is_object())
        throw FormatException(std::string(what) + ": " + (where.empty() ? "top level" : where) + " is not an object");
    auto it = object.find(key);
    if (it == object.end()) throw FormatException(Where(what, where, key) + " is missing");
    return *it;
}

std::string RequireString(const nlohmann::json& object, std::string_view key, std::string_view what,
                          const std::string& where, std::size_t maxLength) {
    const nlohmann::json& value = RequireMember(object, key, what, where);
    if (!value.is_string()) throw FormatException(Where(what, where, key) + " is not a string");
    const auto& text = value.get_ref<const std::string&>();
    // The length is counted in bytes of UTF-8, not in characters.
    if (text.size() > maxLength) throw FormatException(Where(what, where, key) + " is too long");
    return text;
}

std::uint64_t RequireUnsigned(const nlohmann::json& object, std::string_view key, std::string_view what,
                              const std::string& where, std::uint64_t max) {
    const nlohmann::json& value = RequireMember(object, key, what, where);
    // The parser stores non-negative integers as unsigned, so -1 and 1.0 are refused here, as is
    // an integer too large for 64 bits, which it stores as a floating-point number.
    if (!value.is_number_unsigned()) throw FormatException(Where(what, where, key) + " is not an unsigned integer");
    const auto number = value.get<std::uint64_t>();
    if (number > max) throw FormatException(Where(what, where, key) + " is larger than " + std::to_string(max));
    return number;
}

}  // namespace vorn
