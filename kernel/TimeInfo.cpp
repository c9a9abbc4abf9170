/*
 * Supplies client and server time in milliseconds since the Unix epoch and converts between such
 * stamps and dates. Client time comes from the clock given to SetClock, or else from the system's
 * UTC time, and server time adds an offset. Update stores the time of the current frame in
 * FrameTime.
 */
#include "kernel/TimeInfo.h"

#include <utility>

template class VornGame::Singleton<VornGame::TimeInfo>;

namespace VornGame {

VORN_TYPE(TimeInfo);

namespace {

// Built on first use, so a clock can be set before any TimeInfo exists; the constructor already
// reads it.
std::function<std::int64_t()>& Clock() {
    static std::function<std::int64_t()> clock;
    return clock;
}

}  // namespace

void TimeInfo::SetClock(std::function<std::int64_t()> nowMs) { Clock() = std::move(nowMs); }

TimeInfo::TimeInfo() : dt1970(DateTime::UnixEpoch()), dt(dt1970) { FrameTime = ClientNow(); }

void TimeInfo::SetTimeZone(int hours) {
    // Counted from dt1970, not from the previous dt, so setting 8 and then 9 gives 9 hours, not
    // 17.
    dt = dt1970.AddTicks(static_cast<std::int64_t>(hours) * vorn::TimeSpan::TicksPerHour);
    timeZone = hours;
}

std::int64_t TimeInfo::ClientNow() const {
    if (auto& c = Clock()) return c();
    return (DateTime::UtcNow().Ticks() - dt1970.Ticks()) / vorn::TimeSpan::TicksPerMillisecond;
}

std::int64_t TimeInfo::ServerNow() const {
    const TimeInfo* registered = Instance();
    // The registered instance's offset wins, even when this is called on another TimeInfo.
    return ClientNow() + (registered ? registered->ServerMinusClientTime : ServerMinusClientTime);
}

TimeInfo::DateTime TimeInfo::ToDateTime(std::int64_t timeStamp) const {
    constexpr std::int64_t kTpm = vorn::TimeSpan::TicksPerMillisecond;
    // Checked by division before multiplying, because signed overflow would be undefined.
    if (timeStamp > INT64_MAX / kTpm || timeStamp < INT64_MIN / kTpm)
        throw vorn::ArgumentOutOfRangeException("timeStamp: the result is outside the range of DateTime");
    return dt.AddTicks(timeStamp * kTpm);
}

std::int64_t TimeInfo::Transition(DateTime d) const {
    return (d.Ticks() - dt.Ticks()) / vorn::TimeSpan::TicksPerMillisecond;
}

void TimeInfo::Update() { FrameTime = ClientNow(); }

}  // namespace VornGame
