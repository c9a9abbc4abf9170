#include "services/PopupBase.h"

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"

namespace VornGame::Core {

VORN_TYPE(PopupBase);

namespace {

using vorn::engine::Animator;
using vorn::engine::NextFrame;
using vorn::engine::Routine;

constexpr const char* kIsOpen = "IsOpen";

// Handlers added by tests do not outlive them.
const vorn::engine::ResetHook resetDialogShow([] { PopupBase::onDialogShow.Clear(); });

}  // namespace

bool PopupBase::HasState(const char* state) const {
    return animator->RuntimeController() && animator->HasState(0, Animator::StringToHash(state));
}

bool PopupBase::HasIsOpen() const {
    auto controller = animator->RuntimeController();
    if (!controller) return false;
    for (const auto& p : controller->parameters)
        if (p.name == kIsOpen) return true;
    return false;
}

void PopupBase::Awake() {
    animator = GetComponent<Animator>();
    AwakeProc();
}

void PopupBase::OnEnable() {
    vorn::Ref<PopupBase> self(this);
    GetSceneObject()->GetTransform()->SetAsLastSibling();
    // Enabling the component again (its object stayed active) restarts the check instead of adding one.
    StopRoutine(opening_);
    opening_ = StartRoutine(OpenCheck(AnimatorListedAfter()));
    onDialogShow.Raise(*this);
    OnEnableProc();
}

void PopupBase::Start() {
    auto rect = vorn::RefCast<vorn::engine::RectTransform>(GetSceneObject()->GetTransform());
    if (!rect) throw vorn::NullReferenceException("the dialog '" + Name() + "' has no RectTransform");
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetSizeDelta({0.0f, 0.0f});
    rect->SetLocalPosition({0.0f, 0.0f, 0.0f});
    rect->SetLocalScale({1.0f, 1.0f, 1.0f});
    StartProc();
}

void PopupBase::OnDisable() { OnDisableProc(); }

bool PopupBase::AnimatorListedAfter() const {
    if (!LiveAnimator()) return false;
    vorn::Ref<vorn::engine::SceneObject> object = GetSceneObject();
    for (int i = 0, n = object->ComponentCount(); i < n; ++i) {
        const vorn::engine::Component* c = object->GetComponentAtIndex(i).Get();
        if (c == this) return true;
        if (c == animator.Get()) return false;
    }
    return false;
}

Routine PopupBase::OpenCheck(bool animatorListedAfter) {
    // Components wake and enable in their listed order: an animator listed after the dialog has not woken yet
    // (first Show) or not restarted yet (later Shows) when the dialog is enabled. It has by the next frame,
    // before it advances.
    if (animatorListedAfter) co_await NextFrame{};
    if (!LiveAnimator() || !HasState("Open")) {
        OnPopAnimEnd();
        co_return;
    }
    const int open = Animator::StringToHash("Open");
    // An animator destroyed meanwhile has nothing left to play.
    while (LiveAnimator()) {
        vorn::engine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
        if (info.shortNameHash == open && info.normalizedTime >= 1) break;
        co_await NextFrame{};
    }
    OnPopAnimEnd();
}

void PopupBase::Close() {
    if (LiveAnimator()) {
        if (!HasIsOpen()) {
            vorn::engine::Console::Warning("The dialog '" + Name() +
                                           "' has an animator without the bool parameter \"IsOpen\": Close does "
                                           "nothing.");
            return;
        }
        if (!animator->GetBool(kIsOpen)) return;  // closing already, or never opened through the parameter
        animator->SetBool(kIsOpen, false);
        StopRoutine(closing_);
        closing_ = StartRoutine(DelayToClose());
        return;
    }
    GetSceneObject()->SetActive(false);
    OnClose();
}

Routine PopupBase::DelayToClose() {
    bool close = true;
    if (LiveAnimator() && HasState("Close")) {
        const int closeHash = Animator::StringToHash("Close");
        while (LiveAnimator()) {
            vorn::engine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
            if (info.shortNameHash == closeHash && info.normalizedTime >= 1) break;
            close = !(HasIsOpen() && animator->GetBool(kIsOpen));
            // Opened again: the dialog stays, and the wait ends here (the closing state may never end now).
            if (!close) break;
            co_await NextFrame{};
        }
    }
    if (!close) co_return;
    GetSceneObject()->SetActive(false);
    OnClose();
}

void PopupBase::OnClose() {
    if (closeListener) {
        auto listener = closeListener;  // it may replace itself
        listener();
    }
}

}  // namespace VornGame::Core
