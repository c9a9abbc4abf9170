#pragma once
// The facade over the analytics SDK's default instance. Initialize is called
// by the boot sequence; the rest is API for the hot-update module.

#include <string>

#include <nlohmann/json.hpp>

namespace VornGame::Loader {

class AnalyticsHelper {
public:
    // The player's user properties ("gt_first_time",
    // "gt_latest_time", "channel", "initial_version", "current_version") and
    // automatic tracking of start, end, crash and install.
    static void Initialize();
    // The preset start event, then timing of the preset end event.
    static void TrackStart();
    // The preset end event, then a flush.
    static void TrackEnd();
    static void Login(const std::string& accountId);
    static void Track(const std::string& eventName);
    static void Track(const std::string& eventName, const nlohmann::json& properties);
    static void UserSet(const nlohmann::json& properties);
    static void UserSetOnce(const nlohmann::json& properties);
    static void UserAdd(const nlohmann::json& properties);

    // Start, end, crash and install (not scene load or unload).
    static constexpr int AutoTrackFlags = 51;
};

}  // namespace VornGame::Loader
