#pragma once
// The headless engine: one Step runs one frame, in this order:
//   1. time: Time::BeginFrame(dt);
//   2. early update: frame hooks (HTTP poll, asset-system slice), the worker
//      inbox, task timing EarlyUpdate, asynchronous scene loads;
//   3. Start of behaviours woken since the last frame;
//   4. Update of behaviours, frame hooks, task timing Update, frame routines;
//   5. LateUpdate of behaviours, frame hooks, task timing LateUpdate, then the
//      immediate-mode GUI pass (OnGui);
//   6. end of frame: task timing EndOfFrame, deferred destruction.
// The pointer state is taken right after the time, animators advance after the
// frame routines of step 4.
// Behaviours are visited in the order they were created.
//
// The application folder may hold app.json: { "version": "1.2.0", "scenes": ["Start", "Game"],
// "development": false, "layers": { "Unit": 8 } } — the application version, the build list, the
// development flag and layer names beyond the built-in ones (Layers.h).

#include <functional>
#include <string>

namespace vorn::engine {

struct EngineOptions {
    std::string appDir;   // built-in resources, scenes, built-in files
    std::string dataDir;  // persistent data (created when missing)
};

class Engine {
public:
    // Sets the main thread, the paths and what app.json says. Throws
    // IOException when the application folder is missing, FormatException
    // for a broken app.json.
    static void Start(const EngineOptions& options);
    static bool IsStarted();
    static void Step(float unscaledDt);
    // Steps in real time at Application::TargetFrameRate until quit is
    // requested or maxFrames (when not negative) frames ran, then quits.
    // Returns the number of frames run.
    static int Run(int maxFrames = -1);
    // OnApplicationPause on every behaviour that woke, guarded.
    static void Pause(bool paused);
    // OnApplicationQuit on every behaviour that woke, guarded; then every
    // object is destroyed. Once.
    static void Quit();
    // Destroys everything and forgets scenes, routines, resources (no quit pass).
    static void Shutdown();
    // The reset hooks (newest first), then Shutdown, then time, task timings,
    // application and screen values as in a fresh process (tests).
    static void Reset();
    // Returns process-wide state of a higher layer (singleton tables, static
    // registries) to its start when Reset runs.
    static void AddResetHook(std::function<void()> hook);
    // Runs `begin` before the first callback of a pause or quit pass and `end` after the last (ends newest
    // first, even when the pass is left by an exception), so that a lower layer can treat the pass as one
    // unit of work (the save store commits what the pass saved once, at its end). Exceptions are logged.
    static void AddPassHook(std::function<void()> begin, std::function<void()> end);
};

// Registers a reset hook during static initialisation of a library or module.
struct ResetHook {
    explicit ResetHook(std::function<void()> hook) { Engine::AddResetHook(std::move(hook)); }
};

// Registers a pass hook during static initialisation of a library or module.
struct PassHook {
    PassHook(std::function<void()> begin, std::function<void()> end) {
        Engine::AddPassHook(std::move(begin), std::move(end));
    }
};

}  // namespace vorn::engine
