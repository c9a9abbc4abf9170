/*
 * Runs the linked tests with the calling thread set as the player loop's main thread.
 */
#include <gtest/gtest.h>

#include "platform/task/PlayerLoop.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vorn::task::PlayerLoop::SetMainThread();
    return RUN_ALL_TESTS();
}
