#pragma once
// Delayed calls on a behaviour and component look-ups up the hierarchy.

#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Ref.h"

namespace VornGame::Core {

class BehaviourExt {
public:
    BehaviourExt() = delete;

    // Calls `call` after `time` seconds of game time (real time with `unscale`), from a frame routine of
    // `behaviour`: never in this frame (0 means the next one), and not at all once the behaviour's object is
    // deactivated or destroyed before then. A null call only waits. ArgumentException for a NaN time.
    static void DelayInvoke(vorn::engine::Behaviour& behaviour, float time, std::function<void()> call,
                            bool unscale = false);

    // The T on `go`, else on its nearest ancestor that has one, active or not; none for a missing object.
    template <class T>
    static vorn::Ref<T> FindInParents(vorn::engine::SceneObject* go) {
        if (go == nullptr || !go->IsAlive()) return {};
        if (auto own = go->GetComponent<T>()) return own;
        for (auto parent = go->GetTransform()->Parent(); parent; parent = parent->Parent())
            if (auto found = parent->GetSceneObject()->GetComponent<T>()) return found;
        return {};
    }
    template <class T>
    static vorn::Ref<T> FindInParents(const vorn::Ref<vorn::engine::SceneObject>& go) {
        return FindInParents<T>(go.Get());
    }
};

}  // namespace VornGame::Core
