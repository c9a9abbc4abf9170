#include "kernel/IdGenerator.h"

#include <ctime>

#include "kernel/Log.h"
#include "kernel/TimeInfo.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Format.h"

template class VornGame::Singleton<VornGame::IdGenerator>;

namespace VornGame {

VORN_TYPE(IdGenerator);

namespace {

constexpr std::int64_t kEpoch2020 = 1577836800000;

TimeInfo& Clock() {
    TimeInfo* t = TimeInfo::Instance();
    if (t == nullptr) throw vorn::NullReferenceException("TimeInfo is not registered");
    return *t;
}

// 1 January 00:00 UTC of a year, in ms since 1970.
std::int64_t JanuaryFirstUtc(int year) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    return static_cast<std::int64_t>(timegm(&tm)) * 1000;
}

// Whole seconds from epoch to the frame time; a frame time before the epoch
// counts as 0 so that the generator treats it as the clock going back.
std::uint32_t SecondsSince(std::int64_t frameTime, std::int64_t epoch) {
    std::int64_t s = (frameTime - epoch) / 1000;
    return s < 0 ? 0u : static_cast<std::uint32_t>(s);
}

}  // namespace

IdGenerator::IdGenerator() : epoch2020(kEpoch2020) {
    TimeInfo& clock = Clock();
    // The year of the device's local date. Where the local new year is still
    // the old year in UTC, its 1 January 00:00 UTC lies ahead of the clock:
    // take the year before, so the seconds since the start of the year never
    // go negative.
    std::int64_t now = clock.ClientNow();
    std::time_t secs = static_cast<std::time_t>(now / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    int year = local.tm_year + 1900;
    epochThisYear = JanuaryFirstUtc(year);
    if (epochThisYear > now || epochThisYear > clock.FrameTime) epochThisYear = JanuaryFirstUtc(year - 1);

    lastInstanceIdTime = TimeSinceThisYear();
    if (lastInstanceIdTime == 0) {
        Log::Warning(vorn::Format("lastInstanceIdTime less than 0: {0}", lastInstanceIdTime));
        lastInstanceIdTime = 1;
    }
    lastIdTime = TimeSince2020();
    if (lastIdTime == 0) {
        Log::Warning(vorn::Format("lastIdTime less than 0: {0}", lastIdTime));
        lastIdTime = 1;
    }
    lastUnitIdTime = TimeSince2020();
    if (lastUnitIdTime == 0) {
        Log::Warning(vorn::Format("lastUnitIdTime less than 0: {0}", lastUnitIdTime));
        lastUnitIdTime = 1;
    }
}

std::uint32_t IdGenerator::TimeSince2020() const { return SecondsSince(Clock().FrameTime, epoch2020); }

std::uint32_t IdGenerator::TimeSinceThisYear() const { return SecondsSince(Clock().FrameTime, epochThisYear); }

std::int64_t IdGenerator::GenerateId() {
    std::uint32_t time = TimeSince2020();
    if (time > lastIdTime) {
        lastIdTime = time;
        value = 0;
    } else {
        ++value;
        if (value > 65534) {
            value = 0;
            ++lastIdTime;
            Log::Error(vorn::Format("id count per sec overflow: {0} {1}", time, lastIdTime));
        }
    }
    return IdStruct(lastIdTime, 1, value).ToLong();
}

std::int64_t IdGenerator::GenerateInstanceId() {
    std::uint32_t time = TimeSinceThisYear();
    if (time > lastInstanceIdTime) {
        lastInstanceIdTime = time;
        instanceIdValue = 0;
    } else {
        ++instanceIdValue;
        if (instanceIdValue > Mask18bit - 1) {
            instanceIdValue = 0;
            ++lastInstanceIdTime;
            Log::Error(vorn::Format("instanceid count per sec overflow: {0} {1}", time, lastInstanceIdTime));
        }
    }
    return InstanceIdStruct(lastInstanceIdTime, 1, instanceIdValue).ToLong();
}

std::int64_t IdGenerator::GenerateUnitId(int zone) {
    if (zone >= MaxZone || zone < 0) throw vorn::Exception(vorn::Format("zone > MaxZone: {0}", zone));
    std::uint32_t time = TimeSince2020();
    if (time > lastUnitIdTime) {
        lastUnitIdTime = time;
        unitIdValue = 0;
    } else {
        ++unitIdValue;
        if (unitIdValue > 65534) {
            unitIdValue = 0;
            ++lastUnitIdTime;
            Log::Error(vorn::Format("unitid count per sec overflow: {0} {1}", time, lastUnitIdTime));
        }
    }
    return UnitIdStruct(zone, 1, lastUnitIdTime, unitIdValue).ToLong();
}

}  // namespace VornGame
