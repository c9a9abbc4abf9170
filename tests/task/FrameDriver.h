#pragma once
// Steps frames the way the engine does, for the task library alone; resets
// the loop, the clock and the hooks around each test.

#include <gtest/gtest.h>

#include <exception>
#include <vector>

#include "platform/rt/Time.h"
#include "platform/task/PlayerLoop.h"
#include "platform/task/Task.h"

namespace vorn::task::testing {

inline void StepFrame(float dt = 0.25f) {
    engine::Time::BeginFrame(dt);
    PlayerLoop::DrainInbox();
    for (auto t : {Timing::EarlyUpdate, Timing::Update, Timing::LateUpdate, Timing::EndOfFrame}) PlayerLoop::Run(t);
}

inline void StepFrames(int n, float dt = 0.25f) {
    for (int i = 0; i < n; ++i) StepFrame(dt);
}

class TaskFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        PlayerLoop::Clear();
        SetUnobservedExceptionHandler([this](std::exception_ptr e) { unobserved.push_back(e); });
    }
    void TearDown() override {
        // Anything still waiting unwinds now, so no coroutine frame outlives the test.
        PlayerLoop::Clear();
        SetUnobservedExceptionHandler(nullptr);
        engine::Time::SetRealtimeClock(nullptr);
        engine::Time::Reset();
    }

    std::vector<std::exception_ptr> unobserved;
};

}  // namespace vorn::task::testing
