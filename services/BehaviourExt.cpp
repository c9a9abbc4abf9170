#include "services/BehaviourExt.h"

#include <cmath>

#include "platform/engine/Routine.h"
#include "platform/rt/Exception.h"

namespace VornGame::Core {

namespace {
vorn::engine::Routine Delayed(float time, std::function<void()> call, bool unscale) {
    if (unscale)
        co_await vorn::engine::WaitSecondsRealtime(time);
    else
        co_await vorn::engine::WaitSeconds(time);
    if (call) call();
}
}  // namespace

void BehaviourExt::DelayInvoke(vorn::engine::Behaviour& behaviour, float time, std::function<void()> call,
                               bool unscale) {
    // A NaN wait compares false with every elapsed time and would never end.
    if (std::isnan(time)) throw vorn::ArgumentException("DelayInvoke: the delay is not a number");
    behaviour.StartRoutine(Delayed(time, std::move(call), unscale));
}

}  // namespace VornGame::Core
