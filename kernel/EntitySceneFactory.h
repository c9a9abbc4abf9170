#pragma once

#include <cstdint>
#include <string>

#include "kernel/EttScene.h"

namespace VornGame {

class EntitySceneFactory {
public:
    EntitySceneFactory() = delete;

    static vorn::Ref<EttScene> CreateScene(std::int64_t id, std::int64_t instanceId, int zone, SceneType sceneType,
                                           std::string name, Entity* parent = nullptr);
    // A new instance id; Id = zone.
    static vorn::Ref<EttScene> CreateScene(int zone, SceneType sceneType, std::string name, Entity* parent = nullptr);
};

}  // namespace VornGame
