#pragma once
// Per-frame work of platform layers that are not behaviours (HTTP poll,
// asset-system slice, UI toolkit ticks). The engine runs each list at its
// place in the frame, lowest order first.

#include <cstdint>
#include <functional>
#include <vector>

namespace vorn::engine {

enum class FramePhase { EarlyUpdate, Update, LateUpdate };

class FrameHooks {
public:
    using Token = std::uint64_t;

    // Orders used: HTTP poll 0, asset-system slice 10 (early update);
    // UI toolkit 0 (update).
    static Token Add(FramePhase phase, int order, std::function<void()> fn) {
        auto& list = L(phase);
        Token t = ++Next();
        auto it = list.begin();
        while (it != list.end() && it->order <= order) ++it;
        list.insert(it, Entry{t, order, std::move(fn)});
        return t;
    }
    static void Remove(Token t) {
        for (auto phase : {FramePhase::EarlyUpdate, FramePhase::Update, FramePhase::LateUpdate}) {
            auto& list = L(phase);
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->token == t) {
                    list.erase(it);
                    return;
                }
        }
    }
    // Drops every hook (engine reset between tests).
    static void Clear() {
        for (auto phase : {FramePhase::EarlyUpdate, FramePhase::Update, FramePhase::LateUpdate}) L(phase).clear();
    }
    static void Run(FramePhase phase) {
        // Copy: a hook may add or remove hooks while it runs.
        auto snapshot = L(phase);
        for (auto& e : snapshot) e.fn();
    }

private:
    struct Entry {
        Token token;
        int order;
        std::function<void()> fn;
    };
    static std::vector<Entry>& L(FramePhase p) {
        static std::vector<Entry> lists[3];
        return lists[static_cast<int>(p)];
    }
    static Token& Next() {
        static Token n = 0;
        return n;
    }
};

}  // namespace vorn::engine
