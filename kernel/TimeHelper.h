#pragma once
// The clock without the singleton: forwards to the registered TimeInfo.

#include <cstdint>

#include "kernel/TimeInfo.h"

namespace VornGame {

class TimeHelper {
public:
    TimeHelper() = delete;

    static constexpr std::int64_t OneDay = 86400000;
    static constexpr std::int64_t Hour = 3600000;
    static constexpr std::int64_t Minute = 60000;

    static std::int64_t ClientNow();
    static std::int64_t ClientNowSeconds() { return ClientNow() / 1000; }
    static std::int64_t ServerNow();
    static std::int64_t ClientFrameTime();
    static std::int64_t ServerFrameTime();
    // The device's local date and time (vorn::DateTime::Now, kind Local).
    static TimeInfo::DateTime DateTimeNow();
};

}  // namespace VornGame
