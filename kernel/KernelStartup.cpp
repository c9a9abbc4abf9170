/*
 * Registers the kernel's singletons with World one by one, so that later ones can rely on those
 * added before them.
 */
#include "kernel/KernelStartup.h"

#include <utility>

#include "kernel/EngineLogger.h"
#include "kernel/EventSystem.h"
#include "kernel/IdGenerator.h"
#include "kernel/Logger.h"
#include "kernel/ObjectPool.h"
#include "kernel/Root.h"
#include "kernel/TimeInfo.h"
#include "kernel/World.h"

namespace VornGame {

void KernelStartup::AddSingletons(vorn::Ref<ILog> log) {
    World::AddSingleton<EventSystem>();
    World::AddSingleton<TimeInfo>();
    World::AddSingleton<Logger>()->SetILog(log.Get() != nullptr ? std::move(log) : vorn::MakeRef<EngineLogger>());
    World::AddSingleton<ObjectPool>();
    // Its constructor reads the frame clock and throws when TimeInfo is not registered yet.
    World::AddSingleton<IdGenerator>();
    World::AddSingleton<Root>();
}

}  // namespace VornGame
