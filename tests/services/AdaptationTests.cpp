// Screen adaptation: the manager's size check and resize event, camera and canvas adapters, the safe area and
// sprite fitting, over a table of screens.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/assets/AssetObjects.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/media/SpriteRenderer.h"
#include "platform/ugui/Canvas.h"
#include "services/AdaptationBase.h"
#include "services/AdaptationManager.h"
#include "services/SafeArea.h"
#include "services/SpriteAdapter.h"
#include "tests/common/EngineFixture.h"

namespace {

using namespace vorn::engine;
using vorn::MakeRef;
using vorn::Ref;
using vorn::media::SpriteRenderer;
using namespace VornGame::Core;

// Sets a screen size, runs engine frames and checks what the manager and the adapters made of it.
// The helpers build one adapter object apiece and hand back the component whose values the adapter
// changes, so a test reads results straight from the camera, scaler or rectangle. Sizes reach the
// adapters through the manager: a changed size is noticed on the next frame, the resize event is
// raised, and the handlers refit. A test therefore sets the size, makes its objects and then
// steps. The sprite test stands apart, as its fit is done when the object wakes.
class AdaptationTest : public vorn::test::EngineFixture {
protected:
    // The manager, made by the first access, counting its raises.
    AdaptationManager& Manager() {
        AdaptationManager& m = *AdaptationManager::Instance();
        // Adds the counting handler only once, so a test may call this again without one raise
        // being counted twice.
        if (!counting) {
            m.onScreenResize.Add([this] { ++raises; });
            counting = true;
        }
        return m;
    }
    // Only the adapter is added here, so adding it has to bring the Camera that is returned.
    static Ref<Camera> CameraAdapter() {
        auto obj = MakeRef<SceneObject>("DialogCamera");
        obj->AddComponent<AdaptationCamera2D>();
        return obj->GetComponent<Camera>();
    }
    static Ref<vorn::ugui::CanvasScaler> CanvasAdapter() {
        auto obj = MakeRef<SceneObject>("Canvas", true);
        obj->AddComponent<vorn::ugui::Canvas>();
        obj->AddComponent<AdaptationCanvas>();
        return obj->GetComponent<vorn::ugui::CanvasScaler>();
    }
    // The transform is fetched after SafeArea is added. The tests read anchors from it, so the
    // cast must yield a RectTransform.
    static Ref<RectTransform> SafePanel() {
        auto obj = MakeRef<SceneObject>("Safe");
        obj->AddComponent<SafeArea>();
        return vorn::RefCast<RectTransform>(obj->GetTransform());
    }

    // Counts from the first Manager() call; a raise before that call is missed.
    int raises = 0;
    bool counting = false;
};

// One screen and the values expected after its first refresh. The name becomes part of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct ScreenCase {
    const char* name;
    int w, h;
    vorn::engine::Rect safe;  // all zero: the whole screen
    bool wide;
    // Half the view height. 6.4 fits the 720x1280 design, ratio 0.5625. A narrower screen needs
    // more height to keep the design width: 1080x2340 is 0.4615, giving 6.4 * 0.5625 / 0.4615 =
    // 7.8. Wide screens use height over width instead: 768 / 1024 = 0.75 gives 6.4 * 0.75 / 0.5625
    // = 8.5333.
    float orthographicSize;
    // 1 for an upright or square screen wider than the design (1536 / 2048 = 0.75 against 0.5625),
    // otherwise 0. Wide screens expect 0 here because no earlier refresh has set another value.
    float match;
    // The safe rectangle's corners divided by the screen size. For x 96 and width 1728 on 1920
    // pixels: 96 / 1920 = 0.05 and (96 + 1728) / 1920 = 0.95.
    glm::vec2 anchorMin, anchorMax;
};

class AdaptationScreenTest : public AdaptationTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(AdaptationScreenTest, FitsCameraCanvasAndSafeArea) {
    const ScreenCase& c = GetParam();
    Screen::SetResolution(c.w, c.h);
    if (c.safe.width > 0) Screen::SetSafeArea(c.safe);
    auto camera = CameraAdapter();
    auto scaler = CanvasAdapter();
    auto safe = SafePanel();
    // Must come before the first Step, or the raise of the first frame would not be counted.
    AdaptationManager& m = Manager();
    // The second frame has the same size, so the raise count below also shows that it is not
    // refreshed again.
    Step(2);

