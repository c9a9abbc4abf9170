#pragma once
// The start-up component of the first scene. When created it sets the frame
// and power settings; on its first frame it runs the one start-up sequence:
// kernel, platform services, patch flow, string tables before and after
// patching, then the hand-over to the hot-update module.

#include <exception>

#include "platform/engine/Behaviour.h"
#include "platform/task/Task.h"

namespace vorn::engine {
struct ResetHook;
}

namespace VornGame::Loader {

class Boot : public vorn::engine::Behaviour {
    VORN_CLASS(Boot, vorn::engine::Behaviour)
public:
    Boot() = default;

    // True once CodeLoader::Start has returned: the hot-update module owns the game.
    static bool HandedOver() { return handedOver_; }
    // The error that ended the start-up sequence before the hand-over; none while it runs or after
    // it succeeded. Set before the error reaches the unobserved-error hook.
    static std::exception_ptr StartFailure() { return startFailure_; }

protected:
    void Awake() override;
    void Start() override;

private:
    // Nothing awaits it: a failure ends it and goes to the unobserved-error hook.
    static vorn::task::Task<> StartSequence();
    static vorn::task::Task<> Steps();
    static void Initialize();
    static vorn::task::Task<> LoadSettings();
    static inline bool handedOver_ = false;
    static inline std::exception_ptr startFailure_;
    // A test reset (Engine::Reset) makes the hand-over (and a failure) not happened again.
    static const vorn::engine::ResetHook resetHook_;
};

// Shuts the asset system down when the application quits.
class ApplicationQuit : public vorn::engine::Behaviour {
    VORN_CLASS(ApplicationQuit, vorn::engine::Behaviour)
public:
    ApplicationQuit() = default;

protected:
    void Awake() override;
    void OnApplicationQuit() override;
};

}  // namespace VornGame::Loader
