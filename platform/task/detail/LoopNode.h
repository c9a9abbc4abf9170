#pragma once
// Intrusive queue entries of the player loop. A waiting coroutine keeps its
// node inside its own frame, so waiting allocates nothing per frame, and a
// node unlinks itself in O(1) when a cancellation wakes it early.

#include "platform/task/PlayerLoop.h"

namespace vorn::task::detail {

struct LoopNode {
    LoopNode() = default;
    // A copy is a fresh, unlinked node with the same behaviour.
    LoopNode(const LoopNode& o) noexcept : run(o.run) {}
    LoopNode& operator=(const LoopNode&) = delete;

    bool IsLinked() const noexcept { return next != nullptr; }

    LoopNode* prev = nullptr;
    LoopNode* next = nullptr;
    // Called when the node's turn comes; `drop` is true when the loop is being
    // cleared: a waiter then resumes with a cancellation, other work is dropped.
    // The node is unlinked before the call and may link itself again.
    void (*run)(LoopNode* self, bool drop) = nullptr;
};

// Main thread only: links `node` to run at the next run of `timing`.
void Enqueue(Timing timing, LoopNode* node) noexcept;
// Any thread: links `node` to the main-thread inbox.
void EnqueueInbox(LoopNode* node) noexcept;
// Main thread only: removes a node from a timing queue (no-op when unlinked).
void Unlink(LoopNode* node) noexcept;

}  // namespace vorn::task::detail
