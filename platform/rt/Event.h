#pragma once
// Multicast delegate. Raising iterates a snapshot, so handlers added or
// removed during a raise change only the next raise.
//
// Three ways to take a handler off again:
//   - the token that Add returns (or a key given to Add);
//   - an equal Action: Actions compare equal by target and operation, and
//     Remove(action) takes off the last entry added with an equal one;
//   - a Connection (from Connect), which removes its handler when it goes,
//     so an owner that keeps it as a member is never called after it went.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vorn {

namespace detail {

// What an Action is equal by: the target object and the operation (the bytes
// of a function or member pointer, or a serial for any other callable).
struct ActionIdentity {
    const void* target = nullptr;
    const std::type_info* kind = nullptr;
    alignas(8) unsigned char operation[16]{};

    bool Empty() const noexcept { return kind == nullptr; }
    friend bool operator==(const ActionIdentity& a, const ActionIdentity& b) noexcept {
        if (a.kind == nullptr || b.kind == nullptr) return false;
        return a.target == b.target && *a.kind == *b.kind && std::memcmp(a.operation, b.operation, 16) == 0;
    }
};

struct CallableSerial {};
inline std::uint64_t NextCallableSerial() noexcept {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

// The part of an event that a Connection reaches.
class EventCore {
public:
    virtual ~EventCore() = default;
    virtual void RemoveToken(std::uint64_t token) = 0;
};

}  // namespace detail

// An operation with its identity, for "remove the last equal action".
template <class... Args>
class Action {
public:
    using Function = std::function<void(Args...)>;

    Action() = default;
    // A free function: equal to every Action of the same function.
    explicit Action(void (*fn)(Args...)) : fn_(fn) {
        if (fn != nullptr) Identify(nullptr, fn);
    }
    // A method of a target: equal to every Action of the same target and method.
    template <class T>
    Action(T* target, void (T::*method)(Args...)) : fn_([target, method](Args... a) { (target->*method)(a...); }) {
        Identify(target, method);
    }
    template <class T>
    Action(const T* target, void (T::*method)(Args...) const)
        : fn_([target, method](Args... a) { (target->*method)(a...); }) {
        Identify(target, method);
    }
    // Any other callable: equal only to this Action and its copies.
    template <class F>
    requires(std::is_invocable_v<F&, Args...> && !std::is_convertible_v<F, void (*)(Args...)> &&
             !std::is_same_v<std::decay_t<F>, Action>)
    explicit Action(F f) : fn_(std::move(f)) {
        const std::uint64_t serial = detail::NextCallableSerial();
        Identify(nullptr, serial, &typeid(detail::CallableSerial));
    }

    void operator()(Args... args) const { fn_(args...); }
    explicit operator bool() const noexcept { return static_cast<bool>(fn_); }
    const Function& Fn() const noexcept { return fn_; }
    const detail::ActionIdentity& Identity() const noexcept { return id_; }

    friend bool operator==(const Action& a, const Action& b) noexcept { return a.id_ == b.id_; }

private:
    template <class Op>
    void Identify(const void* target, Op op, const std::type_info* kind = &typeid(Op)) {
        static_assert(sizeof(Op) <= sizeof(id_.operation) && std::is_trivially_copyable_v<Op>);
        id_.target = target;
        id_.kind = kind;
        std::memcpy(id_.operation, &op, sizeof(Op));
    }

    Function fn_;
    detail::ActionIdentity id_;
};

// Removes its handler from its event when it is destroyed or disconnected;
// nothing happens when the event went first. Move-only.
class [[nodiscard]] Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::EventCore> core, std::uint64_t token) noexcept
        : core_(std::move(core)), token_(token) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& o) noexcept : core_(std::move(o.core_)), token_(std::exchange(o.token_, 0)) {}
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            Disconnect();
            core_ = std::move(o.core_);
            token_ = std::exchange(o.token_, 0);
        }
        return *this;
    }
    ~Connection() { Disconnect(); }

    void Disconnect() noexcept {
        if (token_ == 0) return;
        if (auto core = core_.lock()) core->RemoveToken(token_);
        core_.reset();
        token_ = 0;
    }
    // Not disconnected yet and its event still there.
    bool Connected() const noexcept { return token_ != 0 && !core_.expired(); }

