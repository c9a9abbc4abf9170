#pragma once
// What the engine-object singleton bases hand out and keep.
//
// SingletonRef<T> is a borrowed pointer to the recorded instance, for the expression that asked for it
// (Instance()->Play(), if (Instance()), Ref<T> kept = Instance()): it holds no count, so it can be neither
// copied nor moved, and a named one (a reference to the temporary included) can be neither tested nor used.
// Testing it follows the engine's equality (a destroyed object is none), and using a none instance throws —
// NullReferenceException when there never was one, MissingReferenceException when it was destroyed — instead
// of dereferencing null. It converts to Ref<T> for keeping.
//
// SingletonSlot<T> is the static record itself: trivially destructible (nothing is released while the process
// exits), holding one count on the recorded object so that a destroyed instance can still be tested, and
// returned to none by Engine::Reset.

#include <functional>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace VornGame::Core {

namespace detail {
[[noreturn]] void ThrowNoInstance(const vorn::rt::Type* type);
[[noreturn]] void ThrowDestroyedInstance(const vorn::engine::Object& object);
// Whether an engine object is live, without a virtual call (only engine::Object answers IsAlive for these).
inline bool Live(const vorn::engine::Object* p) noexcept { return p && p->vorn::engine::Object::IsAlive(); }
}  // namespace detail

template <class T>
class SingletonRef {
public:
    explicit SingletonRef(T* p) noexcept : p_(p) {}
    // Only as a temporary: the slot may let go of (and free) the instance once the expression has ended.
    SingletonRef(const SingletonRef&) = delete;
    SingletonRef& operator=(const SingletonRef&) = delete;

    // False for none and for a destroyed instance.
    explicit operator bool() const&& noexcept { return detail::Live(p_); }
    explicit operator bool() const& = delete;
    friend bool operator==(SingletonRef&& a, std::nullptr_t) noexcept { return !detail::Live(a.p_); }
    // Address comparisons read nothing through the pointer.
    friend bool operator==(const SingletonRef& a, const SingletonRef& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const SingletonRef& a, const T* b) noexcept { return a.p_ == b; }
    template <class U>
    friend bool operator==(const SingletonRef& a, const vorn::Ref<U>& b) noexcept {
        return a.p_ == b.Get();
    }

    // The live instance; throws when it is none.
    T* operator->() const&& {
        Check();
        return p_;
    }
    T* operator->() const& = delete;
    T& operator*() const&& {
        Check();
        return *p_;
    }
    T& operator*() const& = delete;
    // The raw pointer, live or not (plain reference test).
    T* Get() const&& noexcept { return p_; }
    T* Get() const& = delete;
    // For keeping: a Ref holds a count.
    operator vorn::Ref<T>() const&& noexcept { return vorn::Ref<T>(p_); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<T*, U*>>>
    operator vorn::Ref<U>() const&& noexcept {
        return vorn::Ref<U>(static_cast<U*>(p_));
    }

private:
    void Check() const {
        if (!p_) [[unlikely]]
            detail::ThrowNoInstance(vorn::rt::TypeOf<T>());
        if (!detail::Live(p_)) [[unlikely]]
            detail::ThrowDestroyedInstance(*p_);
    }
    T* p_ = nullptr;
};

namespace detail {
// Registers `reset` with the engine's reset hooks once per slot.
void RegisterSlotReset(bool& registered, std::function<void()> reset);
}  // namespace detail

template <class T>
class SingletonSlot {
public:
    T* Get() const noexcept { return p_; }
    bool Live() const noexcept { return detail::Live(p_); }
    void Set(T* p) {
        if (p == p_) return;
        if (p) p->RetainRef();
        T* old = p_;
        p_ = p;
        if (old) old->ReleaseRef();
        if (!resetRegistered_) detail::RegisterSlotReset(resetRegistered_, [this] { Clear(); });
    }
    void Set(const vorn::Ref<T>& p) { Set(p.Get()); }
    void Clear() noexcept {
        T* old = p_;
        p_ = nullptr;
        if (old) old->ReleaseRef();
    }

private:
    T* p_ = nullptr;
    bool resetRegistered_ = false;
};

// A flag of a singleton base that Engine::Reset returns to false.
class SingletonFlag {
public:
    bool Get() const noexcept { return value_; }
    void Set(bool value) {
        value_ = value;
        if (!resetRegistered_) detail::RegisterSlotReset(resetRegistered_, [this] { value_ = false; });
    }

private:
    bool value_ = false;
    bool resetRegistered_ = false;
};

// Clears a guard flag when the creation that set it ends, also by an error.
class CreationGuard {
public:
    explicit CreationGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~CreationGuard() { flag_ = false; }
    CreationGuard(const CreationGuard&) = delete;
    CreationGuard& operator=(const CreationGuard&) = delete;

private:
    bool& flag_;
};

}  // namespace VornGame::Core
