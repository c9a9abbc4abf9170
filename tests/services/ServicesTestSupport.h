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