    EXPECT_EQ(m.wideMode, c.wide);
    EXPECT_NEAR(camera->orthographicSize, c.orthographicSize, 1e-4);
    EXPECT_EQ(scaler->uiScaleMode, vorn::ugui::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler->referenceResolution, glm::vec2(720, 1280));
    EXPECT_EQ(scaler->matchWidthOrHeight, c.match);
    EXPECT_NEAR(safe->AnchorMin().x, c.anchorMin.x, 1e-6);
    EXPECT_NEAR(safe->AnchorMin().y, c.anchorMin.y, 1e-6);
    EXPECT_NEAR(safe->AnchorMax().x, c.anchorMax.x, 1e-6);
    EXPECT_NEAR(safe->AnchorMax().y, c.anchorMax.y, 1e-6);
    EXPECT_EQ(raises, c.w > 0 ? 1 : 0) << "the first frame refreshes once";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, AdaptationScreenTest,
    ::testing::Values(ScreenCase{"Design720x1280", 720, 1280, {}, false, 6.4f, 0, {0, 0}, {1, 1}},
                      ScreenCase{"Tall1080x2340WithCutOut",
                                 1080,
                                 2340,
                                 {0, 60, 1080, 2200},
                                 false,
                                 7.8f,
                                 0,
                                 {0, 60.0f / 2340},
                                 {1, 2260.0f / 2340}},
                      ScreenCase{"Tablet1536x2048", 1536, 2048, {}, false, 6.4f, 1, {0, 0}, {1, 1}},
                      ScreenCase{
                          "Landscape1920x1080", 1920, 1080, {96, 0, 1728, 1080}, true, 6.4f, 0, {0.05f, 0}, {0.95f, 1}},
                      ScreenCase{"Landscape1024x768", 1024, 768, {}, true, 8.5333333f, 0, {0, 0}, {1, 1}},
                      ScreenCase{"Square1000x1000", 1000, 1000, {}, false, 6.4f, 1, {0, 0}, {1, 1}},
                      // No width: nothing is fitted (the camera keeps its own size, the scaler its set-up
                      // match, the rectangle its anchors) and nothing becomes inf or NaN.
                      ScreenCase{"NoWidth", 0, 1280, {}, false, 5.0f, 0, {0.5f, 0.5f}, {0.5f, 0.5f}}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

TEST_F(AdaptationTest, ARotationRaisesTheResizeEventOnceOnTheNextFrame) {
    Screen::SetResolution(1536, 2048);
    auto camera = CameraAdapter();
    auto scaler = CanvasAdapter();
    AdaptationManager& m = Manager();
    Step(30);
    EXPECT_EQ(raises, 1) << "a size that stays the same raises nothing";
    EXPECT_EQ(scaler->matchWidthOrHeight, 1);

    // Swapping the sides turns wide mode on; the new size is only picked up when a frame runs.
    Screen::SetResolution(2048, 1536);
    EXPECT_EQ(raises, 1) << "not before the next frame";
    Step();
    EXPECT_EQ(raises, 1 + 1);
    EXPECT_TRUE(m.wideMode);
    EXPECT_EQ(m.screenSize, glm::vec2(2048, 1536));
    // 1536 / 2048 = 0.75, so the size grows to about 8.533.
    EXPECT_NEAR(camera->orthographicSize, 6.4f * (0.75f / 0.5625f), 1e-4);
    EXPECT_EQ(scaler->matchWidthOrHeight, 1) << "wide mode keeps the last match";
    Step(10);
    EXPECT_EQ(raises, 2);

    // A screen without width skips the refresh; the next real size refreshes again.
    Screen::SetResolution(0, 1536);
    Step();
    EXPECT_EQ(raises, 2);
    EXPECT_TRUE(m.wideMode);
    Screen::SetResolution(720, 1280);
    Step();
    EXPECT_EQ(raises, 3);
    EXPECT_FALSE(m.wideMode);
    EXPECT_NEAR(camera->orthographicSize, 6.4f, 1e-4);
    // The match kept through wide mode is worked out again once the screen is upright: 720x1280
    // has exactly the design ratio, so 1 goes back to 0.
    EXPECT_EQ(scaler->matchWidthOrHeight, 0);
}

TEST_F(AdaptationTest, OnStartRefreshesOnceAndLaterSizesAreIgnored) {
    Screen::SetResolution(720, 1280);
    AdaptationManager& m = Manager();
    // Set after the manager exists but before its first frame, which is early enough because the
    // first refresh happens in Step.
    m.resizeType = ResizeType::OnStart;
    Step(5);
    EXPECT_EQ(raises, 1);
    Screen::SetResolution(1280, 720);
    Step(5);
    EXPECT_EQ(raises, 1);
    // 1280x720 would have turned wide mode on, so false shows that the new size was not taken up.
    EXPECT_FALSE(m.wideMode);
}

TEST_F(AdaptationTest, AdaptersComeAndGoSafely) {
    Screen::SetResolution(720, 1280);
    AdaptationManager& m = Manager();
    auto first = CameraAdapter();
    Ref<Camera> second;
    // An earlier handler of the same raise destroys the second adapter: it must not run.
    m.onScreenResize.Add([&] {
        // Runs again on the later raise for 1080x2340, when the reference already tests false. It
        // sits between the first and second adapters' handlers, so the second is destroyed before
        // its turn comes.
        if (second) Object::DestroyImmediate(second->GetSceneObject());
    });
    second = CameraAdapter();
    auto third = CameraAdapter();
    // 1 is a size no refresh here produces, so a camera that was fitted can be told from one that
    // was not.
    first->orthographicSize = second->orthographicSize = third->orthographicSize = 1;
    Step();  // the first refresh
    EXPECT_FALSE(second);
    // A reference to a destroyed object tests false but still keeps its memory, so the field can
    // be read.
    EXPECT_EQ(second->orthographicSize, 1) << "the destroyed adapter did not fit its camera";
    EXPECT_NEAR(first->orthographicSize, 6.4f, 1e-4);
    EXPECT_NEAR(third->orthographicSize, 6.4f, 1e-4);
    Screen::SetResolution(1080, 2340);
    Step();
    EXPECT_NEAR(first->orthographicSize, 7.8f, 1e-4);
    EXPECT_NEAR(third->orthographicSize, 7.8f, 1e-4);
    EXPECT_FALSE(Logged(LogType::Exception, ""));

    // The manager goes: adapters destroyed later still let go of it, and adapters made later skip it.
    Object::DestroyImmediate(m.GetSceneObject());
    Object::DestroyImmediate(first->GetSceneObject());
    auto late = CameraAdapter();
    Step();
    EXPECT_EQ(late->orthographicSize, 5.0f);
    EXPECT_FALSE(Logged(LogType::Exception, ""));
    EXPECT_FALSE(Logged(LogType::Error, ""));
}

TEST_F(AdaptationTest, APlacedManagerHasItsRatiosAndADesignWithoutHeightAdaptsNothing) {
    Screen::SetResolution(720, 1280);
    auto obj = MakeRef<SceneObject>("Adaptation");
    // Inactive while it is set up, so that defaultHeight is already 0 when the manager wakes and
    // computes its ratios.
    obj->SetActive(false);
    auto m = obj->AddComponent<AdaptationManager>();  // placed, as in a scene: wakes with the stored sizes
    m->defaultHeight = 0;
    obj->SetActive(true);
    EXPECT_EQ(AdaptationManager::Instance().Get(), m.Get());
    EXPECT_EQ(m->defaultRatio, 0) << "no design ratio";
    EXPECT_NEAR(m->actualRatio, 0.5625f, 1e-6) << "computed when it wakes, not only when Instance makes it";

    auto camera = CameraAdapter();
    auto scaler = CanvasAdapter();
    Step(3);
    EXPECT_EQ(camera->orthographicSize, 5.0f);
    EXPECT_EQ(scaler->matchWidthOrHeight, 0);
    EXPECT_TRUE(std::isfinite(scaler->GetComponent<vorn::ugui::Canvas>()->ScaleFactor()));
}

TEST_F(AdaptationTest, SpriteAdapterFitsSpritesToTheViewAndKeepsTheirScale) {
    Screen::SetResolution(720, 1280);
    auto texture = MakeRef<vorn::assets::Texture>("bg", 1000, 1000, vorn::assets::Bytes{});
    auto sprite = MakeRef<vorn::assets::Sprite>("bg", texture, vorn::assets::SpriteRectF{0, 0, 1000, 1000});
    const struct {
        SpriteAdapter::EFillModel model;
        float width, height;  // of the fitted sprite in world units
    } cases[] = {
        // The view is 7.2 x 12.8 (ratio 0.5625) and the texture square.
        {SpriteAdapter::EFillModel::Full, 12.8f, 12.8f},
        {SpriteAdapter::EFillModel::ShowAll, 7.2f, 7.2f},
        {SpriteAdapter::EFillModel::WithHeight, 12.8f, 12.8f},
        {SpriteAdapter::EFillModel::WithWidth, 7.2f, 7.2f},
    };
    auto camObj = MakeRef<SceneObject>("View");
    camObj->SetActive(false);
    auto cam = camObj->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 6.4f;
    auto adapter = camObj->AddComponent<SpriteAdapter>();
    std::vector<Ref<SpriteRenderer>> renderers;
    for (const auto& c : cases) {
        auto r = MakeRef<SceneObject>(vorn::rt::EnumName(c.model))->AddComponent<SpriteRenderer>();
        r->sprite = sprite;
        // A starting scale other than 1 shows that the fitted size does not depend on the scale
        // the sprite had before.
        r->GetTransform()->SetLocalScale({3, 3, 3});
        SpriteAdapter::SpriteInfo info;
        info.Value = r;
        info.Model = c.model;
        adapter->Members.push_back(info);
        renderers.push_back(r);
    }
    // Skipped, keeping their scale instead of taking inf or NaN: no renderer, no sprite, a texture without
    // height, a sprite without size (zero bounds).
    adapter->Members.push_back(SpriteAdapter::SpriteInfo{});
    auto flat = MakeRef<vorn::assets::Texture>("flat", 1000, 0, vorn::assets::Bytes{});
    const Ref<vorn::assets::Sprite> odd[] = {
        nullptr, MakeRef<vorn::assets::Sprite>("flat", flat, vorn::assets::SpriteRectF{0, 0, 1000, 0}),
        MakeRef<vorn::assets::Sprite>("dot", texture, vorn::assets::SpriteRectF{0, 0, 0, 0})};
    std::vector<Ref<SpriteRenderer>> skipped;
    for (const auto& s : odd) {
        auto r = MakeRef<SceneObject>("Skipped")->AddComponent<SpriteRenderer>();
        r->sprite = s;
        SpriteAdapter::SpriteInfo info;
        info.Value = r;
        info.Model = SpriteAdapter::EFillModel::Full;
        adapter->Members.push_back(info);
        skipped.push_back(r);
    }
    camObj->SetActive(true);  // wakes: fitted at once

    // The first pass checks before any Step, so it sees the fit made on waking; the next two
    // follow one and two frames and would show a size that drifts.
    for (int frame = 0; frame < 3; ++frame) {
        for (std::size_t i = 0; i < renderers.size(); ++i) {
            SCOPED_TRACE(vorn::rt::EnumName(cases[i].model));
            const glm::vec3 size = renderers[i]->WorldBounds().Size();
            EXPECT_NEAR(size.x, cases[i].width, 1e-3);
            EXPECT_NEAR(size.y, cases[i].height, 1e-3);
        }
        Step();
    }
    // These renderers were never given a scale, so they must still have 1. NaN would fail too,
    // since it equals nothing.
    for (const auto& r : skipped) EXPECT_EQ(r->GetTransform()->LocalScale(), glm::vec3(1));
}

}  // namespace
