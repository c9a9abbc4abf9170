/*
 * Keeps the pointer state and gravity in one shared struct. A new pointer position shows at once,
 * while the button state is taken over by BeginFrame, which compares it with the frame before.
 */
#include "platform/engine/Input.h"

namespace vorn::engine {
namespace {

struct InputState {
    glm::vec3 position{0.0f};
    bool held = false;         // as set
    bool heldInFrame = false;  // as taken at the start of the frame
    bool pressed = false, released = false;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
};

InputState& S() {
    static InputState s;
    return s;
}

}  // namespace

glm::vec3 Input::PointerPosition() { return S().position; }
void Input::SetPointerPosition(const glm::vec2& p) { S().position = glm::vec3(p, 0.0f); }
bool Input::PointerHeld() { return S().heldInFrame; }
void Input::SetPointerHeld(bool held) { S().held = held; }
bool Input::PointerPressedThisFrame() { return S().pressed; }
bool Input::PointerReleasedThisFrame() { return S().released; }

void Input::BeginFrame() {
    auto& s = S();
    // Both edges need the old heldInFrame, so it is overwritten last. A press and release set
    // between two frames leave no edge.
    s.pressed = s.held && !s.heldInFrame;
    s.released = !s.held && s.heldInFrame;
    s.heldInFrame = s.held;
}

void Input::Reset() {
    // Gravity belongs to Physics and outlives an input reset.
    glm::vec3 g = S().gravity;
    S() = InputState{};
    S().gravity = g;
}

glm::vec3 Physics::Gravity() { return S().gravity; }
void Physics::SetGravity(const glm::vec3& g) { S().gravity = g; }
void Physics::Reset() { S().gravity = glm::vec3(0.0f, -9.81f, 0.0f); }

}  // namespace vorn::engine
