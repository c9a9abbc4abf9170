#pragma once
// The engine's shared random numbers. Our own mapping over std::mt19937, whose output the standard fixes, so
// a seed gives the same numbers with every standard library (the library's distributions are not used).
// Main thread only.

#include <cstdint>

namespace vorn::engine {

class Random {
public:
    // Restarts the sequence from a seed. Until the first call the seed comes from the device.
    static void InitState(int seed);
    // Uniform in [minInclusive, maxExclusive); equal ends give minInclusive. With maxExclusive below
    // minInclusive the result lies in (maxExclusive, minInclusive]: the first end is always reachable and the
    // second never.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform in [minInclusive, maxInclusive], both ends reachable (either order).
    static float Range(float minInclusive, float maxInclusive);
    // Uniform in [0, 1], both ends reachable.
    static float Value();

    // The mappings from raw generator output, exposed for tests.
    // A float from the top 24 bits of a draw: 0 gives min, all ones give max.
    static float MapFloat(std::uint32_t bits, float min, float max);
};

}  // namespace vorn::engine
