#pragma once
// The product-analytics SDK: user properties (set, set once, add), events,
// timed events, login, flush and the automatic-tracking flags, per instance
// (the instance selector "" is the default instance).
//
// Calls queue records; Flush appends them as JSON lines to
// <persistent data>/Analytics/<instance>.jsonl and saves the user profile
// (<instance>.profile.json), which set-once and add are applied to:
//   {"type":"user_setOnce","time":"2024-05-01 10:00:00.000","account_id":"p1","properties":{"channel":"google"}}
//   {"type":"track","event":"level_up","time":"...","properties":{"level":3,"#duration":1.25}}
// "type" is one of user_set, user_setOnce, user_add, track, login, auto_track.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/rt/Enum.h"

namespace vorn::analytics {

// Bit flags of the events tracked without a call.
enum class AutoTrackEventType : int {
    None = 0,
    AppStart = 1,
    AppEnd = 2,
    AppClick = 4,
    AppViewScreen = 8,
    AppCrash = 16,
    AppInstall = 32,
    AppSceneLoad = 64,
    AppSceneUnload = 128,
    All = 255,
};
VORN_ENUM(AutoTrackEventType, None, AppStart, AppEnd, AppClick, AppViewScreen, AppCrash, AppInstall, AppSceneLoad,
          AppSceneUnload, All)
constexpr AutoTrackEventType operator|(AutoTrackEventType a, AutoTrackEventType b) {
    return static_cast<AutoTrackEventType>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(AutoTrackEventType set, AutoTrackEventType flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

class Analytics {
public:
    // The preset events of application start and end.
    static constexpr const char* AppStartEvent = "app_start";
    static constexpr const char* AppEndEvent = "app_end";

    // Properties are JSON objects (anything else is an ArgumentException). The
    // instance selector names the instance: letters, digits, '_' and '-', at
    // most 64; "" is the default one.
    static void UserSet(const nlohmann::json& properties, const std::string& appId = "");
    // Only properties without a value yet.
    static void UserSetOnce(const nlohmann::json& properties, const std::string& appId = "");
    // Numbers added to the properties (absent ones count as 0).
    static void UserAdd(const nlohmann::json& properties, const std::string& appId = "");
    static void Track(const std::string& eventName, const nlohmann::json& properties = nlohmann::json::object(),
                      const std::string& appId = "");
    // The next Track of the event carries "#duration" (seconds of real time since this call).
    static void TimeEvent(const std::string& eventName, const std::string& appId = "");
    static void Login(const std::string& accountId, const std::string& appId = "");
    // Writes the queued records and the profile.
    static void Flush(const std::string& appId = "");
    static void EnableAutoTrack(AutoTrackEventType events, const std::string& appId = "");

    // Observability.
    static AutoTrackEventType AutoTrackEvents(const std::string& appId = "");
    static nlohmann::json UserProperties(const std::string& appId = "");
    static std::size_t PendingCount(const std::string& appId = "");
    static std::filesystem::path LogFile(const std::string& appId = "");

    // Local time as "yyyy-MM-dd HH:mm:ss.fff", the SDK's form of date-time values.
    static std::string FormatTime(std::chrono::system_clock::time_point time);

    // Test only: forgets every instance in memory (files stay).
    static void Reset();
};

}  // namespace vorn::analytics
