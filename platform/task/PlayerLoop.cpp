#include "platform/task/PlayerLoop.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/task/detail/LoopNode.h"

namespace vorn::task {
namespace detail {
namespace {

// A circular list with a sentinel.
struct NodeList {
    NodeList() { head.prev = head.next = &head; }
    NodeList(const NodeList&) = delete;

    bool Empty() const { return head.next == &head; }
    void PushBack(LoopNode* n) {
        n->prev = head.prev;
        n->next = &head;
        head.prev->next = n;
        head.prev = n;
    }
    LoopNode* PopFront() {
        LoopNode* n = head.next;
        UnlinkNode(n);
        return n;
    }
    // Moves every node of `from` to the end of this list.
    void SpliceFrom(NodeList& from) {
        if (from.Empty()) return;
        LoopNode* first = from.head.next;
        LoopNode* last = from.head.prev;
        from.head.prev = from.head.next = &from.head;
        first->prev = head.prev;
        last->next = &head;
        head.prev->next = first;
        head.prev = last;
    }
    static void UnlinkNode(LoopNode* n) {
        n->prev->next = n->next;
        n->next->prev = n->prev;
        n->prev = n->next = nullptr;
    }

    LoopNode head;
};

struct FunctionNode : LoopNode {
    explicit FunctionNode(std::function<void()> f) : fn(std::move(f)) { run = &Run; }
    static void Run(LoopNode* self, bool drop) {
        auto* node = static_cast<FunctionNode*>(self);
        auto fn = std::move(node->fn);
        delete node;
        if (!drop) fn();
    }
    std::function<void()> fn;
};

constexpr int kTimingCount = 4;

struct LoopState {
    NodeList queues[kTimingCount];
    std::mutex inboxLock;
    NodeList inbox;
    std::atomic<std::thread::id> mainThread{};
};

// Never destroyed: pool threads may still post to the inbox while the
// process exits.
LoopState& S() {
    static LoopState* s = new LoopState;
    return *s;
}

// Runs every node of `from` once, in order; nodes linked again during the
// pass go to wherever they link themselves.
void RunAll(NodeList& from, bool drop) {
    NodeList batch;
    batch.SpliceFrom(from);
    while (!batch.Empty()) {
        LoopNode* n = batch.PopFront();
        n->run(n, drop);
    }
}

}  // namespace

void Enqueue(Timing timing, LoopNode* node) noexcept { S().queues[static_cast<int>(timing)].PushBack(node); }

void EnqueueInbox(LoopNode* node) noexcept {
    auto& s = S();
    std::lock_guard lock(s.inboxLock);
    s.inbox.PushBack(node);
}

void Unlink(LoopNode* node) noexcept {
    if (node->IsLinked()) NodeList::UnlinkNode(node);
}

}  // namespace detail

void PlayerLoop::Run(Timing timing) { detail::RunAll(detail::S().queues[static_cast<int>(timing)], false); }

void PlayerLoop::Post(Timing timing, std::function<void()> fn) {
    detail::Enqueue(timing, new detail::FunctionNode(std::move(fn)));
}

void PlayerLoop::PostFromAnyThread(std::function<void()> fn) {
    detail::EnqueueInbox(new detail::FunctionNode(std::move(fn)));
}

void PlayerLoop::DrainInbox() {
    auto& s = detail::S();
    detail::NodeList batch;
    {
        std::lock_guard lock(s.inboxLock);
        batch.SpliceFrom(s.inbox);
    }
    detail::RunAll(batch, false);
}

bool PlayerLoop::IsMainThread() { return detail::S().mainThread.load() == std::this_thread::get_id(); }

void PlayerLoop::SetMainThread() { detail::S().mainThread.store(std::this_thread::get_id()); }

namespace detail {
extern thread_local bool discardingCancellations;
}

void PlayerLoop::Clear() {
    auto& s = detail::S();
    // The cancellations this causes are not the tasks' own: forgotten tasks
    // that end by them are not reported.
    struct Quiet {
        Quiet() { detail::discardingCancellations = true; }
        ~Quiet() { detail::discardingCancellations = false; }
    } quiet;
    // Waiters resume with a cancellation so that their frames finish; what
    // they queue while unwinding is cleared by the next round.
    for (int round = 0; round < 16; ++round) {
        bool any = false;
        for (auto& q : s.queues) {
            any |= !q.Empty();
            detail::RunAll(q, true);
        }
        detail::NodeList batch;
        {
            std::lock_guard lock(s.inboxLock);
            batch.SpliceFrom(s.inbox);
        }
        any |= !batch.Empty();
        detail::RunAll(batch, true);
        if (!any) break;
    }
}

}  // namespace vorn::task
