#include "kernel/TimeHelper.h"

#include <ctime>

#include "platform/rt/Exception.h"

namespace VornGame {

namespace {

TimeInfo& Info() {
    TimeInfo* t = TimeInfo::Instance();
    if (t == nullptr) throw vorn::NullReferenceException("TimeInfo is not registered");
    return *t;
}

}  // namespace

std::int64_t TimeHelper::ClientNow() { return Info().ClientNow(); }
std::int64_t TimeHelper::ServerNow() { return Info().ServerNow(); }
std::int64_t TimeHelper::ClientFrameTime() { return Info().ClientFrameTime(); }
std::int64_t TimeHelper::ServerFrameTime() { return Info().ServerFrameTime(); }

TimeInfo::DateTime TimeHelper::DateTimeNow() {
    std::int64_t ms = Info().ClientNow();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    return TimeInfo::DateTime{} + std::chrono::milliseconds(ms) + std::chrono::seconds(local.tm_gmtoff);
}

}  // namespace VornGame
