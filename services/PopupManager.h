#pragma once
// Dialogs by type: Show<T>() finds or makes the dialog whose component is T, under a dialog canvas drawn by a
// dialog camera that the manager builds when it wakes. Every dialog made is kept for reuse, keyed by the short
// name of its component type; one destroyed by game code is dropped and made again by the next Show.
//
// The camera draws engine layer 10 only (dialog templates are put there), orthographic size 6.4 kept fitted to the
// screen by an AdaptationCamera2D; the canvas renders through it at plane distance 5, sorting order 6, scaled with
// the screen against 720 x 1280 (Expand).

#include <optional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>
#include <glm/glm.hpp>

#include "platform/engine/Camera.h"
#include "platform/engine/Transform.h"
#include "platform/ugui/Canvas.h"
#include "services/PopupBase.h"
#include "services/ResManager.h"
#include "services/SceneSingleton.h"

namespace VornGame::Core {

class PopupManager : public SceneSingleton<PopupManager> {
    VORN_CLASS(PopupManager, SceneSingleton<PopupManager>)
public:
    vorn::Ref<vorn::engine::Camera> uiCamera;
    vorn::Ref<vorn::ugui::Canvas> dialogCanvas;

    // The pooled dialog of T's short name: activated and brought to the front (an active one is only brought to
    // the front), or made from the resource index's template of that name under the dialog canvas. None when
    // there is no template, or when the pooled dialog of that name is of another class (it is then left alone).
    template <class T>
    vorn::Ref<T> Show();

    // Close on every active pooled dialog whose object is named `dialogName`.
    void CloseDialog(const std::string& dialogName);
    // Deactivates every pooled dialog without closing it (no OnClose, no listener).
    void HideAllDialog();
    // Whether a pooled dialog's object is active in the hierarchy.
    bool IsShowing();

    // The world point as the dialog camera sees it, cast onto the plane of `rt`; (0, 0, 0) when that misses.
    void WorldPointToWorldPointInRectangle(const glm::vec3& worldPoint, const vorn::engine::RectTransform& rt,
                                           glm::vec3& worldPointInRt) const;

    // The pooled dialogs in the order they were made (tests).
    std::vector<vorn::Ref<PopupBase>> Dialogs() const;

protected:
    void OnAwake() override;

private:
    // The pooled dialog of the key, live; a dead entry is dropped.
    vorn::Ref<PopupBase> Pooled(const std::string& key);
    vorn::Ref<PopupBase> Activate(vorn::Ref<PopupBase> dialog);
    // The live pooled dialogs; dead entries are dropped.
    std::vector<vorn::Ref<PopupBase>> LiveDialogs();
    vorn::engine::Transform* CanvasTransform() const;

    tsl::ordered_map<std::string, vorn::Ref<PopupBase>> _dialogPool;
    int cullingLayer = 1024;
};

template <class T>
vorn::Ref<T> PopupManager::Show() {
    static_assert(std::is_base_of_v<PopupBase, T>);
    const std::string& key = vorn::rt::TypeOf<T>()->Name();
    if (vorn::Ref<PopupBase> pooled = Pooled(key)) {
        vorn::Ref<T> dialog = vorn::RefCast<T>(pooled);
        if (!dialog) return {};
        Activate(pooled);
        return dialog;
    }
    vorn::Ref<T> made = ResManager::Instance()->CreateEntity<T>(key, CanvasTransform());
    if (!made) return {};
    _dialogPool.insert_or_assign(key, vorn::Ref<PopupBase>(made.Get()));
    return made;
}

}  // namespace VornGame::Core

extern template class VornGame::Core::SceneSingleton<VornGame::Core::PopupManager>;
