#pragma once
// Shared by the service suites: a journal of hooks, and a fixture that builds a real content package into the
// application folder and initialises it offline, as the patch flow leaves it.

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assets/AssetSystem.h"
#include "platform/task/Task.h"
#include "tests/common/EngineFixture.h"

namespace VornServicesTests {

// "label:Hook" entries in call order.
std::vector<std::string>& Journal();
void Note(const std::string& entry);

template <class E>
bool Is(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Runs one test of this binary in a new process with `env` added to the environment; its exit status and
// output. The child test reads what it needs from `env` and skips itself when run without it.
struct ChildRun {
    bool passed = false;
    std::string output;
};
ChildRun RunChildTest(const std::string& testName, const std::vector<std::string>& env,
                      const std::filesystem::path& outputFile);

// Writes `content` (path inside the content folder → text) and `bundles` (rules of package.json) into a
// package built into the application folder; SetUp adds AssetManager and initialises "DefaultPackage".
class PackageFixture : public vorn::test::EngineFixture {
protected:
    void PrepareApp() override;
    void SetUp() override;
    void TearDown() override;

    template <class T>
    T Await(vorn::task::Task<T> task) {
        EXPECT_TRUE(StepUntil([&] { return task.IsCompleted(); }));
        return task.GetResult();
    }
    void Await(vorn::task::Task<> task) {
        EXPECT_TRUE(StepUntil([&] { return task.IsCompleted(); }));
        task.GetResult();
    }

    std::map<std::string, std::string> content;
    nlohmann::json bundles = nlohmann::json::array();
    vorn::Ref<vorn::assets::ResourcePackage> package;
};

}  // namespace VornServicesTests
