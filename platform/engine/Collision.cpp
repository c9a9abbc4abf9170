/*
 * Reports a touch between two objects by raising the event on each one's CollisionEvents.
 */
#include "platform/engine/Collision.h"

#include "platform/engine/SceneObject.h"

VORN_TYPE(vorn::engine::CollisionEvents);

namespace vorn::engine {

CollisionEvents::CollisionEvents() = default;
CollisionEvents::~CollisionEvents() = default;

void Collisions::Inject(SceneObject& a, SceneObject& b) {
    // Both are held from the start, and tell tests both again, because the first handler may
    // destroy either object.
    Ref<SceneObject> first(&a), second(&b);
    auto tell = [](const Ref<SceneObject>& self, const Ref<SceneObject>& other) {
        if (!self || !other) return;
        if (auto events = self->GetComponent<CollisionEvents>()) events->OnCollisionEnter().Raise(*other);
    };
    tell(first, second);
    tell(second, first);
}

}  // namespace vorn::engine
