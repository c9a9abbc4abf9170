#pragma once
// The base of every dialog's component. A dialog plays an opening and a closing animation through the animator on
// its own object and tells its subclass (and its listeners) when each has played.
//
// What a dialog template provides: a RectTransform, the dialog's component (a PopupBase subclass, the template
// named after its short name) and, for animated dialogs, an animator whose layer 0 has the states "Open" and
// "Close" and a bool "IsOpen", true by default, whose becoming false leads from "Open" to "Close". Nothing sets
// "IsOpen" to true: a dialog shown again relies on its animator restarting with its defaults when the object is
// activated. The template may list the animator and the dialog component in either order.
//
// Each enable: the object becomes the last sibling, the open check starts (OnPopAnimEnd once "Open" has played,
// at once without anything to play), onDialogShow is raised, then OnEnableProc. Close sets "IsOpen" to false and
// waits for "Close" to play before hiding the object and running OnClose; when "IsOpen" is set again meanwhile
// the wait ends and the dialog stays shown.

#include <functional>

#include "platform/engine/Animator.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Routine.h"
#include "platform/rt/Event.h"

namespace VornGame::Core {

class PopupBase : public vorn::engine::Behaviour {
    VORN_CLASS(PopupBase, vorn::engine::Behaviour)
public:
    // Raised with the dialog each time any dialog is enabled.
    static inline vorn::Event<PopupBase&> onDialogShow;

    // One listener, called by every OnClose; a new one replaces the old.
    void SetCloseListener(std::function<void()> listener) { closeListener = std::move(listener); }
    // For a close button.
    void ClickClose() { Close(); }

    // The closing wait while it runs (tests, subclasses).
    bool IsClosing() const { return closing_.IsRunning(); }

protected:
    PopupBase() = default;

    // Starts closing. With an animator: nothing when "IsOpen" is already false (a warning when the animator has no
    // such parameter), else "IsOpen" = false and the closing wait. Without one: hides the object and runs OnClose.
    virtual void Close();
    virtual void AwakeProc() {}
    virtual void StartProc() {}
    virtual void OnEnableProc() {}
    virtual void OnDisableProc() {}
    // Once per enable, when the opening animation has played.
    virtual void OnPopAnimEnd() {}
    // After Close hid the dialog: calls the close listener.
    virtual void OnClose();

    // The closing wait that Close starts (Close stops one still running first).
    vorn::engine::Routine DelayToClose();

    std::function<void()> closeListener;
    vorn::Ref<vorn::engine::Animator> animator;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    friend class PopupManager;
    // With the animator listed after the dialog component, the check reads it from the next frame on.
    vorn::engine::Routine OpenCheck(bool animatorListedAfter);
    bool AnimatorListedAfter() const;
    bool LiveAnimator() const { return static_cast<bool>(animator); }
    bool HasState(const char* state) const;
    bool HasIsOpen() const;

    vorn::engine::Routine opening_;
    vorn::engine::Routine closing_;
};

}  // namespace VornGame::Core
