/*
 * A throwaway application is set up around the start-up sequence: PrepareApp clears process-wide
 * state, copies the demo application, writes the test's settings and, unless packAtStart is off,
 * packs the content into it. Tests then load the start scene, step frames until the hand-over and
 * look at the patch window or message box through the helpers at the end. TearDown closes the
 * packages and singletons and clears the same state again.
 */
#include "tests/boot/BootTestSupport.h"

#include <fstream>

#include "boot/AssetServices.h"
#include "boot/CodeLoader.h"
#include "kernel/Root.h"
#include "kernel/TimeInfo.h"
#include "kernel/World.h"
#include "platform/analytics/Analytics.h"
#include "platform/assets/AssetSystem.h"
#include "platform/assets/Hashing.h"
#include "platform/engine/SceneManager.h"
#include "platform/http/Request.h"
#include "platform/l10n/Localization.h"
#include "platform/ui/Loader.h"
#include "platform/ui/Root.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "tests/common/UiToolkitReset.h"
#include "tools/vorn-pack/PackBuilder.h"
#include "windows/PUIComponent.h"
#include "windows/PUITextureLoader.h"

namespace VornBootTests {

namespace fs = std::filesystem;

namespace {

// What Engine::Reset's hooks leave: the localisation, analytics and UI toolkit state.
void ResetProcessState() {
    vorn::l10n::LocalizationManager::Reset();
    vorn::analytics::Analytics::Reset();
    vorn::test::ResetUiToolkit();
}

}  // namespace

void BootFixture::PrepareApp() {
    ResetProcessState();
    fs::copy(fs::path(VORN_SOURCE_DIR) / "content" / "app", appDir, fs::copy_options::recursive);
    // Written after the copy, so it replaces the demo's own setting. playMode goes in without
    // escaping and must be plain text such as Offline.
    const std::string setting =
        std::string(R"({"type": "VornGame.Loader.GlobalSetting", "fields": {"playMode": ")") + settings.playMode +
        R"(", "useBuildinAssets": )" + (settings.useBuildinAssets ? "true" : "false") +
        R"(, "useLocalCdn": true, "cdnUrl": "", "isEnglish": )" + (settings.isEnglish ? "true" : "false") + "}}";
    WriteAppFile("Resources/GlobalSetting.asset.json", setting);
    if (packAtStart) PackBuiltin();
}

void BootFixture::PackBuiltin() {
    // The offline rules: every bundle, the code bundles among them, ships in the application.
    const fs::path content = appDir.parent_path() / "content";
    const fs::path source = fs::path(VORN_SOURCE_DIR) / "content";
    // A second call has to start from an empty folder, because fs::copy without an overwrite
    // option fails on files that exist.
    fs::remove_all(content);
    fs::create_directories(content);
    for (const char* folder : {"Settings", "Strings", "UI"})
        fs::copy(source / folder, content / folder, fs::copy_options::recursive);
    // The offline package.json takes the place of the usual one.
    fs::copy_file(source / "offline" / "package.json", content / "package.json");
    vorn::pack::BuildOptions options;
    options.contentDir = content;
    options.version = "1";
    // A new pair for each packing; the private half is not kept.
    options.privateKey = vorn::assets::GenerateEd25519KeyPair().privateKey;
    options.builtinAppDir = appDir;
    const fs::path code = VORN_CODE_DIR;
    // Keys are paths relative to the code folder with forward slashes, so they begin with
    // "Codes/".
    for (const auto& entry : fs::recursive_directory_iterator(code / "Codes"))
        if (entry.is_regular_file())
            options.extraFiles[fs::relative(entry.path(), code).generic_string()] = entry.path();
    vorn::pack::BuildPackage(options);
}

void BootFixture::TearDown() {
    vorn::assets::AssetSystem::DestroyAll();
    VornGame::World::Close();
    ResetProcessState();
    VornGame::TimeInfo::SetClock(nullptr);
    vorn::http::Client::Shutdown();
    // The base class goes last, after what the test built on the engine is closed.
    EngineFixture::TearDown();
}

void BootFixture::LoadStartScene() { vorn::engine::SceneManager::LoadScene("Start"); }

bool BootFixture::StepUntilHandedOver(int maxFrames) {
    return StepUntil([] { return VornGame::Loader::Boot::HandedOver(); }, maxFrames);
}

vorn::Ref<vorn::ui::Component> BootFixture::WindowView() {
    auto* root = VornGame::Root::Instance();
    if (root == nullptr) return {};
    auto windows = root->Scene()->GetComponent<VornGame::Loader::PUIComponent>();
    if (!windows) return {};
    // find, unlike operator[], adds no entry when the window is not open. An empty Ref also stands
    // for a missing Root or component.
    auto it = windows->UIs.find("PatchWindow");
    return it == windows->UIs.end() ? vorn::Ref<vorn::ui::Component>() : it->second->View();
}

// Hidden boxes are passed over, and null means that none is showing. The caller gets a borrowed
// pointer and should not keep it across frames.
VornGame::Loader::PUIPatchMessageBox* BootFixture::ShownBox() {
    for (const auto& child : vorn::ui::Root::Inst()->Children())
        if (auto* box = dynamic_cast<VornGame::Loader::PUIPatchMessageBox*>(child.Get()))
            if (box->IsShowing()) return box;
    return nullptr;
}

// An empty string can mean no box, no pane, no "content" field or a field without text.
std::string BootFixture::BoxText() {
    auto* box = ShownBox();
    if (box == nullptr || !box->ContentPane()) return {};
    auto content = box->ContentPane()->GetChild<vorn::ui::TextField>("content");
    return content ? content->Text() : std::string();
}

void BootFixture::PressOk() {
    auto* box = ShownBox();
    // ASSERT_NE returns from this helper only: the failure is recorded, but the calling test goes
    // on.
    ASSERT_NE(box, nullptr) << "no message box is shown";
    box->ContentPane()->GetChild<vorn::ui::Button>("button_ok")->Click();
}

std::string BootFixture::ChildText(const char* name) {
    auto view = WindowView();
    if (!view) return {};
    auto child = view->GetChild(name);
    return child ? child->Text() : std::string();
}

}  // namespace VornBootTests
