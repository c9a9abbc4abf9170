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
    // UI toolkit 0, tweens 20, audio positions 30 (update); canvas layout 100 (late update).
    static Token Add(FramePhase phase, int order, std::function<void()> fn) {
        PhaseList& p = L(phase);
        Token t = ++Next();
        // Added while the phase runs: joins after the run, so it first runs next frame.
        if (p.running > 0)
            p.pending.push_back(Entry{t, order, std::move(fn)});
        else
            Insert(p.hooks, Entry{t, order, std::move(fn)});
        return t;
    }
    static void Remove(Token t) {
        for (auto phase : {FramePhase::EarlyUpdate, FramePhase::Update, FramePhase::LateUpdate}) {
            PhaseList& p = L(phase);
            if (Erase(p.pending, t)) return;
            if (p.running > 0) {
                // The list is being walked (the hook may be the caller): mark it, the run drops it.
                for (auto& e : p.hooks)
                    if (e.token == t) {
                        e.removed = true;
                        return;
                    }
            } else if (Erase(p.hooks, t)) {
                return;
            }
        }
    }
    // Drops every hook (engine reset between tests).
    static void Clear() {
        for (auto phase : {FramePhase::EarlyUpdate, FramePhase::Update, FramePhase::LateUpdate}) {
            PhaseList& p = L(phase);
            p.pending.clear();
            if (p.running > 0)
                for (auto& e : p.hooks) e.removed = true;
            else
                p.hooks.clear();
        }
    }
    static void Run(FramePhase phase) {
        // No copy per frame: while the phase runs the list neither grows nor shrinks (adds wait in
        // `pending`, removals only mark), so indices stay valid and a hook may add or remove hooks.
        PhaseList& p = L(phase);
        struct Scope {
            PhaseList& p;
            ~Scope() {
                if (--p.running > 0) return;
                std::erase_if(p.hooks, [](const Entry& e) { return e.removed; });
                for (auto& e : p.pending) Insert(p.hooks, std::move(e));
                p.pending.clear();
            }
        } scope{p};
        ++p.running;
        const std::size_t n = p.hooks.size();
        for (std::size_t i = 0; i < n; ++i)
            if (!p.hooks[i].removed) p.hooks[i].fn();
    }

private:
    struct Entry {
        Token token;
        int order;
        std::function<void()> fn;
        bool removed = false;
    };
    struct PhaseList {
        std::vector<Entry> hooks;    // lowest order first; equal orders in adding order
        std::vector<Entry> pending;  // added while running
        int running = 0;             // nesting depth of Run
    };
    static void Insert(std::vector<Entry>& list, Entry e) {
        auto it = list.begin();
        while (it != list.end() && it->order <= e.order) ++it;
        list.insert(it, std::move(e));
    }
    static bool Erase(std::vector<Entry>& list, Token t) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->token == t) {
                list.erase(it);
                return true;
            }
        return false;
    }
    static PhaseList& L(FramePhase p) {
        static PhaseList lists[3];
        return lists[static_cast<int>(p)];
    }
    static Token& Next() {
        static Token n = 0;
        return n;
    }
};

}  // namespace vorn::engine
