#pragma once
// How the event system sees event handlers and invoke handlers.

#include "platform/rt/Type.h"

namespace VornGame {

class IEvent {
public:
    virtual ~IEvent() = default;
    // The event argument type the handler serves.
    virtual const vorn::rt::Type* Type() const = 0;
};

class IInvoke {
public:
    virtual ~IInvoke() = default;
    // The argument type the invoke handler serves.
    virtual const vorn::rt::Type* Type() const = 0;
};

}  // namespace VornGame
