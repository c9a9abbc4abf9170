#pragma once
// FIFO queue over a power-of-two ring. A pass that pops and pushes the same
// number of elements never allocates (a deque would trade blocks).

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace VornGame {

template <class T>
class FifoRing {
public:
    FifoRing() = default;
    FifoRing(const FifoRing&) = delete;
    FifoRing& operator=(const FifoRing&) = delete;

    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    void push(T v) {
        if (size_ == capacity_) Grow();
        buf_[(head_ + size_) & (capacity_ - 1)] = std::move(v);
        ++size_;
    }
    T& front() noexcept { return buf_[head_]; }
    // The element i places behind the front (i < size()).
    const T& at(size_t i) const noexcept { return buf_[(head_ + i) & (capacity_ - 1)]; }
    // Moves the front element out.
    T pop() noexcept {
        T v = std::move(buf_[head_]);
        if constexpr (!std::is_trivially_copyable_v<T>) buf_[head_] = T{};
        head_ = (head_ + 1) & (capacity_ - 1);
        --size_;
        return v;
    }
    // Moves the front element to the back: what pop() and push() of it do,
    // in one step that never allocates (a full ring only moves its head).
    void rotate() noexcept {
        // Locals: a store into the buffer may alias the counters for the compiler.
        const size_t mask = capacity_ - 1, head = head_;
        T* buf = buf_.get();
        const size_t tail = (head + size_) & mask;
        if (tail != head) buf[tail] = std::move(buf[head]);
        head_ = (head + 1) & mask;
    }
    // Raw access for a pass that walks the ring in place, after linearize():
    // element i behind the front is data()[i].
    T* data() noexcept { return buf_.get(); }
    // Makes the elements contiguous from data()[0], in order.
    void linearize() noexcept {
        if (head_ == 0) return;
        std::rotate(buf_.get(), buf_.get() + head_, buf_.get() + capacity_);
        head_ = 0;
    }
    // Keeps the first n elements (n <= size()).
    void truncate(size_t n) noexcept {
        while (size_ > n) {
            --size_;
            if constexpr (!std::is_trivially_copyable_v<T>) buf_[(head_ + size_) & (capacity_ - 1)] = T{};
        }
    }
    void clear() noexcept {
        while (size_ > 0) pop();
        head_ = 0;
    }

private:
    void Grow() {
        size_t newCap = capacity_ == 0 ? 16 : capacity_ * 2;
        auto nb = std::make_unique<T[]>(newCap);
        for (size_t i = 0; i < size_; ++i) nb[i] = std::move(buf_[(head_ + i) & (capacity_ - 1)]);
        buf_ = std::move(nb);
        capacity_ = newCap;
        head_ = 0;
    }

    std::unique_ptr<T[]> buf_;
    size_t capacity_ = 0;
    size_t head_ = 0;
    size_t size_ = 0;
};

}  // namespace VornGame
