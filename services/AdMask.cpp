/*
 * Builds and toggles an overlay made of a canvas, a panel under it and a text under the panel.
 * Both ways of showing go through Open, which makes sure the parts exist, sets the group's alpha
 * and activates the canvas object. Hide deactivates that object, so the next Open can reuse it.
 */
#include "services/AdMask.h"

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Time.h"
#include "platform/ugui/UIEventSystem.h"

template class VornGame::Core::SceneSingleton<VornGame::Core::AdMask>;

namespace VornGame::Core {

VORN_TYPE(AdMask);

namespace {

using vorn::MakeRef;
using vorn::engine::Application;
using vorn::engine::SceneObject;
using vorn::engine::SystemLanguage;

// The flag is static and outlives the AdMask object, so a reset has to clear it explicitly.
const vorn::engine::ResetHook resetMasking([] { AdMask::isMasking = false; });

bool IsChinese(SystemLanguage language) {
    return language == SystemLanguage::Chinese || language == SystemLanguage::ChineseSimplified ||
           language == SystemLanguage::ChineseTraditional;
}

// A rectangle covering its parent's.
void Fill(vorn::engine::RectTransform& rect) {
    // Anchors on the parent's corners with a zero size delta make the size the parent's plus
    // nothing: under a 1080 x 1920 parent the rectangle is 1080 x 1920, and it follows when the
    // parent changes.
    rect.SetAnchorMin({0.0f, 0.0f});
    rect.SetAnchorMax({1.0f, 1.0f});
    rect.SetPivot({0.5f, 0.5f});
    rect.SetSizeDelta({0.0f, 0.0f});
    rect.SetLocalPosition({0.0f, 0.0f, 0.0f});
    rect.SetLocalScale({1.0f, 1.0f, 1.0f});
}

}  // namespace

void AdMask::EnsureMask() {
    if (_maskCanvas && _canvasGroup && _image && _tip) return;
    // Build overwrites _maskCanvas, so a leftover canvas not destroyed here would stay behind as a
    // second child.
    if (_maskCanvas) DestroyImmediate(_maskCanvas->GetSceneObject());
    Build();
}

void AdMask::Build() {
    auto canvasObject = MakeRef<SceneObject>("Canvas", true);
    _maskCanvas = canvasObject->AddComponent<vorn::ugui::Canvas>();
    canvasObject->AddComponent<vorn::ugui::CanvasScaler>();
    canvasObject->AddComponent<vorn::ugui::GraphicRaycaster>();
    canvasObject->GetTransform()->SetParent(GetSceneObject()->GetTransform(), false);
    _maskCanvas->renderMode = vorn::ugui::RenderMode::ScreenSpaceOverlay;
    _maskCanvas->sortingOrder = 32765;

    auto mask = MakeRef<SceneObject>("Mask", true);
    auto maskRect = vorn::RefCast<vorn::engine::RectTransform>(mask->GetTransform());
    maskRect->SetParent(canvasObject->GetTransform(), false);
    Fill(*maskRect);
    _image = mask->AddComponent<vorn::ugui::Image>();
    _image->color = vorn::engine::Color{0.0f, 0.0f, 0.0f, 0.78f};
    _image->raycastTarget = true;
    // The group sits on the panel, the text's parent, so one alpha covers both: 1 leaves the panel
    // at 0.78, 0 brings it to 0.
    _canvasGroup = mask->AddComponent<vorn::ugui::CanvasGroup>();
    _canvasGroup->alpha = 1;

    auto tip = MakeRef<SceneObject>("Tip", true);
    tip->GetTransform()->SetParent(mask->GetTransform(), false);
    tip->GetTransform()->SetLocalPosition({0.0f, 0.0f, 0.0f});
    _tip = tip->AddComponent<vorn::ugui::Text>();
    _tip->font = "Arial.ttf";
    _tip->fontSize = 45;
    _tip->alignment = vorn::ugui::TextAnchor::MiddleCenter;
    _tip->horizontalOverflow = vorn::ugui::HorizontalWrapMode::Overflow;
    _tip->verticalOverflow = vorn::ugui::VerticalWrapMode::Overflow;
    _tip->color = vorn::engine::Color::White();
    _tip->text = IsChinese(Application::GetSystemLanguage()) ? kChineseText : kEnglishText;
}

void AdMask::Open(float alpha) {
    EnsureMask();
    _canvasGroup->alpha = alpha;
    _maskCanvas->GetSceneObject()->SetActive(true);
}

void AdMask::Show() {
    Open(1);
    // With a time scale of 1.5, the first Show saves 1.5 and sets 0; a second one saving again
    // would record 0, and Hide would leave the game frozen.
    if (!_showPending) {
        _timeScale = vorn::engine::Time::TimeScale();
        _showPending = true;
    }
    vorn::engine::Time::SetTimeScale(0);
    isMasking = true;
}

void AdMask::ShowEmpty() {
    Open(0);
    isMasking = true;
}

void AdMask::Hide() {
    isMasking = false;
    if (_showPending) {
        vorn::engine::Time::SetTimeScale(_timeScale);
        _showPending = false;
    }
    if (_maskCanvas) _maskCanvas->GetSceneObject()->SetActive(false);
}

}  // namespace VornGame::Core
