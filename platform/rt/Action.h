#pragma once
// A callback that compares equal by target and operation, so that a list of them can remove "the last equal
// one": two actions of the same member function on the same object are equal, as are two of the same free
// function; an action made from a functor (a lambda) is equal only to its own copies. Making one from a
// member or free function allocates nothing.
//
//   vorn::Action<> tick(this, &Clock::OnTick);
//   manager.AddEvent(tick);
//   manager.RemoveEvent(vorn::Action<>(this, &Clock::OnTick));   // removes it

#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace vorn {

template <class... Args>
class Action {
public:
    Action() noexcept = default;

    Action(void (*function)(Args...)) noexcept {
        if (!function) return;
        kind_ = Kind::Function;
        Store(function);
        invoke_ = [](const Action& a, Args... args) { a.template Load<void (*)(Args...)>()(args...); };
    }

    template <class C>
    Action(C* target, void (C::*method)(Args...)) noexcept : target_(target) {
        if (!target || !method) {
            target_ = nullptr;
            return;
        }
        kind_ = Kind::Member;
        Store(method);
        invoke_ = [](const Action& a, Args... args) {
            (static_cast<C*>(a.target_)->*a.template Load<void (C::*)(Args...)>())(args...);
        };
    }

    template <class C>
    Action(const C* target, void (C::*method)(Args...) const) noexcept : target_(const_cast<C*>(target)) {
        if (!target || !method) {
            target_ = nullptr;
            return;
        }
        kind_ = Kind::Member;
        Store(method);
        invoke_ = [](const Action& a, Args... args) {
            (static_cast<const C*>(a.target_)->*a.template Load<void (C::*)(Args...) const>())(args...);
        };
    }

    // Any other callable; equal only to copies of this action.
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Action> && !std::is_pointer_v<std::decay_t<F>> &&
             std::is_invocable_r_v<void, std::decay_t<F>&, Args...>) explicit Action(F&& functor)
        : functor_(std::make_shared<std::decay_t<F>>(std::forward<F>(functor))) {
        kind_ = Kind::Functor;
        target_ = functor_.get();
        invoke_ = [](const Action& a, Args... args) { (*static_cast<std::decay_t<F>*>(a.target_))(args...); };
    }

    explicit operator bool() const noexcept { return invoke_ != nullptr; }

    // An empty action does nothing.
    void operator()(Args... args) const {
        if (invoke_) invoke_(*this, args...);
    }

    // The object a member action runs on (the functor itself for a functor action); null for a free function.
    void* Target() const noexcept { return target_; }

    // By kind, target and the operation's bytes (not by the invoker, which each library may have its own
    // copy of).
    friend bool operator==(const Action& a, const Action& b) noexcept {
        return a.kind_ == b.kind_ && a.target_ == b.target_ &&
               std::memcmp(a.operation_, b.operation_, sizeof(a.operation_)) == 0;
    }

private:
    // Member function pointers are at most two words in the ABIs this runs on.
    static constexpr std::size_t OperationSize = 2 * sizeof(void*);

    template <class P>
    void Store(P p) noexcept {
        static_assert(sizeof(P) <= OperationSize && std::is_trivially_copyable_v<P>);
        std::memcpy(operation_, &p, sizeof(P));
    }
    template <class P>
    P Load() const noexcept {
        P p;
        std::memcpy(&p, operation_, sizeof(P));
        return p;
    }
    enum class Kind : unsigned char { None, Function, Member, Functor };
    Kind kind_ = Kind::None;
    void (*invoke_)(const Action&, Args...) = nullptr;
    void* target_ = nullptr;
    alignas(void*) unsigned char operation_[OperationSize] = {};
    std::shared_ptr<void> functor_;
};

}  // namespace vorn
