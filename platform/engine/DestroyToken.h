#pragma once
// Cancellation tokens tied to the destruction of an engine object.

#include "platform/task/Cancellation.h"

namespace vorn::engine {

class Component;
class SceneObject;

// Canceled when the component (or object) is destroyed; already canceled
// when it is destroyed by the time of the call.
task::CancellationToken GetCancellationTokenOnDestroy(Component& component);
task::CancellationToken GetCancellationTokenOnDestroy(SceneObject& object);

}  // namespace vorn::engine
