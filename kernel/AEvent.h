#pragma once
// Base of an asynchronous event handler for the argument type A. A handler
// class derives from it, carries EventAttribute(sceneType) itself and has one
// VORN_TYPE in its module; one instance serves every publish.

#include <exception>

#include "kernel/IEvent.h"
#include "kernel/Log.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"
#include "platform/task/Task.h"

namespace VornGame {

class EttScene;

template <class A>
class AEvent : public vorn::RefCounted, public IEvent {
public:
    const vorn::rt::Type* Type() const final { return vorn::rt::TypeOf<A>(); }

    // Runs Run under a guard: a failure, before or after Run's first
    // suspension, is logged with Log::Error and the task still succeeds.
    vorn::task::Task<> Handle(vorn::Ref<EttScene> scene, A a) {
        // The handler stays alive while it runs, even when a new registration
        // has replaced the table that held it.
        vorn::Ref<vorn::RefCounted> self(this);
        try {
            co_await Run(std::move(scene), std::move(a));
        } catch (...) {
            Log::Error(std::current_exception());
        }
    }

protected:
    AEvent() = default;
    virtual vorn::task::Task<> Run(vorn::Ref<EttScene> scene, A a) = 0;
};

}  // namespace VornGame
