/*
 * Packs a time, a process number and a counter, plus a zone in the unit layout, into one 64-bit id
 * and takes it apart again. Each struct is built from its fields or from an id, and ToLong does
 * the packing. Time holds the top bits, so ids compared as unsigned numbers order by time first.
 */
#pragma once
// The three 64-bit id layouts (bit 0 is the least significant).

#include <cstdint>
#include <string>

namespace VornGame {

// Value 16 bits | Process 18 bits at 16 | Time 30 bits at 34 (seconds since 2020).
struct IdStruct {
    std::uint32_t Time = 0;
    std::int32_t Process = 0;
    std::uint16_t Value = 0;

    IdStruct(std::uint32_t time, std::int32_t process, std::uint16_t value)
        : Time(time), Process(process), Value(value) {}
    // The cast to unsigned makes the right shift fill with zeros, so Time needs no mask even when
    // the id is negative.
    explicit IdStruct(std::int64_t id) {
        auto u = static_cast<std::uint64_t>(id);
        Value = static_cast<std::uint16_t>(u & 0xFFFF);
        Process = static_cast<std::int32_t>((u >> 16) & 0x3FFFF);
        Time = static_cast<std::uint32_t>(u >> 34);
    }
    // Fields are ORed in unmasked, so Process has to stay in 0..262143: 262144 << 16 would set the
    // lowest bit of Time. Time 1, Process 1, Value 5 give 17179869184 + 65536 + 5 = 17179934725.
    std::int64_t ToLong() const {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(Value) |
                                         static_cast<std::uint64_t>(static_cast<std::uint32_t>(Process)) << 16 |
                                         static_cast<std::uint64_t>(Time) << 34);
    }
    std::string ToString() const;
};

// Value 18 bits | Process 18 bits at 18 | Time 28 bits at 36 (seconds since the year began).
struct InstanceIdStruct {
    std::uint32_t Time = 0;
    std::int32_t Process = 0;
    std::uint32_t Value = 0;

    InstanceIdStruct(std::uint32_t time, std::int32_t process, std::uint32_t value)
        : Time(time), Process(process), Value(value) {}
    InstanceIdStruct(std::int32_t process, std::uint32_t value) : Time(0), Process(process), Value(value) {}
    explicit InstanceIdStruct(std::int64_t id) {
        auto u = static_cast<std::uint64_t>(id);
        Value = static_cast<std::uint32_t>(u & 0x3FFFF);
        Process = static_cast<std::int32_t>((u >> 18) & 0x3FFFF);
        Time = static_cast<std::uint32_t>(u >> 36);
    }
    // Value has 32 bits but only 18 of room in the id; IdGenerator restarts its counter after
    // 262142, which keeps it out of Process.
    std::int64_t ToLong() const {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(Value) |
                                         static_cast<std::uint64_t>(static_cast<std::uint32_t>(Process)) << 18 |
                                         static_cast<std::uint64_t>(Time) << 36);
    }
    std::string ToString() const;
};

// Value 16 bits | ProcessMode 8 bits at 16 | Zone 10 bits at 24 | Time 30 bits at 34.
#pragma pack(push, 1)
struct UnitIdStruct {
    std::uint32_t Time = 0;
    std::uint16_t Zone = 0;
    std::uint8_t ProcessMode = 0;
    std::uint16_t Value = 0;

    // Narrows without a check: a process above 255 loses its high bits, and zone 1024 would run
    // into Time in ToLong. GenerateUnitId rejects such zones beforehand.
    UnitIdStruct(int zone, int process, std::uint32_t time, std::uint16_t value)
        : Time(time),
          Zone(static_cast<std::uint16_t>(zone)),
          ProcessMode(static_cast<std::uint8_t>(process)),
          Value(value) {}
    explicit UnitIdStruct(std::int64_t id) {
        auto u = static_cast<std::uint64_t>(id);
        Value = static_cast<std::uint16_t>(u & 0xFFFF);
        ProcessMode = static_cast<std::uint8_t>((u >> 16) & 0xFF);
        Zone = static_cast<std::uint16_t>((u >> 24) & 0x3FF);
        Time = static_cast<std::uint32_t>(u >> 34);
    }
    std::int64_t ToLong() const {
        return static_cast<std::int64_t>(
            static_cast<std::uint64_t>(Value) | static_cast<std::uint64_t>(ProcessMode) << 16 |
            static_cast<std::uint64_t>(Zone) << 24 | static_cast<std::uint64_t>(Time) << 34);
    }
    std::string ToString() const;
    // Zone 3, process 1, value 7 at time 0 make id 50397191; the shift leaves 3, and the mask
    // drops any Time bits above it.
    static int GetUnitZone(std::int64_t unitId) {
        return static_cast<int>((static_cast<std::uint64_t>(unitId) >> 24) & 0x3FF);
    }
};
#pragma pack(pop)

}  // namespace VornGame
