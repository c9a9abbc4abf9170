#pragma once

#include "kernel/EttScene.h"

namespace VornGame {

class SceneHelper {
public:
    SceneHelper() = delete;

    // The zone of the entity's domain scene; 0 without domain.
    static int DomainZone(const Entity& entity);
    // The domain as a scene; null without domain.
    static EttScene* DomainScene(const Entity& entity);
};

}  // namespace VornGame
