/*
 * Runs hooks of one frame phase that add and remove hooks while the phase is running. Hooks run by
 * ascending order number, removals count at once and additions wait for the next run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/FrameHooks.h"

namespace {

using vorn::engine::FrameHooks;
using vorn::engine::FramePhase;

TEST(FrameHooks, OrderAndChangesMadeWhileRunning) {
    std::vector<std::string> seen;
    // The hooks capture these by reference and read them when run, after Add has returned; zero in
    // added means not added yet.
    FrameHooks::Token late = 0, added = 0, self = 0;
    const auto phase = FramePhase::LateUpdate;
    late = FrameHooks::Add(phase, 900, [&] { seen.push_back("late"); });
    self = FrameHooks::Add(phase, 800, [&] {
        seen.push_back("self");
        FrameHooks::Remove(self);
    });
    auto first = FrameHooks::Add(phase, 700, [&] {
        seen.push_back("first");
        if (added == 0) added = FrameHooks::Add(phase, 750, [&] { seen.push_back("added"); });
        FrameHooks::Remove(late);  // later in this very run: not called any more
    });

    FrameHooks::Run(phase);
    // 750 lies between 700 and 800, yet the hook added by first is not called in this run.
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "self"}));
    seen.clear();
    FrameHooks::Run(phase);  // the hook added during the last run joins in its order
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "added"}));

    FrameHooks::Remove(first);
    FrameHooks::Remove(added);
    seen.clear();
    FrameHooks::Run(phase);
    EXPECT_TRUE(seen.empty());
}

}  // namespace
