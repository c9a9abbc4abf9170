#pragma once
// Multicast delegate. Raising iterates a snapshot, so handlers added or
// removed during a raise change only the next raise; only a Connection that
// goes during a raise keeps its handler from running later in it (its owner
// may be gone).
//
// Three ways to take a handler off again:
//   - the token that Add returns (or a key given to Add);
//   - an equal vorn::Action (platform/rt/Action.h: equal by target and
//     operation): Remove(action) takes off the last entry added with an
//     equal one;
//   - a Connection (from Connect), which removes its handler when it goes,
//     so an owner that keeps it as a member is never called after it went.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rt/Action.h"

namespace vorn {

namespace detail {

// The part of an event that a Connection reaches.
class EventCore {
public:
    virtual ~EventCore() = default;
    virtual void RemoveToken(std::uint64_t token) = 0;
    // Removes it and, during a raise, keeps the raise from calling it.
    virtual void DropToken(std::uint64_t token) = 0;
};

}  // namespace detail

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
        if (auto core = core_.lock()) core->DropToken(token_);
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
    Token Add(const ActionType& action) {
        return Push(nullptr, action, [action](Args... args) { action(args...); });
    }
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
        return RemoveLast([&action](const Entry& e) { return e.action && e.action == action; });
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
        std::shared_ptr<Core> core = core_;  // a handler may destroy the event
        std::vector<std::pair<Token, std::shared_ptr<Handler>>> snapshot;
        snapshot.reserve(entries.size());
        for (auto& e : entries) snapshot.emplace_back(e.token, e.fn);
        RaiseScope scope(*core);
        for (auto& [token, h] : snapshot)
            if (!core->Dropped(token)) (*h)(args...);
    }

private:
    struct Entry {
        Token token;
        const void* key;
        ActionType action;  // what Remove(action) compares; empty when added without one
        std::shared_ptr<Handler> fn;
    };
    struct Core final : detail::EventCore {
        std::vector<Entry> entries;
        Token next = 0;
        int raising = 0;
        std::vector<Token> dropped;  // connections gone during the raises in progress
        void RemoveToken(std::uint64_t t) override {
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->token == t) {
                    entries.erase(it);
                    return;
                }
        }
        void DropToken(std::uint64_t t) override {
            if (raising > 0) dropped.push_back(t);
            RemoveToken(t);
        }
        bool Dropped(Token t) const {
            for (Token d : dropped)
                if (d == t) return true;
            return false;
        }
    };
    struct RaiseScope {
        explicit RaiseScope(Core& c) noexcept : core(c) { ++core.raising; }
        ~RaiseScope() {
            if (--core.raising == 0) core.dropped.clear();
        }
        RaiseScope(const RaiseScope&) = delete;
        RaiseScope& operator=(const RaiseScope&) = delete;
        Core& core;
    };

    Core& Mut() {
        if (!core_) core_ = std::make_shared<Core>();
        return *core_;
    }
    Token Push(const void* key, ActionType action, Handler h) {
        Core& core = Mut();
        Token t = ++core.next;
        core.entries.push_back({t, key, std::move(action), std::make_shared<Handler>(std::move(h))});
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
