#pragma once
// JSON parsing for outside data: size and nesting bounded, errors as vorn::FormatException "<what>: ...".

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorn {

nlohmann::json ParseBoundedJson(std::string_view text, std::string_view what, std::size_t maxBytes, int maxDepth);
// Only the nesting check of ParseBoundedJson (and its refusal of NUL bytes): "<what>: nested deeper than N".
void CheckJsonNesting(std::string_view text, std::string_view what, int maxDepth);
// The same keeping the members of objects in text order.
nlohmann::ordered_json ParseBoundedOrderedJson(std::string_view text, std::string_view what, std::size_t maxBytes,
                                               int maxDepth);

// Typed member access for validating parsers; `where` names the object in error texts ("bundles[3]").
const nlohmann::json& RequireMember(const nlohmann::json& object, std::string_view key, std::string_view what,
                                    const std::string& where);
std::string RequireString(const nlohmann::json& object, std::string_view key, std::string_view what,
                          const std::string& where, std::size_t maxLength = 1024);
std::uint64_t RequireUnsigned(const nlohmann::json& object, std::string_view key, std::string_view what,
                              const std::string& where, std::uint64_t max = UINT64_MAX);

}  // namespace vorn
