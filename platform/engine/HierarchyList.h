#pragma once
// The children of a transform, or the roots of a scene, in sibling order. A vector with a gap at its front:
// objects parked under one holder (pools) leave from the front and join at the back, so either end costs
// O(1) (amortised), and an empty list — every leaf — takes no memory of its own.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/rt/Ref.h"

namespace vorn::engine {

template <class T>
class HierarchyList {
public:
    using value_type = Ref<T>;
    using iterator = Ref<T>*;
    using const_iterator = const Ref<T>*;

    iterator begin() { return items_.data() + head_; }
    iterator end() { return items_.data() + items_.size(); }
    const_iterator begin() const { return items_.data() + head_; }
    const_iterator end() const { return items_.data() + items_.size(); }
    std::size_t size() const { return items_.size() - head_; }
    bool empty() const { return size() == 0; }
    Ref<T>& operator[](std::size_t i) { return items_[head_ + i]; }
    const Ref<T>& operator[](std::size_t i) const { return items_[head_ + i]; }
    Ref<T>& front() { return items_[head_]; }
    Ref<T>& back() { return items_.back(); }

    void push_back(Ref<T> item) {
        if (head_ > 0 && items_.size() == items_.capacity()) Compact();
        items_.push_back(std::move(item));
    }

    iterator insert(const_iterator pos, Ref<T> item) {
        const std::size_t i = Index(pos);
        if (head_ > 0 && i < size() / 2) {
            // Into the gap: the front part moves down by one.
            --head_;
            std::move(items_.begin() + static_cast<std::ptrdiff_t>(head_ + 1),
                      items_.begin() + static_cast<std::ptrdiff_t>(head_ + 1 + i),
                      items_.begin() + static_cast<std::ptrdiff_t>(head_));
            items_[head_ + i] = std::move(item);
            return begin() + i;
        }
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(head_ + i), std::move(item));
        return begin() + i;
    }

    iterator erase(const_iterator pos) {
        const std::size_t i = Index(pos);
        if (i < size() / 2) {
            // The shorter side moves: the front part goes up by one and the gap grows.
            std::move_backward(items_.begin() + static_cast<std::ptrdiff_t>(head_),
                               items_.begin() + static_cast<std::ptrdiff_t>(head_ + i),
                               items_.begin() + static_cast<std::ptrdiff_t>(head_ + i + 1));
            items_[head_] = nullptr;
            ++head_;
        } else {
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(head_ + i));
        }
        if (head_ == items_.size()) clear();
        return begin() + i;
    }

    iterator erase(const_iterator first, const_iterator last) {
        const std::size_t i = Index(first), n = static_cast<std::size_t>(last - first);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(head_ + i),
                     items_.begin() + static_cast<std::ptrdiff_t>(head_ + i + n));
        if (head_ == items_.size()) clear();
        return begin() + i;
    }

    void clear() {
        items_.clear();
        head_ = 0;
    }

private:
    std::size_t Index(const_iterator pos) const { return static_cast<std::size_t>(pos - begin()); }
    void Compact() {
        items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }

    std::vector<Ref<T>> items_;
    std::size_t head_ = 0;  // the gap: items_[0, head_) are empty
};

}  // namespace vorn::engine
