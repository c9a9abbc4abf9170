// The engine's random numbers: ends, seeds and the mapping that makes them library-independent.

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/engine/Random.h"

namespace {

using vorn::engine::Random;

TEST(Random, IntegerRangeExcludesItsEndAndIsUnbiased) {
    Random::InitState(7);
    int counts[6] = {};
    for (int i = 0; i < 60000; ++i) {
        const int v = Random::Range(-2, 4);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 4);
        ++counts[v + 2];
    }
    for (int c : counts) EXPECT_NEAR(c, 10000, 400);  // about four standard deviations
    EXPECT_EQ(Random::Range(5, 5), 5);
    for (int i = 0; i < 200; ++i) {
        const int r = Random::Range(3, 0);  // reversed: (0, 3]
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 3);
        const int wide = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(wide, INT_MAX);
        ASSERT_EQ(Random::Range(INT_MAX - 1, INT_MAX), INT_MAX - 1);
    }
}

TEST(Random, FloatRangeReachesBothEnds) {
    EXPECT_EQ(Random::MapFloat(0u, 2.5f, 7.0f), 2.5f);
    EXPECT_EQ(Random::MapFloat(0xFFFFFFFFu, 2.5f, 7.0f), 7.0f);
    EXPECT_EQ(Random::MapFloat(0xFFFFFFFFu, -1e38f, 3e38f), 3e38f);  // no overflow in the span
    EXPECT_EQ(Random::MapFloat(0x80000000u, 0.0f, 1.0f), 0.5f + 0.5f / 16777215.0f);
    EXPECT_EQ(Random::MapFloat(0xFFFFFFFFu, 7.0f, 2.5f), 2.5f);  // reversed ends
    Random::InitState(11);
    for (int i = 0; i < 1000; ++i) {
        const float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(Random, SeedGivesTheSameNumbersEverywhere) {
    // Golden values: the generator's output is fixed by the standard and the mapping is ours, so these hold
    // with any standard library.
    Random::InitState(42);
    std::vector<int> ints;
    for (int i = 0; i < 5; ++i) ints.push_back(Random::Range(0, 100));
    const float f = Random::Range(0.0f, 10.0f);
    EXPECT_EQ(ints, (std::vector<int>{37, 79, 95, 18, 73}));
    EXPECT_FLOAT_EQ(f, 7.79691029f);
    Random::InitState(42);
    EXPECT_EQ(Random::Range(0, 100), ints[0]);
}

}  // namespace
