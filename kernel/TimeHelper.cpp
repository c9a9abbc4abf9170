/*
 * Forwards static time calls to the registered TimeInfo; only DateTimeNow works without one.
 */
#include "kernel/TimeHelper.h"

#include "platform/rt/Exception.h"

namespace VornGame {

namespace {

// Looks the instance up on every call, so nothing stale is kept after it is destroyed, and a
// missing one raises an exception.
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

TimeInfo::DateTime TimeHelper::DateTimeNow() { return vorn::DateTime::Now(); }

}  // namespace VornGame
