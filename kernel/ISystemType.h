#pragma once
// How the event system sees a system object.

#include "platform/rt/Type.h"

namespace VornGame {

// Index of the per-frame queue a system belongs to.
enum class InstanceQueueIndex : int {
    None = -1,
    Update = 0,
    LateUpdate = 1,
    Load = 2,
    Max = 3,
};
VORN_ENUM(InstanceQueueIndex, None, Update, LateUpdate, Load, Max)

class ISystemType {
public:
    virtual ~ISystemType() = default;
    // The entity type the system serves.
    virtual const vorn::rt::Type* Type() const = 0;
    // The system interface it is filed under (IUpdateSystem, IAwakeSystem1<A>, ...).
    virtual const vorn::rt::Type* SystemType() const = 0;
    virtual InstanceQueueIndex GetInstanceQueueIndex() const = 0;
};

}  // namespace VornGame
