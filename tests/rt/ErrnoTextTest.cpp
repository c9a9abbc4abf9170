// The errno text helper: the system's texts, and each thread its own even for numbers without one.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/rt/Exception.h"

namespace {

TEST(ErrnoText, GivesTheSystemTextOnEveryThread) {
    EXPECT_EQ(vorn::ErrnoText(ENOENT), "No such file or directory");
    EXPECT_EQ(vorn::ErrnoText(0), "Success");
    // Numbers without a text of their own are spelled out in a buffer: each thread must see its own.
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &wrong] {
            const int number = 100000 + t;
            for (int i = 0; i < 2000; ++i)
                if (vorn::ErrnoText(number).find(std::to_string(number)) == std::string::npos) ++wrong[t];
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
