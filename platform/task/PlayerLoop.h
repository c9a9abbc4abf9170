#pragma once
// The task library's per-frame timings. The engine runs each timing once
// per frame at its place in the frame (early update, update, late update,
// end of frame); everything queued for a timing resumes there.

#include <functional>

namespace vorn::task {

enum class Timing { EarlyUpdate, Update, LateUpdate, EndOfFrame };

class PlayerLoop {
public:
    // Resumes everything waiting on `timing`. Work queued while it runs
    // waits for the next frame's run of the same timing.
    static void Run(Timing timing);
    // Queues a continuation for the next run of `timing` (main thread only).
    static void Post(Timing timing, std::function<void()> fn);
    // Work from other threads, drained on the main thread in early update.
    static void PostFromAnyThread(std::function<void()> fn);
    static void DrainInbox();
    // Whether the caller runs on the thread that runs the frame.
    static bool IsMainThread();
    // The thread that calls this becomes the main thread (engine start, tests).
    static void SetMainThread();
    // Drops everything queued (tests, engine shutdown). Waiting coroutines
    // resume with OperationCanceledException so that their frames finish; a
    // forgotten task that ends by it is not reported as unobserved.
    static void Clear();
};

}  // namespace vorn::task
