#pragma once
// 64-bit entity, instance and unit ids from the frame clock. Each generator's
// results strictly increase within a run: a counter that overflows borrows the
// next second.

#include <cstdint>

#include "kernel/IdStruct.h"
#include "kernel/Singleton.h"

namespace VornGame {

class IdGenerator : public Singleton<IdGenerator> {
    VORN_CLASS(IdGenerator, Singleton<IdGenerator>)
public:
    static constexpr std::uint32_t Mask18bit = 0x3FFFF;
    static constexpr int MaxZone = 1024;

    // Needs TimeInfo registered.
    IdGenerator();

    std::int64_t GenerateId();
    std::int64_t GenerateInstanceId();
    // Zones 0..1023; others fail with "zone > MaxZone: {0}" (negative ones too).
    std::int64_t GenerateUnitId(int zone);

    std::int64_t EpochThisYear() const noexcept { return epochThisYear; }

private:
    std::uint32_t TimeSince2020() const;
    std::uint32_t TimeSinceThisYear() const;

    std::int64_t epoch2020;
    std::uint16_t value = 0;
    std::uint32_t lastIdTime = 0;
    std::int64_t epochThisYear;
    std::uint32_t instanceIdValue = 0;
    std::uint32_t lastInstanceIdTime = 0;
    std::uint16_t unitIdValue = 0;
    std::uint32_t lastUnitIdTime = 0;
};

}  // namespace VornGame

extern template class VornGame::Singleton<VornGame::IdGenerator>;
