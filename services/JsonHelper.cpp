/*
 * Turns a JSON object into an ordered dictionary by writing it out and parsing it again, so a
 * value built in memory meets the same size and depth limits as text from outside.
 */
#include "services/JsonHelper.h"

#include "platform/rt/BoundedJson.h"

namespace VornGame::Core {

nlohmann::ordered_json JsonHelperDetail::Parse(std::string_view text) {
    return vorn::ParseBoundedOrderedJson(text, "JSON text", kMaxBytes, kMaxDepth);
}

void JsonHelperDetail::CheckWritable(const nlohmann::ordered_json& j, const std::string& where) {
    if (j.is_number_float() && !std::isfinite(j.get<double>()))
        throw vorn::ArgumentException(where +
                                      " cannot be written as JSON: it holds NaN or infinity, which JSON has no "
                                      "number for");
    if (j.is_structured())
        for (const auto& child : j) CheckWritable(child, where);
}

tsl::ordered_map<std::string, nlohmann::ordered_json> ToDictionary(const nlohmann::ordered_json& jObject) {
    JsonHelperDetail::CheckWritable(jObject, "the JSON object");
    std::string text;
    try {
        // dump throws on a string that is not valid UTF-8, which the handler turns into an
        // ArgumentException.
        text = jObject.dump();
    } catch (const nlohmann::json::exception& e) {
        throw vorn::ArgumentException(std::string("the JSON object cannot be written: ") + e.what());
    }
    // A JSON null becomes the text "null" and yields an empty dictionary, while an array is
    // refused with a FormatException.
    return JsonHelper::DeserializeStringToDictionary<std::string, nlohmann::ordered_json>(text);
}

}  // namespace VornGame::Core
