#pragma once
// Frame times. The engine writes them at the start of every frame; the
// real-time clock can be replaced so that tests drive it.

#include <chrono>
#include <functional>

namespace vorn::engine {

class Time {
public:
    // Scaled time of this frame and since start, in seconds.
    static float DeltaTime() { return S().deltaTime; }
    static float GameTime() { return S().time; }
    // Unscaled time of this frame and since start.
    static float UnscaledDeltaTime() { return S().unscaledDeltaTime; }
    static float UnscaledTime() { return S().unscaledTime; }
    // Real seconds from the clock (wall clock unless replaced).
    static double RealtimeSinceStartup() { return S().clock ? S().clock() : SteadySeconds(); }
    static int FrameCount() { return S().frameCount; }
    static float TimeScale() { return S().timeScale; }
    static void SetTimeScale(float s) { S().timeScale = s < 0 ? 0 : s; }

    // Tests replace the real-time clock; null restores the wall clock.
    static void SetRealtimeClock(std::function<double()> clock) { S().clock = std::move(clock); }

    // Called by the engine at the start of a frame.
    static void BeginFrame(float unscaledDt) {
        auto& s = S();
        ++s.frameCount;
        s.unscaledDeltaTime = unscaledDt;
        s.unscaledTime += unscaledDt;
        s.deltaTime = unscaledDt * s.timeScale;
        s.time += s.deltaTime;
    }
    // Back to the state of a fresh process (tests).
    static void Reset() { S() = State{}; }

private:
    struct State {
        float deltaTime = 0, time = 0, unscaledDeltaTime = 0, unscaledTime = 0, timeScale = 1;
        int frameCount = 0;
        std::function<double()> clock;
    };
    static State& S() {
        static State s;
        return s;
    }
    static double SteadySeconds() {
        static const auto start = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

}  // namespace vorn::engine
