/*
 * Builds the camera and canvas for dialogs and looks after a pool of dialogs by key. OnAwake has
 * to run first, since CanvasTransform and the point conversion throw without the objects it
 * creates. Pooled and LiveDialogs erase entries whose dialog was destroyed as they meet them.
 * Closing and hiding walk the copy returned by LiveDialogs, so game code that runs meanwhile may
 * change the pool.
 */
#include "services/PopupManager.h"

#include "platform/engine/SceneObject.h"
#include "platform/rt/Exception.h"
#include "platform/ugui/RectGeometry.h"
#include "platform/ugui/UIEventSystem.h"
#include "services/AdaptationBase.h"

template class VornGame::Core::SceneSingleton<VornGame::Core::PopupManager>;

namespace VornGame::Core {

VORN_TYPE(PopupManager);

namespace {

using vorn::MakeRef;
using vorn::Ref;
using vorn::engine::SceneObject;

constexpr int kDialogLayer = 10;

}  // namespace

void PopupManager::OnAwake() {
    vorn::engine::Transform* own = GetSceneObject()->GetTransform().Get();

    auto cameraObject = MakeRef<SceneObject>("Camera");
    cameraObject->GetTransform()->SetParent(own, false);
    uiCamera = cameraObject->AddComponent<vorn::engine::Camera>();
    // Clears depth only, so what cameras of lower depth have drawn stays visible behind the
    // dialogs.
    uiCamera->clearFlags = vorn::engine::CameraClearFlags::Depth;
    uiCamera->orthographic = true;
    uiCamera->depth = 10;
    uiCamera->farClipPlane = 10;
    uiCamera->orthographicSize = 6.4f;
    uiCamera->cullingMask = cullingLayer;
    cameraObject->AddComponent<AdaptationCamera2D>();

    auto canvasObject = MakeRef<SceneObject>("Canvas", true);
    canvasObject->GetTransform()->SetParent(own, false);
    canvasObject->SetLayer(kDialogLayer);
    dialogCanvas = canvasObject->AddComponent<vorn::ugui::Canvas>();
    dialogCanvas->renderMode = vorn::ugui::RenderMode::ScreenSpaceCamera;
    dialogCanvas->worldCamera = uiCamera;
    // Has to stay below the camera's farClipPlane of 10, or the canvas is clipped away.
    dialogCanvas->planeDistance = 5;
    dialogCanvas->sortingOrder = 6;
    auto scaler = canvasObject->AddComponent<vorn::ugui::CanvasScaler>();
    scaler->uiScaleMode = vorn::ugui::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {720.0f, 1280.0f};
    // Expand uses the smaller of the two ratios so that the whole reference area fits: a 1440x1920
    // screen gives min(2, 1.5) = 1.5 and a canvas of 960x1280.
    scaler->screenMatchMode = vorn::ugui::ScreenMatchMode::Expand;
    canvasObject->AddComponent<vorn::ugui::GraphicRaycaster>();
}

vorn::engine::Transform* PopupManager::CanvasTransform() const {
    if (!dialogCanvas) throw vorn::NullReferenceException("the dialog canvas of the PopupManager was destroyed");
    return dialogCanvas->GetSceneObject()->GetTransform().Get();
}

Ref<PopupBase> PopupManager::Pooled(const std::string& key) {
    auto it = _dialogPool.find(key);
    if (it == _dialogPool.end()) return {};
    Ref<PopupBase> dialog = it->second;
    if (dialog) return dialog;  // a destroyed component (or object) is none
    // After this, a key whose dialog died looks the same as one never pooled.
    _dialogPool.erase(it);
    return {};
}

Ref<PopupBase> PopupManager::Activate(Ref<PopupBase> dialog) {
    Ref<SceneObject> object = dialog->GetSceneObject();
    object->SetActive(true);
    // A dialog that was already active gets no OnEnable from SetActive(true), so it is brought to
    // the front here. The check is needed because code run by the activation may destroy the
    // object.
    if (object->IsAlive()) object->GetTransform()->SetAsLastSibling();
    return dialog;
}

std::vector<Ref<PopupBase>> PopupManager::LiveDialogs() {
    std::vector<Ref<PopupBase>> out;
    out.reserve(_dialogPool.size());
    for (auto it = _dialogPool.begin(); it != _dialogPool.end();) {
        if (it->second) {
            out.push_back(it->second);
            ++it;
        } else {
            it = _dialogPool.erase(it);
        }
    }
    return out;
}

std::vector<Ref<PopupBase>> PopupManager::Dialogs() const {
    std::vector<Ref<PopupBase>> out;
    // Dead entries are not filtered out here, so callers may receive none among the results.
    for (const auto& [key, dialog] : _dialogPool) out.push_back(dialog);
    return out;
}

void PopupManager::CloseDialog(const std::string& dialogName) {
    // A close may run game code that shows or hides dialogs: walk what was pooled at the call.
    for (auto& dialog : LiveDialogs()) {
        // An earlier Close in this walk may have destroyed this dialog.
        if (!dialog) continue;
        Ref<SceneObject> object = dialog->GetSceneObject();
        // Matches the object's name, not the pool key, and goes on after a match, so all active
        // dialogs of that name close.
        if (object->ActiveInHierarchy() && object->Name() == dialogName) dialog->Close();
    }
}

void PopupManager::HideAllDialog() {
    // Deactivates directly without Close, so PopupBase plays no closing animation and does not
    // call OnClose.
    for (auto& dialog : LiveDialogs())
        if (dialog) dialog->GetSceneObject()->SetActive(false);
}

bool PopupManager::IsShowing() {
    for (auto& dialog : LiveDialogs())
        if (dialog->GetSceneObject()->ActiveInHierarchy()) return true;
    return false;
}

void PopupManager::WorldPointToWorldPointInRectangle(const glm::vec3& worldPoint, const vorn::engine::RectTransform& rt,
                                                     glm::vec3& worldPointInRt) const {
    if (!uiCamera) throw vorn::NullReferenceException("the dialog camera of the PopupManager was destroyed");
    // Projects the point to the screen with the dialog camera, then casts it back onto the plane
    // of rt; a miss yields the zero vector.
    const glm::vec3 screen = uiCamera->WorldToScreenPoint(worldPoint);
    glm::vec3 hit{0.0f};
    if (!vorn::ugui::RectGeometry::ScreenPointToWorldPointInRectangle(rt, glm::vec2(screen), uiCamera.Get(), hit))
        hit = glm::vec3(0.0f);
    worldPointInRt = hit;
}

}  // namespace VornGame::Core
