#pragma once
// The game's clock from the "Date" header of a web server, and the date and count-down helpers of game code.
// From its first frame the component asks the server (a setting; HTTPS in a release) once a second of real
// time and sets Now from the header, or from the device when there is no usable answer; across a pause Now
// moves on by the time the device clock says the pause lasted. Now is a stored value: between those moments
// it stands still.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/Routine.h"
#include "platform/rt/DateTime.h"
#include "services/SceneSingleton.h"

namespace vorn::engine {
struct ResetHook;
}

namespace VornGame::Core {

class TimeManager : public SceneSingleton<TimeManager> {
    VORN_CLASS(TimeManager, SceneSingleton<TimeManager>)
public:
    // The game's time (local); the minimum value until the first answer, Init or resume.
    static vorn::DateTime Now() { return now_; }
    // Midnight of Now's day.
    static vorn::DateTime Today() { return now_.Date(); }

    // Now = the device's local time.
    void Init() override;

    // The server asked for the time and the time-out of one request (after which the device time is used): 0
    // for none, at most a day; a value below 0 is 0, NaN the default (10 s).
    static const std::string& ServerUrl();
    static void SetServerUrl(std::string url);
    static double RequestTimeout();
    static void SetRequestTimeout(double seconds);

    // A "Date" header value as the clock reads it; the fallback when it cannot be read.
    static vorn::DateTime ParseDateHeader(const std::string& value, vorn::DateTime fallback);

    // The device's local date at midnight.
    static vorn::DateTime GetToday();
    // Monday and Sunday of the week (Monday to Sunday) of Now or of a date; the time of day is kept.
    static vorn::DateTime GetMondayDate();
    static vorn::DateTime GetMondayDate(vorn::DateTime someDate);
    static vorn::DateTime GetSundayDate();
    static vorn::DateTime GetSundayDate(vorn::DateTime someDate);
    // Whole seconds from Now to the time in the text ("" means Now, none the minimum date), at least 0 and
    // at most INT32_MAX. A text the general parse refuses throws FormatException.
    static int GetLeftTime(const std::optional<std::string>& timeEndStr);

    // "mm:ss" below an hour, "hh:mm:ss" from an hour on.
    static std::string ConvertSecondsToHmsTimeString(int s);
    // "hh:mm:ss", hours not wrapped at 24.
    static std::string ConvertSecondsToHms(int s);
    // Days, hours and minutes with the unit texts of param ("d|h|m"), see the .cpp. ArgumentNullException
    // for none.
    static std::string ConvertSecondsToDHM(int s, const std::optional<std::string>& param);

    // The local date-time of a Unix time stamp in milliseconds, by the zone's offset at that instant.
    // ArgumentOutOfRangeException outside the range of DateTime; the text form FormatException.
    static vorn::DateTime GetTime(std::int64_t timestamp);
    static vorn::DateTime GetTime(const std::string& timestamp);
    // The device's current Unix time stamp in milliseconds.
    static std::int64_t GetNowTimeStamp();

protected:
    void OnStart() override;
    void OnApplicationPause(bool paused) override;

private:
    // A test reset (Engine::Reset) returns the clock and its settings to a fresh process.
    static const vorn::engine::ResetHook resetHook_;
    vorn::engine::Routine DoGetHttpTime();
    static void SetNow(vorn::DateTime value) { now_ = value; }

    // The device's local time at the last pause; the minimum value when no pause is pending.
    vorn::DateTime _exitTime;

    static vorn::DateTime now_;
};

}  // namespace VornGame::Core

extern template class VornGame::Core::SceneSingleton<VornGame::Core::TimeManager>;
