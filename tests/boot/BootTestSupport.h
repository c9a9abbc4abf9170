#pragma once
// The application as the player starts it: the start-up scene with Boot and
// ApplicationQuit, GlobalSetting as given, and the demo content (all bundles
// built in, with the built hot-update module) packed into the application
// folder, now or later.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "boot/Boot.h"
#include "boot/PUIPatchMessageBox.h"
#include "tests/common/EngineFixture.h"
#include "windows/PUI.h"

namespace VornGame::Loader {
// Test access to the start-up state that lives for the process.
}  // namespace VornGame::Loader

namespace VornBootTests {

struct BootSettings {
    const char* playMode = "Offline";
    bool useBuildinAssets = true;
    bool isEnglish = true;
};

class BootFixture : public vorn::test::EngineFixture {
public:
    void PrepareApp() override;
    void TearDown() override;

    // Packs content version 1 into the application folder.
    void PackBuiltin();
    // Loads the start-up scene; Boot starts in the next frame.
    void LoadStartScene();
    bool StepUntilHandedOver(int maxFrames = 600);

    // The open patch window's view (none when closed).
    static vorn::Ref<vorn::ui::Component> WindowView();
    static VornGame::Loader::PUIPatchMessageBox* ShownBox();
    // The shown box's text once its show animation ended ("" before).
    static std::string BoxText();
    static void PressOk();
    static std::string ChildText(const char* name);

    BootSettings settings;
    bool packAtStart = true;
};

}  // namespace VornBootTests
