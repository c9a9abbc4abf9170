#pragma once
// Open-addressing hash map for the kernel's hot tables (the system tables
// keyed by type, the children and components of an entity). Linear probing
// (load up to 7/8: Fibonacci hashing spreads runs of ids evenly) with
// backward-shift deletion: no tombstones, and clear() keeps the slots, so
// a map that is reused through the object pool allocates nothing in steady
// state. Iteration order is the slot order; nothing may depend on it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/rt/Ref.h"

namespace VornGame {

template <class K>
struct FlatHash {
    size_t operator()(const K& k) const noexcept {
        std::uint64_t x;
        if constexpr (std::is_pointer_v<K>) {
            x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(k));
        } else {
            x = static_cast<std::uint64_t>(k);
        }
        // Fibonacci multiply; the table takes the high bits.
        return static_cast<size_t>(x * 0x9E3779B97F4A7C15ull);
    }
};

namespace detail {
// A slot of a map whose values are never empty references marks itself used
// by its value, so a slot is a key and a pointer (16 bytes).
template <class V>
struct NullableRef : std::false_type {};
template <class T>
struct NullableRef<vorn::Ref<T>> : std::true_type {};

template <class K, class V, bool = NullableRef<V>::value>
struct FlatSlot {
    K key{};
    V value{};
    bool used = false;
    bool Used() const noexcept { return used; }
    void SetUsed(bool u) noexcept { used = u; }
};
template <class K, class V>
struct FlatSlot<K, V, true> {
    K key{};
    V value{};
    bool Used() const noexcept { return value.Get() != nullptr; }
    void SetUsed(bool) noexcept {}
};
}  // namespace detail

// With vorn::Ref values, a null reference is never stored.
template <class K, class V, class Hash = FlatHash<K>>
class FlatMap {
    using Slot = detail::FlatSlot<K, V>;

public:
    FlatMap() = default;
    FlatMap(const FlatMap&) = delete;
    FlatMap& operator=(const FlatMap&) = delete;
    FlatMap(FlatMap&& o) noexcept { Swap(o); }
    FlatMap& operator=(FlatMap&& o) noexcept {
        FlatMap(std::move(o)).Swap(*this);
        return *this;
    }

    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_t capacity() const noexcept { return capacity_; }

    V* Find(const K& key) noexcept {
        if (size_ == 0) return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.Used()) return nullptr;
            if (s.key == key) return &s.value;
        }
    }
    const V* Find(const K& key) const noexcept { return const_cast<FlatMap*>(this)->Find(key); }
    bool Contains(const K& key) const noexcept { return Find(key) != nullptr; }

    // Asks the cache for the key's home slot ahead of a lookup.
    void Prefetch(const K& key) const noexcept {
        if (capacity_ != 0) __builtin_prefetch(&slots_[Home(key)]);
    }

    // False, and nothing stored, when the key is present.
    template <class VV>
    bool Insert(const K& key, VV&& value) {
        if ((size_ + 1) * 8 > capacity_ * 7) Grow();
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.Used()) {
                s.key = key;
                s.value = std::forward<VV>(value);
                s.SetUsed(true);
                ++size_;
                return true;
            }
            if (s.key == key) return false;
        }
    }

    // Removes the key; the removed value is moved into *out when given.
    bool Erase(const K& key, V* out = nullptr) {
        if (size_ == 0) return false;
        size_t i = Home(key);
        for (;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.Used()) return false;
            if (s.key == key) break;
        }
        V removed = std::move(slots_[i].value);
        // Shift later members of the cluster back into the hole.
        size_t hole = i;
        for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            Slot& s = slots_[j];
            if (!s.Used()) break;
            size_t home = Home(s.key);
            // s may fill the hole when its home is not in (hole, j].
            bool between = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (between) continue;
            slots_[hole].key = s.key;
            slots_[hole].value = std::move(s.value);
            hole = j;
        }
        slots_[hole].key = K{};
        slots_[hole].value = V{};
        slots_[hole].SetUsed(false);
        --size_;
        if (out) *out = std::move(removed);
        return true;
    }

    void clear() noexcept {
        if (size_ == 0) return;
        for (size_t i = 0; i < capacity_; ++i) {
            if (slots_[i].Used()) {
                slots_[i].key = K{};
                slots_[i].value = V{};
                slots_[i].SetUsed(false);
            }
        }
        size_ = 0;
    }

    void reserve(size_t n) {
        while (n * 8 > capacity_ * 7) Grow();
    }

    void Swap(FlatMap& o) noexcept {
        std::swap(slots_, o.slots_);
        std::swap(capacity_, o.capacity_);
        std::swap(mask_, o.mask_);
        std::swap(shift_, o.shift_);
        std::swap(size_, o.size_);
    }

    template <bool Const>
    class Iter {
        using M = std::conditional_t<Const, const FlatMap, FlatMap>;

    public:
        Iter(M* m, size_t i) : m_(m), i_(i) { Skip(); }
        auto& operator*() const { return m_->slots_[i_]; }
        auto* operator->() const { return &m_->slots_[i_]; }
        Iter& operator++() {
            ++i_;
            Skip();
            return *this;
        }
        bool operator==(const Iter& o) const { return i_ == o.i_; }

    private:
        void Skip() {
            while (i_ < m_->capacity_ && !m_->slots_[i_].Used()) ++i_;
        }
        M* m_;
        size_t i_;
    };
    // Elements expose .key and .value.
    Iter<false> begin() { return Iter<false>(this, 0); }
    Iter<false> end() { return Iter<false>(this, capacity_); }
    Iter<true> begin() const { return Iter<true>(this, 0); }
    Iter<true> end() const { return Iter<true>(this, capacity_); }

private:
    size_t Home(const K& key) const noexcept { return Hash()(key) >> shift_; }

    void Grow() {
        size_t newCap = capacity_ == 0 ? 8 : capacity_ * 2;
        std::unique_ptr<Slot[]> old = std::move(slots_);
        size_t oldCap = capacity_;
        slots_ = std::make_unique<Slot[]>(newCap);
        capacity_ = newCap;
        mask_ = newCap - 1;
        shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(newCap));
        size_ = 0;
        for (size_t i = 0; i < oldCap; ++i) {
            if (!old[i].Used()) continue;
            for (size_t j = Home(old[i].key);; j = (j + 1) & mask_) {
                if (!slots_[j].Used()) {
                    slots_[j].key = old[i].key;
                    slots_[j].value = std::move(old[i].value);
                    slots_[j].SetUsed(true);
                    ++size_;
                    break;
                }
            }
        }
    }

    std::unique_ptr<Slot[]> slots_;
    size_t capacity_ = 0;
    size_t mask_ = 0;
    unsigned shift_ = 64;
    size_t size_ = 0;
};

}  // namespace VornGame
