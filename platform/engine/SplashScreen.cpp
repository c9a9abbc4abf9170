/*
 * Keeps one process-wide splash state that is polled, and a mutex-guarded list of start-up hooks.
 * No timer runs: IsFinished compares the realtime clock with the moment stored by Begin, or with
 * its own first sight of a stop. Only the stop value is atomic, so Begin, IsFinished and Reset
 * belong on one thread.
 */
#include "platform/engine/SplashScreen.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/rt/Console.h"
#include "platform/rt/Time.h"

namespace vorn::engine {
namespace {

struct Splash {
    std::atomic<int> stop{-1};  // -1: not stopped, else the SplashStopBehavior
    bool shown = false;
    double beganAt = 0;
    double stopSeenAt = -1;  // main thread: when the stop was first observed
};

Splash& S() {
    static Splash s;
    return s;
}

struct Hook {
    StartupPhase phase;
    std::string name;
    std::function<void()> fn;
};

std::mutex& HooksMutex() {
    static std::mutex m;
    return m;
}
std::vector<Hook>& Hooks() {
    static std::vector<Hook>* h = new std::vector<Hook>;  // libraries register while they load
    return *h;
}

}  // namespace

void SplashScreen::Begin() {
    auto& s = S();
    s.shown = true;
    s.beganAt = Time::RealtimeSinceStartup();
}

bool SplashScreen::IsFinished() {
    auto& s = S();
    if (!s.shown) return true;
    const double now = Time::RealtimeSinceStartup();
    const int stop = s.stop.load();
    if (stop == static_cast<int>(SplashStopBehavior::StopImmediate)) return true;
    if (stop == static_cast<int>(SplashStopBehavior::FadeOut)) {
        // The fade counts from the first poll that sees the stop, not from Stop itself. With Begin
        // at 0 and the stop seen at 1.9 s, it ends at 2.4 s, past the 2 s display time.
        if (s.stopSeenAt < 0) s.stopSeenAt = now;
        return now - s.stopSeenAt >= kFadeSeconds;
    }
    return now - s.beganAt >= kDisplaySeconds;
}

void SplashScreen::Stop(SplashStopBehavior behavior) {
    int expected = -1;
    // Succeeds only while stop is still -1, so a later call changes nothing until Reset.
    S().stop.compare_exchange_strong(expected, static_cast<int>(behavior));
}

bool SplashScreen::WasStopped() { return S().stop.load() >= 0; }

SplashStopBehavior SplashScreen::StopBehavior() {
    const int stop = S().stop.load();
    // Not stopped also reads as StopImmediate; WasStopped tells the two apart.
    return stop < 0 ? SplashStopBehavior::StopImmediate : static_cast<SplashStopBehavior>(stop);
}

void SplashScreen::Reset() {
    auto& s = S();
    s.stop.store(-1);
    s.shown = false;
    s.beganAt = 0;
    s.stopSeenAt = -1;
}

void StartupHooks::Add(StartupPhase phase, std::string name, std::function<void()> hook) {
    std::lock_guard lock(HooksMutex());
    Hooks().push_back({phase, std::move(name), std::move(hook)});
}

void StartupHooks::Run(StartupPhase phase) {
    // Hooks run from a copy, without the lock, so one may call Add or Count without deadlocking; a
    // hook it adds to this phase waits for a later Run.
    std::vector<Hook> snapshot;
    {
        std::lock_guard lock(HooksMutex());
        for (const auto& h : Hooks())
            if (h.phase == phase) snapshot.push_back(h);
    }
    for (const auto& h : snapshot) {
        try {
            h.fn();
        } catch (...) {
            Console::Exception(std::current_exception());
        }
    }
}

std::size_t StartupHooks::Count(StartupPhase phase) {
    std::lock_guard lock(HooksMutex());
    std::size_t n = 0;
    for (const auto& h : Hooks()) n += h.phase == phase;
    return n;
}

}  // namespace vorn::engine
