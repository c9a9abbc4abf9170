#pragma once
// The pointer as the player (or a test) sets it: a screen position in pixels
// (origin bottom left) and whether the primary button is held. The engine
// takes the state at the start of every frame, so "pressed this frame" and
// "released this frame" hold for exactly one frame.

#include <glm/glm.hpp>

namespace vorn::engine {

class Input {
public:
    static glm::vec3 PointerPosition();
    static void SetPointerPosition(const glm::vec2& screen);
    static bool PointerHeld();
    static void SetPointerHeld(bool held);
    // Edges seen at the start of this frame.
    static bool PointerPressedThisFrame();
    static bool PointerReleasedThisFrame();

    // Engine side: takes the state for the frame.
    static void BeginFrame();
    static void Reset();
};

// Physics settings that scene code reads.
class Physics {
public:
    // (0, -9.81, 0) unless set.
    static glm::vec3 Gravity();
    static void SetGravity(const glm::vec3& gravity);
    static void Reset();
};

}  // namespace vorn::engine
