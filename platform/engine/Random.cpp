/*
 * Draws uniform integers and floats from one process-wide generator. The public calls all share
 * that state, so each draw moves the sequence on for the others, and an integer range can use up
 * more than one draw.
 */
#include "platform/engine/Random.h"

#include <random>

#include "platform/engine/Engine.h"

namespace vorn::engine {
namespace {

std::mt19937& Generator() {
    static std::mt19937 gen{std::random_device{}()};
    return gen;
}

// A fresh process starts from a seed of the device.
const ResetHook resetRandom([] { Generator().seed(std::random_device{}()); });

// Uniform in [0, span) without bias (multiply and reject the short first interval).
std::uint32_t Below(std::uint32_t span) {
    std::mt19937& gen = Generator();
    std::uint64_t m = static_cast<std::uint64_t>(gen()) * span;
    auto low = static_cast<std::uint32_t>(m);
    if (low < span) {
        // The threshold is 2^32 mod span: for span 10 it is 6, so products whose low half is 0 to
        // 5 are drawn again and each result keeps the same number of sources.
        const std::uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<std::uint64_t>(gen()) * span;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<std::uint32_t>(m >> 32);
}

}  // namespace

void Random::InitState(int seed) { Generator().seed(static_cast<std::uint32_t>(seed)); }

int Random::Range(int minInclusive, int maxExclusive) {
    if (minInclusive == maxExclusive) return minInclusive;
    // The difference of two ints can exceed int, hence 64 bits. Range(5, 2) has span 3 and steps 0
    // to 2, giving 5, 4 or 3.
    const std::int64_t lo = minInclusive, hi = maxExclusive;
    const auto span = static_cast<std::uint32_t>(hi > lo ? hi - lo : lo - hi);
    const std::int64_t step = Below(span);
    return static_cast<int>(hi > lo ? lo + step : lo - step);
}

float Random::MapFloat(std::uint32_t bits, float min, float max) {
    constexpr double kTop = 16777215.0;  // 2^24 - 1
    // The top 24 bits reach exactly kTop, so u can be exactly 1.
    const double u = static_cast<double>(bits >> 8) / kTop;
    const double v = static_cast<double>(min) + (static_cast<double>(max) - static_cast<double>(min)) * u;
    auto r = static_cast<float>(v);
    // Rounding to float must not step outside the ends.
    const float low = min < max ? min : max, high = min < max ? max : min;
    if (r < low) r = low;
    if (r > high) r = high;
    return r;
}

float Random::Range(float minInclusive, float maxInclusive) {
    return MapFloat(static_cast<std::uint32_t>(Generator()()), minInclusive, maxInclusive);
}

float Random::Value() { return Range(0.0f, 1.0f); }

}  // namespace vorn::engine
