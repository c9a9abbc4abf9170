#pragma once
// Bases of synchronous handlers keyed by argument type and an integer id. A
// handler class carries InvokeAttribute(id) itself.

#include <type_traits>

#include "kernel/IEvent.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace VornGame {

template <class A, class T = void>
class AInvokeHandler : public vorn::RefCounted, public IInvoke {
    static_assert(std::is_class_v<A>, "the argument type is a struct");

public:
    const vorn::rt::Type* Type() const final { return vorn::rt::TypeOf<A>(); }
    virtual T Handle(A a) = 0;

protected:
    AInvokeHandler() = default;
};

template <class A>
class AInvokeHandler<A, void> : public vorn::RefCounted, public IInvoke {
    static_assert(std::is_class_v<A>, "the argument type is a struct");

public:
    const vorn::rt::Type* Type() const final { return vorn::rt::TypeOf<A>(); }
    virtual void Handle(A a) = 0;

protected:
    AInvokeHandler() = default;
};

}  // namespace VornGame
