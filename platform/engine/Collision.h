#pragma once
// Collisions. The headless engine moves no bodies, so collisions are
// injected (by a test or a tool): Collisions::Inject(a, b) tells both objects
// that they touched. An object hears of it through its CollisionEvents
// component, which scene code adds when it wants to listen.

#include "platform/engine/Component.h"
#include "platform/rt/Event.h"

namespace vorn::engine {

class CollisionEvents : public Component {
    VORN_CLASS(CollisionEvents, Component)
public:
    CollisionEvents();
    ~CollisionEvents() override;

    // Raised with the other object.
    Event<SceneObject&>& OnCollisionEnter() { return enter_; }

private:
    Event<SceneObject&> enter_;
};

class Collisions {
public:
    // Raises OnCollisionEnter on each live object's CollisionEvents (a first, then b).
    static void Inject(SceneObject& a, SceneObject& b);
};

}  // namespace vorn::engine
