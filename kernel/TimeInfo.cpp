#include "kernel/TimeInfo.h"

#include <utility>

template class VornGame::Singleton<VornGame::TimeInfo>;

namespace VornGame {

VORN_TYPE(TimeInfo);

namespace {

std::function<std::int64_t()>& Clock() {
    static std::function<std::int64_t()> clock;
    return clock;
}

}  // namespace

void TimeInfo::SetClock(std::function<std::int64_t()> nowMs) { Clock() = std::move(nowMs); }

TimeInfo::TimeInfo() : dt1970(DateTime{}), dt(dt1970) { FrameTime = ClientNow(); }

void TimeInfo::SetTimeZone(int hours) {
    timeZone = hours;
    dt = dt1970 + std::chrono::hours(hours);
}

std::int64_t TimeInfo::ClientNow() const {
    if (auto& c = Clock()) return c();
    auto now = std::chrono::time_point_cast<DateTime::duration>(std::chrono::system_clock::now());
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - dt1970).count();
}

std::int64_t TimeInfo::ServerNow() const {
    const TimeInfo* registered = Instance();
    return ClientNow() + (registered ? registered->ServerMinusClientTime : ServerMinusClientTime);
}

TimeInfo::DateTime TimeInfo::ToDateTime(std::int64_t timeStamp) const {
    return dt + std::chrono::milliseconds(timeStamp);
}

std::int64_t TimeInfo::Transition(DateTime d) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d - dt).count();
}

void TimeInfo::Update() { FrameTime = ClientNow(); }

}  // namespace VornGame
