/*
 * Forwards analytics calls to a single SDK instance and keeps no state of its own. Initialize
 * writes the user properties and then turns on automatic tracking, while TrackStart and TrackEnd
 * work as a pair around a session.
 */
#include "boot/AnalyticsHelper.h"

#include <chrono>

#include "platform/analytics/Analytics.h"
#include "platform/engine/Application.h"
#include "services/Define.h"

namespace VornGame::Loader {

namespace {

using vorn::analytics::Analytics;

// The SDK's default instance.
const std::string kDefaultInstance;

// Wraps one pair, so One("channel", x) gives {"channel": x}. Initialize can thus choose for each
// property whether it is set once or overwritten.
nlohmann::json One(const char* key, nlohmann::json value) {
    nlohmann::json properties = nlohmann::json::object();
    properties[key] = std::move(value);
    return properties;
}

}  // namespace

void AnalyticsHelper::Initialize() {
    // Taken once, so the first and latest times are equal on a first launch. Later launches move
    // only the latest, just as going from 1.0 to 1.1 changes current_version and leaves
    // initial_version.
    const std::string now = Analytics::FormatTime(std::chrono::system_clock::now());
    const std::string& version = vorn::engine::Application::Version();
    Analytics::UserSetOnce(One("gt_first_time", now), kDefaultInstance);
    Analytics::UserSet(One("gt_latest_time", now), kDefaultInstance);
    Analytics::UserSetOnce(One("channel", Core::Define::channel), kDefaultInstance);
    Analytics::UserSetOnce(One("initial_version", version), kDefaultInstance);
    Analytics::UserSet(One("current_version", version), kDefaultInstance);
    Analytics::EnableAutoTrack(static_cast<vorn::analytics::AutoTrackEventType>(AutoTrackFlags), kDefaultInstance);
}

void AnalyticsHelper::TrackStart() {
    Analytics::Track(Analytics::AppStartEvent, nlohmann::json::object(), kDefaultInstance);
    // The timing runs until TrackEnd tracks the same event, so TrackStart has to come first.
    Analytics::TimeEvent(Analytics::AppEndEvent, kDefaultInstance);
}

void AnalyticsHelper::TrackEnd() {
    Analytics::Track(Analytics::AppEndEvent, nlohmann::json::object(), kDefaultInstance);
    // Flushing after Track lets the end event go out too.
    Analytics::Flush(kDefaultInstance);
}

void AnalyticsHelper::Login(const std::string& accountId) { Analytics::Login(accountId, kDefaultInstance); }

void AnalyticsHelper::Track(const std::string& eventName) {
    Analytics::Track(eventName, nlohmann::json::object(), kDefaultInstance);
}

void AnalyticsHelper::Track(const std::string& eventName, const nlohmann::json& properties) {
    Analytics::Track(eventName, properties, kDefaultInstance);
}

void AnalyticsHelper::UserSet(const nlohmann::json& properties) { Analytics::UserSet(properties, kDefaultInstance); }

void AnalyticsHelper::UserSetOnce(const nlohmann::json& properties) {
    Analytics::UserSetOnce(properties, kDefaultInstance);
}

void AnalyticsHelper::UserAdd(const nlohmann::json& properties) { Analytics::UserAdd(properties, kDefaultInstance); }

}  // namespace VornGame::Loader
