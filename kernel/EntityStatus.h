#pragma once

#include <cstdint>

namespace VornGame {

// One byte of entity flags.
enum class EntityStatus : std::uint8_t {
    None = 0,
    IsFromPool = 1,
    IsRegister = 1 << 1,
    IsComponent = 1 << 2,
    IsCreated = 1 << 3,
    IsNew = 1 << 4,
};

}  // namespace VornGame
