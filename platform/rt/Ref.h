#pragma once
// Intrusive reference counting for every reference object of the framework.
// The count is not atomic: objects live on the main thread.

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace vorn {
namespace rt {
class Type;
}

// The count methods are named so that no domain method ("Release" of a
// handle, say) can hide them in a derived class.
//
// A new object starts with one count held by its construction: a temporary
// Ref made inside a constructor (or inside a constructor that then throws)
// can never free it. MakeRef / AdoptRef hand that count to the first Ref;
// an object that is never adopted (a member, a local) is never freed by one.
class RefCounted {
public:
    RefCounted() noexcept = default;
    RefCounted(const RefCounted&) noexcept {}
    RefCounted& operator=(const RefCounted&) noexcept { return *this; }
    virtual ~RefCounted() = default;

    void RetainRef() const noexcept { ++refCount_; }
    void ReleaseRef() const noexcept {
        if (--refCount_ == 0) delete this;
    }
    int RefCount() const noexcept { return refCount_; }

    // The exact runtime type; classes opt in with VORN_CLASS.
    virtual const rt::Type* GetType() const;

    // Engine and toolkit objects answer false once destroyed, so that a
    // Ref to them compares equal to none while the memory stays valid.
    virtual bool IsAlive() const noexcept { return true; }

private:
    mutable int refCount_ = 1;
};

template <class T>
class Ref {
public:
    using element_type = T;

    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    // Shares an object that some other Ref already owns.
    explicit Ref(T* p) noexcept : p_(p) {
        if (p_) p_->RetainRef();
    }
    // Takes over the construction count of a new object (see RefCounted).
    static Ref Adopt(T* p) noexcept {
        Ref r;
        r.p_ = p;
        return r;
    }
    Ref(const Ref& o) noexcept : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) noexcept : Ref(static_cast<T*>(o.Get())) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& o) noexcept : p_(static_cast<T*>(o.Detach())) {}
    ~Ref() {
        if (p_) p_->ReleaseRef();
    }

    Ref& operator=(const Ref& o) noexcept {
        Ref(o).Swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        Ref(std::move(o)).Swap(*this);
        return *this;
    }
    Ref& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }

    void Reset() noexcept { Ref().Swap(*this); }
    void Swap(Ref& o) noexcept { std::swap(p_, o.p_); }
    T* Detach() noexcept { return std::exchange(p_, nullptr); }

    // The raw pointer, whether or not the object is still alive.
    T* Get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }

    // False for none and for a destroyed engine object.
    explicit operator bool() const noexcept { return p_ && p_->IsAlive(); }
    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return !a; }
    template <class U>
    friend bool operator==(const Ref& a, const Ref<U>& b) noexcept {
        return a.p_ == b.Get();
    }
    friend bool operator==(const Ref& a, const T* b) noexcept { return a.p_ == b; }

private:
    T* p_ = nullptr;
};

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
    return Ref<T>::Adopt(new T(std::forward<Args>(args)...));
}

// For objects made with new where MakeRef can't reach the constructor.
template <class T>
Ref<T> AdoptRef(T* p) noexcept {
    return Ref<T>::Adopt(p);
}

template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) noexcept {
    return Ref<T>(dynamic_cast<T*>(r.Get()));
}

template <class T, class U>
Ref<T> StaticRefCast(const Ref<U>& r) noexcept {
    return Ref<T>(static_cast<T*>(r.Get()));
}

}  // namespace vorn

template <class T>
struct std::hash<vorn::Ref<T>> {
    size_t operator()(const vorn::Ref<T>& r) const noexcept { return std::hash<T*>()(r.Get()); }
};
