/*
 * Gives each test a 720 x 1280 screen, makers for canvases, rectangles and images, and pointer
 * helpers that feed input and then run a frame. A test makes a canvas first and hangs rectangles
 * under its transform. The pointer helpers share the state kept by Input: a press stays held
 * through later moves until PointerUp clears it.
 */
#pragma once
// Builds retained-UI trees in code for the ugui suites.

#include <string>

#include <glm/glm.hpp>

#include "platform/engine/Application.h"
#include "platform/engine/Input.h"
#include "platform/ugui/Canvas.h"
#include "platform/ugui/Graphic.h"
#include "platform/ugui/Selectable.h"
#include "platform/ugui/UIEventSystem.h"
#include "tests/common/EngineFixture.h"

namespace UguiTests {

using vorn::Ref;
using vorn::engine::RectTransform;
using vorn::engine::SceneObject;

class UiTest : public vorn::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        vorn::engine::Screen::SetResolution(720, 1280);
    }

    // A root canvas with a graphic raycaster.
    static Ref<vorn::ugui::Canvas> MakeCanvas(const std::string& name, int sortingOrder = 0) {
        auto obj = vorn::MakeRef<SceneObject>(name, true);
        auto canvas = obj->AddComponent<vorn::ugui::Canvas>();
        canvas->sortingOrder = sortingOrder;
        obj->AddComponent<vorn::ugui::GraphicRaycaster>();
        return canvas;
    }

    // A rectangle under `parent`: anchors, size delta and anchored position.
    static Ref<RectTransform> MakeRect(const std::string& name, vorn::engine::Transform& parent, glm::vec2 anchorMin,
                                       glm::vec2 anchorMax, glm::vec2 sizeDelta, glm::vec2 position = glm::vec2(0)) {
        auto obj = vorn::MakeRef<SceneObject>(name, true);
        auto rt = vorn::RefCast<RectTransform>(obj->GetTransform());
        // Anchors are fractions of the parent's rectangle, and the size delta is added to the span
        // between them. Anchors of 0.5 and 0.5 with a delta of 400 give a width of 400; 0 and 1
        // with a delta of 0 fill the parent.
        rt->SetParent(&parent, false);
        rt->SetAnchorMin(anchorMin);
        rt->SetAnchorMax(anchorMax);
        rt->SetSizeDelta(sizeDelta);
        rt->SetAnchoredPosition(position);
        return rt;
    }
    static Ref<RectTransform> Stretch(const std::string& name, vorn::engine::Transform& parent) {
        return MakeRect(name, parent, glm::vec2(0), glm::vec2(1), glm::vec2(0));
    }
    static Ref<vorn::ugui::Image> AddImage(RectTransform& rt) {
        return rt.GetSceneObject()->AddComponent<vorn::ugui::Image>();
    }

    // Pointer input, one frame per call.
    void PointerDown(glm::vec2 p) {
        vorn::engine::Input::SetPointerPosition(p);
        vorn::engine::Input::SetPointerHeld(true);
        Step();
    }
    void PointerMove(glm::vec2 p) {
        vorn::engine::Input::SetPointerPosition(p);
        Step();
    }
    void PointerUp(glm::vec2 p) {
        vorn::engine::Input::SetPointerPosition(p);
        vorn::engine::Input::SetPointerHeld(false);
        Step();
    }
    // Press and release fall in separate frames, so one click advances the engine by two steps.
    void Click(glm::vec2 p) {
        PointerDown(p);
        PointerUp(p);
    }
};

}  // namespace UguiTests