private:
    std::weak_ptr<detail::EventCore> core_;
    std::uint64_t token_ = 0;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;
    using ActionType = Action<Args...>;

    Event() = default;
    // A copy has the same handlers; connections stay with the original.
    Event(const Event& o) {
        if (o.core_) Mut().entries = o.core_->entries, Mut().next = o.core_->next;
    }
    Event& operator=(const Event& o) {
        if (this != &o) Event(o).Swap(*this);
        return *this;
    }
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;
    void Swap(Event& o) noexcept { core_.swap(o.core_); }

    Token Add(Handler h) { return Push(nullptr, {}, std::move(h)); }
    // A keyed handler can be removed by its key (the last one added with it).
    Token Add(const void* key, Handler h) { return Push(key, {}, std::move(h)); }
    // An Action can be removed by an equal one.
    Token Add(const ActionType& action) { return Push(nullptr, action.Identity(), action.Fn()); }
    // A scoped handler: removed when the returned Connection goes.
    Connection Connect(Handler h) {
        Token t = Push(nullptr, {}, std::move(h));
        return Connection(std::weak_ptr<detail::EventCore>(core_), t);
    }

    void Remove(Token t) {
        if (core_) core_->RemoveToken(t);
    }
    void RemoveKey(const void* key) {
        RemoveLast([key](const Entry& e) { return e.key == key; });
    }
    // Takes off the last entry added with an Action equal to this one; false
    // when there is none.
    bool Remove(const ActionType& action) {
        const detail::ActionIdentity& id = action.Identity();
        return RemoveLast([&id](const Entry& e) { return e.id == id; });
    }
    void Clear() {
        if (core_) core_->entries.clear();
    }
    // Calls, once each and in order, the handlers present at the call, taking each off before it runs: one
    // removed by an earlier handler is not called (its owner may be gone).
    void RaiseAndClear(Args... args) {
        if (!core_) return;
        std::shared_ptr<Core> core = core_;  // a handler may destroy the event
        const Token last = core->next;
        auto& entries = core->entries;
        while (!entries.empty() && entries.front().token <= last) {
            auto fn = std::move(entries.front().fn);
            entries.erase(entries.begin());
            (*fn)(args...);
        }
    }
    bool Empty() const { return !core_ || core_->entries.empty(); }
    std::size_t Count() const { return core_ ? core_->entries.size() : 0; }

    void operator()(Args... args) const { Raise(args...); }
    void Raise(Args... args) const {
        if (!core_ || core_->entries.empty()) return;
        const auto& entries = core_->entries;
        if (entries.size() == 1) {
            auto h = entries[0].fn;
            (*h)(args...);
            return;
        }
        std::vector<std::shared_ptr<Handler>> snapshot;
        snapshot.reserve(entries.size());
        for (auto& e : entries) snapshot.push_back(e.fn);
        for (auto& h : snapshot) (*h)(args...);
    }

private:
    struct Entry {
        Token token;
        const void* key;
        detail::ActionIdentity id;
        std::shared_ptr<Handler> fn;
    };
    struct Core final : detail::EventCore {
        std::vector<Entry> entries;
        Token next = 0;
        void RemoveToken(std::uint64_t t) override {
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->token == t) {
                    entries.erase(it);
                    return;
                }
        }
    };

    Core& Mut() {
        if (!core_) core_ = std::make_shared<Core>();
        return *core_;
    }
    Token Push(const void* key, const detail::ActionIdentity& id, Handler h) {
        Core& core = Mut();
        Token t = ++core.next;
        core.entries.push_back({t, key, id, std::make_shared<Handler>(std::move(h))});
        return t;
    }
    template <class Match>
    bool RemoveLast(Match match) {
        if (!core_) return false;
        auto& entries = core_->entries;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (match(*it)) {
                entries.erase(std::next(it).base());
                return true;
            }
        return false;
    }

    std::shared_ptr<Core> core_;
};

}  // namespace vorn
