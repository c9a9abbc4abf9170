#pragma once
// Base of every kernel object that is disposed explicitly.

#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace VornGame {

class DisposeObject : public vorn::RefCounted {
    VORN_CLASS(DisposeObject, vorn::RefCounted)
public:
    virtual void Dispose() {}
    virtual void BeginInit() {}
    virtual void EndInit() {}

protected:
    DisposeObject() = default;
};

}  // namespace VornGame
