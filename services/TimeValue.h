#pragma once
// A value with the time it was taken. Its JSON form is {"key": <date-time text>, "value": <value>}.

#include <nlohmann/json.hpp>

#include "platform/rt/DateTime.h"

namespace VornGame::Core {

template <class T>
struct TimeValue {
    vorn::DateTime key;
    T value{};

    friend void to_json(nlohmann::json& j, const TimeValue& v) {
        j = nlohmann::json{{"key", v.key}, {"value", v.value}};
    }
    friend void from_json(const nlohmann::json& j, TimeValue& v) {
        j.at("key").get_to(v.key);
        j.at("value").get_to(v.value);
    }
};

}  // namespace VornGame::Core
