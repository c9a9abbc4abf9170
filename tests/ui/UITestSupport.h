/*
 * Provides the fixture and file helpers for the UI suites. UITest resets the toolkit's global
 * state on both sides of a test, and its recording loader stores each request without answering
 * it, so a test decides when and whether an asset arrives.
 */
#pragma once
// Shared set-up of the UI toolkit suites: a clean toolkit per test, frames
// stepped with fixed deltas, the fixture package read from disk.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/FrameHooks.h"
#include "platform/rt/Time.h"
#include "platform/ui/Loader.h"
#include "platform/ui/Root.h"
#include "platform/ui/UIPackage.h"

namespace vorn::ui::testing {

inline std::string FixturePath(const std::string& name) { return std::string(VORN_UI_FIXTURES) + "/" + name; }

inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    // Not fatal: a missing file marks the test failed and yields an empty string.
    EXPECT_TRUE(in) << name;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Request {
    std::string name, extension;
    AssetKind kind;
    // Keeps the item alive after its package is removed.
    Ref<PackageItem> item;
};

class UITest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    // UIConfig is reset after the packages are removed, so a releaser set by a test is still
    // installed during their removal.
    static void Clean() {
        Root::Shutdown();
        UIPackage::RemoveAllPackages();
        UIPackage::SetBranch("");
        UIPackage::ClearStringsSource();
        UIObjectFactory::SetLoaderExtension(nullptr);
        UIConfig::Reset();
        engine::Time::Reset();
        engine::Screen::SetResolution(720, 1280);
    }

    // One engine frame of the update phase.
    static void Step(float dt) {
        engine::Time::BeginFrame(dt);
        engine::FrameHooks::Run(engine::FramePhase::Update);
    }

    // The callback captures this fixture and must not be called after the test ends.
    UIPackage::LoadResource Recorder() {
        return [this](const std::string& name, const std::string& ext, AssetKind kind, PackageItem& item) {
            requests.push_back({name, ext, kind, Ref<PackageItem>(&item)});
        };
    }

    Ref<UIPackage> AddPatchWindow() {
        return UIPackage::AddPackage(ReadFixture("PatchWindow.uipkg"), "PatchWindow", Recorder());
    }

    Ref<Component> CreateMain() {
        AddPatchWindow();
        auto main = RefCast<Component>(UIPackage::CreateObject("PatchWindow", "Main"));
        EXPECT_TRUE(main);
        return main;
    }

    std::vector<Request> requests;
};

}  // namespace vorn::ui::testing
