#pragma once
// The splash screen the player shows while it starts, and the start-up hooks
// that run before it. The headless splash is a state: shown from Begin() until
// it is stopped or its display time (realtime) has passed. Stop may be called
// from any thread.

#include <functional>
#include <string>

#include "platform/rt/Enum.h"

namespace vorn::engine {

enum class SplashStopBehavior { StopImmediate, FadeOut };
VORN_ENUM(SplashStopBehavior, StopImmediate, FadeOut)

class SplashScreen {
public:
    static constexpr double kDisplaySeconds = 2.0;
    static constexpr double kFadeSeconds = 0.5;

    // Starts showing it (the start-up code calls this after the hooks of
    // StartupPhase::BeforeSplashScreen).
    static void Begin();
    static bool IsFinished();
    // Thread-safe; the first stop wins.
    static void Stop(SplashStopBehavior behavior);
    // Whether Stop was called, and how (diagnostics, tests).
    static bool WasStopped();
    static SplashStopBehavior StopBehavior();
    static void Reset();
};

enum class StartupPhase { BeforeSplashScreen, AfterSceneLoad };
VORN_ENUM(StartupPhase, BeforeSplashScreen, AfterSceneLoad)

// Static hooks registered by the libraries of the application (at load time)
// and run once by the start-up code at their phase.
class StartupHooks {
public:
    static void Add(StartupPhase phase, std::string name, std::function<void()> hook);
    // Runs the hooks of the phase in registration order; a failing hook is
    // reported on the console and the others still run.
    static void Run(StartupPhase phase);
    static std::size_t Count(StartupPhase phase);
};

}  // namespace vorn::engine

#ifndef VORN_PP_CAT
#define VORN_PP_CAT2(a, b) a##b
#define VORN_PP_CAT(a, b) VORN_PP_CAT2(a, b)
#endif
// At namespace scope of one .cpp: registers fn (a function taking nothing) at load time.
#define VORN_STARTUP_HOOK(Phase, Fn)                                                  \
    [[maybe_unused]] static const bool VORN_PP_CAT(vorn_startup_hook_, __COUNTER__) = \
        (::vorn::engine::StartupHooks::Add(::vorn::engine::StartupPhase::Phase, #Fn, [] { Fn(); }), true)
