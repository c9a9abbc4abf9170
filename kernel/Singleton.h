/*
 * Gives each singleton type one static instance pointer and a fixed life cycle. Register publishes
 * the object through Instance(), and Destroy runs the type's own Dispose once and then clears the
 * pointer. The small Awake, Update, LateUpdate and Pause interfaces are separate from that cycle,
 * so a type inherits just the hooks it implements.
 */
#pragma once
// Kernel singletons: created once, added to World, reached through
// Singleton<T>::Instance(), destroyed by World::Close.

#include <type_traits>

#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace VornGame {

class ISingleton {
public:
    virtual ~ISingleton() = default;
    virtual void Register() = 0;
    virtual void Destroy() = 0;
    virtual bool IsDisposed() const = 0;
    virtual void Dispose() = 0;
    // Singletons are reference objects; World keeps them alive through this.
    virtual vorn::RefCounted& AsObject() = 0;
};

class ISingletonAwake {
public:
    virtual ~ISingletonAwake() = default;
    virtual void Awake() = 0;
};
template <class A>
class ISingletonAwake1 {
public:
    virtual ~ISingletonAwake1() = default;
    virtual void Awake(A a) = 0;
};
template <class A, class B>
class ISingletonAwake2 {
public:
    virtual ~ISingletonAwake2() = default;
    virtual void Awake(A a, B b) = 0;
};
template <class A, class B, class C>
class ISingletonAwake3 {
public:
    virtual ~ISingletonAwake3() = default;
    virtual void Awake(A a, B b, C c) = 0;
};

class ISingletonUpdate {
public:
    virtual ~ISingletonUpdate() = default;
    virtual void Update() = 0;
};

class ISingletonLateUpdate {
public:
    virtual ~ISingletonLateUpdate() = default;
    virtual void LateUpdate() = 0;
};

namespace Core {
class ISingletonPause {
public:
    virtual ~ISingletonPause() = default;
    virtual void Pause(bool pauseStatus) = 0;
};
}  // namespace Core

// T must be the class that derives from Singleton<T>, since Register casts this to T. Register and
// Destroy are final, so a type adds its own cleanup by overriding Dispose.
template <class T>
class Singleton : public vorn::RefCounted, public ISingleton {
public:
    // Null before Register and again after Destroy; the pointer holds no reference, so it does not
    // keep the object alive.
    static T* Instance() { return instance_; }

    void Register() final {
        if (instance_ != nullptr)
            throw vorn::InvalidOperationException("singleton register twice! " + vorn::rt::TypeOf<T>()->Name());
        instance_ = static_cast<T*>(this);
    }
    void Destroy() final {
        if (isDisposed_) return;
        // Set before Dispose runs, so a Destroy call made from inside Dispose returns at once
        // instead of recursing.
        isDisposed_ = true;
        Dispose();
        // Cleared only after Dispose, so cleanup code can still reach the object through
        // Instance(). From here on another object of the type can register.
        instance_ = nullptr;
    }
    bool IsDisposed() const final { return isDisposed_; }
    void Dispose() override {}
    vorn::RefCounted& AsObject() final { return *this; }

protected:
    Singleton() = default;

private:
    // One per closed type, instantiated in the library that owns T.
    static inline T* instance_ = nullptr;
    bool isDisposed_ = false;
};

}  // namespace VornGame
