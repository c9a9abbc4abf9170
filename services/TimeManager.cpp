#include "services/TimeManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/http/Request.h"
#include "platform/rt/Console.h"
#include "platform/rt/Format.h"
#include "services/Debugger.h"

template class VornGame::Core::SceneSingleton<VornGame::Core::TimeManager>;

namespace VornGame::Core {

VORN_TYPE(TimeManager);

vorn::DateTime TimeManager::now_;

namespace {

using vorn::DateTime;

constexpr const char* kDefaultServer = "https://www.example.com/";
constexpr double kDefaultTimeout = 10.0;
constexpr double kMaxTimeout = 24 * 60 * 60;

struct Settings {
    std::string url = kDefaultServer;
    double timeout = kDefaultTimeout;
};

Settings& Config() {
    static Settings s;
    return s;
}

// The setting stays one a user can read back: NaN is the default, and more than a day is a day.
double ClampTimeout(double seconds) {
    if (std::isnan(seconds)) return kDefaultTimeout;
    return std::clamp(seconds, 0.0, kMaxTimeout);
}

// Aborts the request still in flight when the routine ends before it finished (its component was destroyed or
// deactivated), instead of leaving it to run out its time-out.
struct AbortInFlight {
    vorn::Ref<vorn::http::Request>& request;
    ~AbortInFlight() {
        try {
            if (request.Get() && !request->IsDone()) request->Abort();
        } catch (...) {
            vorn::engine::Console::Exception(std::current_exception());
        }
    }
};

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

void RemoveAll(std::string& s, const std::string& what) {
    for (std::size_t p; (p = s.find(what)) != std::string::npos;) s.erase(p, what.size());
}

}  // namespace

const vorn::engine::ResetHook TimeManager::resetHook_([] {
    now_ = DateTime();
    Config() = Settings{};
});

const std::string& TimeManager::ServerUrl() { return Config().url; }
void TimeManager::SetServerUrl(std::string url) { Config().url = std::move(url); }
double TimeManager::RequestTimeout() { return Config().timeout; }
void TimeManager::SetRequestTimeout(double seconds) { Config().timeout = ClampTimeout(seconds); }

void TimeManager::Init() { SetNow(DateTime::Now()); }

void TimeManager::OnStart() { StartRoutine(DoGetHttpTime()); }

vorn::engine::Routine TimeManager::DoGetHttpTime() {
    const vorn::engine::WaitSecondsRealtime wait(1.0f);
    vorn::Ref<vorn::http::Request> request;
    const AbortInFlight abort{request};
    for (;;) {
        request = vorn::http::Request::Get(ServerUrl());
        // Bounded, so that a server that never answers falls back to the device time.
        request->SetTimeout(RequestTimeout());
        request->SetBodySink([](const char*, std::size_t) {});
        request->Send();
        co_await request;
        DateTime result;
        if (request->IsDone() && request->Error().empty()) {
            std::optional<std::string> date = request->GetResponseHeader("Date");
            if (date) {
                result = ParseDateHeader(*date, DateTime::Now());
            } else {
                Debugger::Log("DATE is null");
                result = DateTime::Now();
            }
        } else {
            result = DateTime::Now();
        }
        SetNow(result);
        co_await wait;
        request = nullptr;
    }
}

DateTime TimeManager::ParseDateHeader(const std::string& header, DateTime fallback) {
    std::string value = header;
    std::string format;
    if (value.find("+0") != std::string::npos) {
        RemoveAll(value, "GMT");
        format = "ddd, dd MMM yyyy HH':'mm':'ss zzz";
    }
    if (Upper(value).find("GMT") != std::string::npos) format = "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
    try {
        if (!format.empty())
            return DateTime::ParseExact(value, format,
                                        vorn::DateTimeStyles::AssumeUniversal | vorn::DateTimeStyles::AdjustToUniversal)
                .ToLocalTime();
        // Any other form (an offset such as -0500, an ISO text): the general parse, which applies an offset.
        return DateTime::Parse(value);
    } catch (const std::exception&) {
        return fallback;
    }
}

void TimeManager::OnApplicationPause(bool paused) {
    if (paused) {
        _exitTime = DateTime::Now();
        return;
    }
    if (_exitTime == DateTime::MinValue()) {
        // A resume with no pause before it measures from the minimum: while Now still holds it, that gives the
        // device's time; once Now was set, adding the device's whole time to it would be nonsense.
        if (now_ == DateTime::MinValue()) SetNow(DateTime::Now());
        return;
    }
    const double elapsed = (DateTime::Now() - _exitTime).TotalSeconds();
    _exitTime = DateTime::MinValue();
    if (elapsed > 0) SetNow(now_.AddSeconds(elapsed));
}

DateTime TimeManager::GetToday() { return DateTime::Today(); }

DateTime TimeManager::GetMondayDate() { return GetMondayDate(Now()); }
DateTime TimeManager::GetMondayDate(DateTime someDate) {
    const int day = static_cast<int>(someDate.GetDayOfWeek());
    return someDate.AddDays(day == 0 ? -6 : -(day - 1));
}
DateTime TimeManager::GetSundayDate() { return GetSundayDate(Now()); }
DateTime TimeManager::GetSundayDate(DateTime someDate) {
    const int day = static_cast<int>(someDate.GetDayOfWeek());
    return someDate.AddDays(day == 0 ? 0 : 7 - day);
}

int TimeManager::GetLeftTime(const std::optional<std::string>& timeEndStr) {
    const DateTime now = Now();
    DateTime end;
    if (!timeEndStr)
        end = DateTime::MinValue();
    else if (timeEndStr->empty())
        end = now;
    else
        end = DateTime::Parse(*timeEndStr);
    const double seconds = std::trunc((end - now).TotalSeconds());
    if (!(seconds > 0)) return 0;
    if (seconds >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(seconds);
}

std::string TimeManager::ConvertSecondsToHmsTimeString(int s) {
    if (s < 3600) return vorn::Format("{0:D2}:{1:D2}", s % 3600 / 60, s % 60);
    return vorn::Format("{0:D2}:{1:D2}:{2:D2}", s / 3600, s % 3600 / 60, s % 60);
}

std::string TimeManager::ConvertSecondsToHms(int s) {
    return vorn::Format("{0:D2}:{1:D2}:{2:D2}", s / 3600, s % 3600 / 60, s % 60);
}

// With three or more '|'-separated pieces: days, piece 1, hours, piece 2, minutes, piece 3. With fewer and an
// empty param: "dd:hh:mm". With fewer and a non-empty param: the whole param between the numbers.
std::string TimeManager::ConvertSecondsToDHM(int s, const std::optional<std::string>& param) {
    if (!param) throw vorn::ArgumentNullException("param");
    const int days = s / 86400, hours = s % 86400 / 3600, minutes = s % 3600 / 60;
    std::vector<std::string> pieces(1);
    for (char c : *param) {
        if (c == '|')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    if (pieces.size() >= 3)
        return vorn::Format("{0:D2}{1}{2:D2}{3}{4:D2}{5}", days, pieces[0], hours, pieces[1], minutes, pieces[2]);
    if (param->empty()) return vorn::Format("{0:D2}:{1:D2}:{2:D2}", days, hours, minutes);
    return vorn::Format("{0:D2}{1}{2:D2}{3}{4:D2}", days, *param, hours, *param, minutes);
}

DateTime TimeManager::GetTime(std::int64_t timestamp) {
    constexpr std::int64_t kTpm = vorn::TimeSpan::TicksPerMillisecond;
    if (timestamp > std::numeric_limits<std::int64_t>::max() / kTpm ||
        timestamp < std::numeric_limits<std::int64_t>::min() / kTpm)
        throw vorn::ArgumentOutOfRangeException("timestamp: the time is outside the range of DateTime");
    // The instant first, then its local time: the offset in force at that instant, not at 1970.
    return DateTime::UnixEpoch().AddTicks(timestamp * kTpm).ToLocalTime();
}

DateTime TimeManager::GetTime(const std::string& timestamp) {
    std::string_view text = timestamp;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw vorn::FormatException("The input string '" + timestamp + "' was not in a correct format.");
    return GetTime(value);
}

std::int64_t TimeManager::GetNowTimeStamp() {
    return (DateTime::UtcNow().Ticks() - DateTime::UnixEpochTicks) / vorn::TimeSpan::TicksPerMillisecond;
}

}  // namespace VornGame::Core
