#pragma once
// Fits its object's rectangle to the device's safe area once, when it wakes, through the anchors (offsets and
// pivot stay; with zero offsets the rectangle covers the safe area exactly). Later changes are not followed;
// a screen without width or height leaves the anchors as they are.

#include "platform/engine/Behaviour.h"

namespace VornGame::Core {

class SafeArea : public vorn::engine::Behaviour {
    VORN_CLASS(SafeArea, vorn::engine::Behaviour)
protected:
    void Awake() override;
};

}  // namespace VornGame::Core
