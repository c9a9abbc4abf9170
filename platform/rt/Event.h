#pragma once
// Multicast delegate. Raising iterates a snapshot, so handlers added or
// removed during a raise change only the next raise.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorn {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Add(Handler h) { return Add(nullptr, std::move(h)); }
    // A keyed handler can be removed by its key (the last one added with it).
    Token Add(const void* key, Handler h) {
        Token t = ++next_;
        entries_.push_back({t, key, std::make_shared<Handler>(std::move(h))});
        return t;
    }
    void Remove(Token t) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->token == t) {
                entries_.erase(it);
                return;
            }
    }
    void RemoveKey(const void* key) {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->key == key) {
                entries_.erase(std::next(it).base());
                return;
            }
    }
    void Clear() { entries_.clear(); }
    // Calls, once each and in order, the handlers present at the call, taking each off before it runs: one
    // removed by an earlier handler is not called (its owner may be gone).
    void RaiseAndClear(Args... args) {
        const Token last = next_;
        while (!entries_.empty() && entries_.front().token <= last) {
            auto fn = std::move(entries_.front().fn);
            entries_.erase(entries_.begin());
            (*fn)(args...);
        }
    }
    bool Empty() const { return entries_.empty(); }
    std::size_t Count() const { return entries_.size(); }

    void operator()(Args... args) const { Raise(args...); }
    void Raise(Args... args) const {
        if (entries_.empty()) return;
        if (entries_.size() == 1) {
            auto h = entries_[0].fn;
            (*h)(args...);
            return;
        }
        std::vector<std::shared_ptr<Handler>> snapshot;
        snapshot.reserve(entries_.size());
        for (auto& e : entries_) snapshot.push_back(e.fn);
        for (auto& h : snapshot) (*h)(args...);
    }

private:
    struct Entry {
        Token token;
        const void* key;
        std::shared_ptr<Handler> fn;
    };
    std::vector<Entry> entries_;
    Token next_ = 0;
};

}  // namespace vorn
