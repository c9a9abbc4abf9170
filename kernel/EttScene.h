#pragma once
// A scene: an entity that is the domain of its subtree, with a zone, a kind
// and a name. It is registered from construction on and is never pooled or
// deserialised.

#include <cstdint>
#include <string>

#include "kernel/BaseAttribute.h"
#include "kernel/Entity.h"
#include "kernel/SceneType.h"

namespace VornGame {

class EttScene final : public Entity {
    VORN_CLASS(EttScene, Entity)
public:
    // Sets the values, joins `parent`'s children under `id` (no checks; a null
    // parent is ignored), becomes its own domain, registers, and logs
    // "scene create: ...".
    EttScene(std::int64_t id, std::int64_t instanceId, int zone, VornGame::SceneType sceneType, std::string name,
             Entity* parent);
    // The same with Id = instanceId.
    EttScene(std::int64_t instanceId, int zone, VornGame::SceneType sceneType, std::string name, Entity* parent);

    int Zone() const noexcept { return zone_; }
    VornGame::SceneType SceneType() const noexcept { return sceneType_; }
    const std::string& Name() const noexcept { return name_; }

    // The entity disposal, then "scene dispose: ..." (on every call).
    void Dispose() override;

protected:
    std::string ViewName() const override;

private:
    void Construct(Entity* parent);
    // A scene stays its own domain, whichever setter reaches it.
    void SetDomain(Entity*) override {}

    int zone_;
    VornGame::SceneType sceneType_;
    std::string name_;
};

}  // namespace VornGame
