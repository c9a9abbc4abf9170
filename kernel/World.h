#pragma once
// The static owner of the kernel singletons and the frame passes that the
// engine drives through SingletonDriver on the scene object "[World]".

#include <type_traits>

#include "kernel/Singleton.h"
#include "platform/rt/Ref.h"
#include "platform/task/Task.h"

namespace vorn::engine {
class SceneObject;
}

namespace VornGame {

class World {
public:
    World() = delete;

    // Creates "[World]" with its SingletonDriver, kept across scene changes.
    // Throws "World is initialized !" on a second call, also after Close.
    static void Initialize();

    // Creates T, adds it as below and returns it (World keeps it alive).
    template <class T>
    static T* AddSingleton() {
        static_assert(std::is_base_of_v<Singleton<T>, T>, "T must derive from Singleton<T>");
        vorn::Ref<T> singleton = vorn::MakeRef<T>();
        AddSingleton(singleton.Get());
        return singleton.Get();
    }
    // Records (one per exact runtime type), registers, awakes and queues the
    // singleton for the passes of the interfaces it implements.
    static void AddSingleton(ISingleton* singleton);

    // Each pass visits the singletons queued when it began, in order of
    // addition; a failure is logged with Log::Error and the pass goes on.
    static void Update();
    static void LateUpdate();
    static void Pause(bool pauseStatus);
    // Destroys every singleton, newest first. Unguarded: a failing Dispose
    // ends it and leaves the older singletons alive.
    static void Close();

    // Completes at the next FrameFinishUpdate.
    static vorn::task::Task<> WaitFrameFinish();
    // Completes the waiters present when it is called; a waiter that waits
    // again from its continuation is released by the next call.
    static void FrameFinishUpdate();

    // The "[World]" scene object, null before Initialize.
    static vorn::engine::SceneObject* Driver();
};
// Engine::Reset (tests) destroys the remaining singletons (errors ignored),
// empties every container, drops pending waiters, destroys "[World]" and
// makes World uninitialised again, as at process start.

}  // namespace VornGame
