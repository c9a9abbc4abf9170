#pragma once
// The one start-up of the kernel singletons, shared by boot, the test
// fixtures and the benchmarks.

#include "kernel/ILog.h"
#include "platform/rt/Ref.h"

namespace VornGame {

class KernelStartup {
public:
    KernelStartup() = delete;

    // Adds to World, in the order the rest depends on: EventSystem, TimeInfo,
    // Logger writing to `log` (the engine console when none is given),
    // ObjectPool, IdGenerator and Root, whose Awake creates the Process scene.
    // World::Initialize, where the frame passes are wanted, comes first; the
    // registration of types with EventSystem::Add comes after.
    static void AddSingletons(vorn::Ref<ILog> log = nullptr);
};

}  // namespace VornGame
