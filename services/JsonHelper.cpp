#include "services/JsonHelper.h"

#include "platform/rt/BoundedJson.h"

namespace VornGame::Core {

nlohmann::ordered_json JsonHelperDetail::Parse(std::string_view text) {
    return vorn::ParseBoundedOrderedJson(text, "JSON text", kMaxBytes, kMaxDepth);
}

tsl::ordered_map<std::string, nlohmann::ordered_json> ToDictionary(const nlohmann::ordered_json& jObject) {
    std::string text;
    try {
        text = jObject.dump();
    } catch (const nlohmann::json::exception& e) {
        throw vorn::ArgumentException(std::string("the JSON object cannot be written: ") + e.what());
    }
    return JsonHelper::DeserializeStringToDictionary<std::string, nlohmann::ordered_json>(text);
}

}  // namespace VornGame::Core
