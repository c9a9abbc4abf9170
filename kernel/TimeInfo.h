#pragma once
// The kernel clock in milliseconds since 1970-01-01 UTC: client time, server
// time (client plus an offset) and a frame time taken once per frame.

#include <cstdint>
#include <functional>

#include "kernel/Singleton.h"
#include "platform/rt/DateTime.h"

namespace VornGame {

class TimeInfo : public Singleton<TimeInfo>, public ISingletonUpdate {
    VORN_CLASS(TimeInfo, Singleton<TimeInfo>)
public:
    using DateTime = vorn::DateTime;

    TimeInfo();

    // Replaces the real-time source (ms since 1970 UTC); null restores the
    // device clock (vorn::DateTime::UtcNow). Tests drive ids and frame times through it.
    static void SetClock(std::function<std::int64_t()> nowMs);

    int TimeZone() const noexcept { return timeZone; }
    // Stores the hours and moves the local epoch by them.
    void SetTimeZone(int hours);
    void SetServerMinusClientTime(std::int64_t ms) noexcept { ServerMinusClientTime = ms; }

    std::int64_t ClientNow() const;
    std::int64_t ServerNow() const;
    std::int64_t ClientFrameTime() const noexcept { return FrameTime; }
    std::int64_t ServerFrameTime() const noexcept { return FrameTime + ServerMinusClientTime; }
    // The local epoch plus the milliseconds (ArgumentOutOfRangeException outside the range of DateTime).
    DateTime ToDateTime(std::int64_t timeStamp) const;
    // Whole milliseconds from the local epoch to d (tick difference truncated toward zero; kinds ignored).
    std::int64_t Transition(DateTime d) const;

    // FrameTime = ClientNow().
    void Update() override;

    // The client time of this frame.
    std::int64_t FrameTime = 0;

private:
    int timeZone = 0;
    DateTime dt1970;
    DateTime dt;
    std::int64_t ServerMinusClientTime = 0;
};

}  // namespace VornGame

extern template class VornGame::Singleton<VornGame::TimeInfo>;
