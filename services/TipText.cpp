#include "services/TipText.h"

#include "platform/engine/SceneObject.h"
#include "platform/rt/Exception.h"
#include "platform/tween/Shortcuts.h"

VORN_TYPE(TipText).Field("tipText", &TipText::tipText).Field("group", &TipText::group);

namespace {

// Puts back every tween of the group (start values, blendable moves taken back) and ends them: a rewound tween
// is paused, and nothing would ever play or kill it again.
void PutBack(const vorn::Ref<vorn::ugui::CanvasGroup>& group) {
    vorn::tween::Rewind(group, true);
    vorn::tween::Kill(group, false);
}

}  // namespace

void TipText::Show(const std::string& text) {
    if (!tipText) throw vorn::NullReferenceException("TipText '" + Name() + "' has no tipText");
    if (!group) throw vorn::NullReferenceException("TipText '" + Name() + "' has no group");
    tipText->text = text;
    group->alpha = 0;
    GetSceneObject()->SetActive(true);
    PutBack(group);

    using namespace vorn::tween;
    vorn::Ref<Sequence> sequence = MakeSequence();
    sequence->SetTimeMode(TimeMode::Real).SetAutoKill(true).SetTarget(*group);
    sequence->Insert(0, Fade(*group, 1, 0.5f));
    sequence->Insert(0, BlendableLocalMoveBy(*group->GetTransform(), {0.0f, 50.0f, 0.0f}, 0.5f));
    sequence->Insert(1.5f, Fade(*group, 0, 1.0f));
    // Completing or killing the sequence drops the callback, and with it these references.
    sequence->OnComplete([self = vorn::Ref<TipText>(this), faded = group] {
        PutBack(faded);
        if (self->IsAlive()) self->GetSceneObject()->SetActive(false);
    });
}
