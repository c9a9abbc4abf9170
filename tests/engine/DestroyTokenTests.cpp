/*
 * Checks that a wait tied to a scene object's destruction token ends as canceled once that object
 * is destroyed.
 */
#include <gtest/gtest.h>

#include "platform/engine/DestroyToken.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/task/Tasks.h"
#include "tests/common/EngineFixture.h"

namespace {

using vorn::engine::SceneObject;

class DestroyTokenTest : public vorn::test::EngineFixture {};

vorn::task::Task<> WaitLong(vorn::task::CancellationToken token) {
    // The delay has to receive the token, because that is what lets the destruction end the wait
    // early.
    co_await vorn::task::Delay(100.0f, vorn::task::DelayType::GameTime, token);
}

TEST_F(DestroyTokenTest, DestroyingTheObjectCancelsItsWaiters) {
    auto obj = vorn::MakeRef<SceneObject>("owner");
    auto task = WaitLong(vorn::engine::GetCancellationTokenOnDestroy(*obj));
    Step(2);
    EXPECT_FALSE(task.IsCompleted());
    vorn::engine::Object::Destroy(obj);
    // Destroy is deferred to the end of the frame, so one more step is needed.
    Step(1);
    EXPECT_TRUE(task.IsCanceled());
    // A token asked for after destruction is canceled from the start.
    EXPECT_TRUE(vorn::engine::GetCancellationTokenOnDestroy(*obj).IsCancellationRequested());
}

}  // namespace
