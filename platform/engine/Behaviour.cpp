/*
 * Takes behaviours through waking, enabling, disabling and destruction, and starts and stops their
 * routines. Wake and Sleep walk an object's subtree when its activity changes, while SetEnabled
 * and DestroyNow apply the same steps to one behaviour. The flags awoken_ and enableCalled_ keep
 * Awake to a single run and pair OnEnable with OnDisable. Callbacks may deactivate or destroy
 * objects, so the code holds references, walks snapshots and tests the state again after calling
 * out.
 */
#include "platform/engine/Behaviour.h"

#include "platform/engine/EngineInternal.h"
#include "platform/rt/Exception.h"

VORN_TYPE(vorn::engine::Behaviour);

namespace vorn::engine {

Behaviour::Behaviour() { isBehaviour_ = true; }
Behaviour::~Behaviour() { detail::StopRoutinesOf(this); }

bool Behaviour::IsActiveAndEnabled() const {
    return IsAlive() && enabled_ && OwnerObject() && OwnerObject()->ActiveInHierarchy();
}

void Behaviour::SetEnabled(bool value) {
    ThrowIfDestroyed();
    if (enabled_ == value) return;
    enabled_ = value;
    auto* o = OwnerObject();
    // On an inactive object the flag alone changes; Wake reads it once the object becomes active.
    if (!o || !o->ActiveInHierarchy()) return;
    // The callback may drop the last other reference to this behaviour, so one is held until the
    // call returns.
    Ref<Behaviour> self(this);
    if (value)
        EngineAccess::EnableBehaviour(*this);
    else
        EngineAccess::DisableBehaviour(*this);
}

Routine Behaviour::StartRoutine(Routine routine) {
    ThrowIfDestroyed();
    if (!routine.IsValid()) throw ArgumentNullException("routine");
    if (routine.IsStarted()) throw InvalidOperationException("The routine has already been started.");
    auto* o = OwnerObject();
    if (!o || !o->ActiveInHierarchy()) {
        Console::Error("A routine couldn't be started because the scene object '" + Name() + "' is inactive.");
        detail::StopRoutineCore(routine.Core());
        return routine;
    }
    detail::StartRoutineCore(Ref<detail::RoutineCore>(routine.Core()), this);
    return routine;
}

void Behaviour::StopRoutine(const Routine& routine) {
    if (routine.Core() && routine.Core()->owner == this) detail::StopRoutineCore(routine.Core());
}

void Behaviour::StopAllRoutines() { detail::StopRoutinesOf(this); }

// Routines stop first, then OnDisable and OnDestroy run, and the base class teardown comes last. A
// behaviour that never woke gets no OnDestroy.
void Behaviour::DestroyNow() {
    if (!IsAlive()) return;
    Ref<Behaviour> self(this);
    detail::StopRoutinesOf(this);
    EngineAccess::DisableBehaviour(*this);
    if (awoken_) Guarded([&] { OnDestroy(); });
    Component::DestroyNow();
    if (awoken_) registry::NoteBehaviourDestroyed();
}

// Lifecycle passes over a subtree whose activity in the hierarchy changed.

void EngineAccess::WakeBehaviour(Behaviour& b) {
    if (b.awoken_) return;
    // Set before Awake runs, so a nested Wake started from inside Awake does not call it a second
    // time.
    b.awoken_ = true;
    registry::AddBehaviour(&b);
    Guarded([&] { b.Awake(); });
}

void EngineAccess::EnableBehaviour(Behaviour& b) {
    // Awake may switch the behaviour off and on again, which already runs OnEnable through
    // SetEnabled; the call that follows in Wake then ends here.
    if (b.enableCalled_ || !b.IsAlive()) return;
    b.enableCalled_ = true;
    registry::NoteRunnable(b);
    Guarded([&] { b.OnEnable(); });
}

void EngineAccess::DisableBehaviour(Behaviour& b) {
    if (!b.enableCalled_) return;
    b.enableCalled_ = false;
    registry::NoteRunnable(b);
    Guarded([&] { b.OnDisable(); });
}

// An object's own components come before its children, and each one gets Awake and OnEnable before
// the next component's Awake.
void EngineAccess::Wake(SceneObject& o) {
    Ref<SceneObject> hold(&o);
    auto comps = ComponentSnapshot(o);
    for (auto& c : comps) {
        auto* b = AsBehaviour(c.Get());
        if (!b || !b->IsAlive()) continue;
        if (!o.ActiveInHierarchy()) return;  // a callback deactivated it again
        WakeBehaviour(*b);
        // Awake may have disabled the behaviour or deactivated the object, so both are tested
        // afresh.
        if (b->enabled_ && o.ActiveInHierarchy()) EnableBehaviour(*b);
    }
    if (!o.transform_) return;
    auto children = EngineAccess::ChildSnapshot(*o.transform_);
    for (auto& t : children) {
        SceneObject* child = t->OwnerObject();
        if (child && child->IsAlive() && child->activeSelf_ && o.ActiveInHierarchy()) Wake(*child);
    }
}

// Leaves awoken_ set, so a later Wake calls OnEnable without Awake. Routines are stopped even on a
// disabled behaviour.
void EngineAccess::Sleep(SceneObject& o) {
    Ref<SceneObject> hold(&o);
    auto comps = ComponentSnapshot(o);
    for (auto& c : comps)
        if (auto* b = AsBehaviour(c.Get()); b && b->IsAlive()) {
            detail::StopRoutinesOf(b);
            DisableBehaviour(*b);
        }
    if (!o.transform_) return;
    auto children = EngineAccess::ChildSnapshot(*o.transform_);
    for (auto& t : children) {
        SceneObject* child = t->OwnerObject();
        if (child && child->IsAlive() && child->activeSelf_) Sleep(*child);
    }
}

}  // namespace vorn::engine
