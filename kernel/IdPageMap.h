#pragma once
// Map from 64-bit id to value for ids that are handed out in runs (instance
// ids: consecutive counters within a second). Ids are grouped in pages of 64
// neighbours found through an open-addressing directory, so visiting entities
// in creation order walks memory in order, and one directory look-up serves a
// whole page. A page leaves the map when its last id does; empty pages go to
// a free list shared by every map of the process (main thread only), since ids
// come and go in runs. The list keeps up to as many pages as were ever in use
// at once (at least kSparePages), so a game that makes and drops its entities
// in waves reuses the pages of the last wave instead of allocating them again;
// FreeSparePages trims it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "kernel/FlatMap.h"

namespace VornGame {

template <class V>
class IdPageMap {
    static constexpr unsigned kBits = 6;
    static constexpr size_t kSparePages = 8192;  // 4 MiB of pages
    static constexpr std::uint64_t kMask = (1u << kBits) - 1;
    struct Page {
        V slots[1u << kBits]{};
        std::uint64_t used = 0;
    };

public:
    IdPageMap() = default;
    IdPageMap(const IdPageMap&) = delete;
    IdPageMap& operator=(const IdPageMap&) = delete;
    ~IdPageMap() {
        for (auto& slot : pages_) Discard(slot.value);
    }

    size_t size() const noexcept { return size_; }

    V* Find(std::int64_t id) const noexcept {
        const std::uint64_t key = Key(id);
        Page* page;
        if (lastKey_ == key) [[likely]] {
            page = lastPage_;  // never null with a key
        } else {
            page = PageOf(key);
            if (page == nullptr) return nullptr;
        }
        unsigned i = Index(id);
        return (page->used >> i & 1u) ? &page->slots[i] : nullptr;
    }

    // False, and nothing stored, when the id is present.
    template <class VV>
    bool Insert(std::int64_t id, VV&& value) {
        std::uint64_t key = Key(id);
        Page* page = PageOf(key);
        if (page == nullptr) {
            auto& pool = Pool();
            if (pool.spare.empty()) {
                page = new Page();
            } else {
                page = pool.spare.back();
                pool.spare.pop_back();
            }
            if (++pool.live > pool.peak) pool.peak = pool.live;
            pages_.Insert(key, page);
            lastKey_ = key;
            lastPage_ = page;
        }
        unsigned i = Index(id);
        if (page->used >> i & 1u) return false;
        page->slots[i] = std::forward<VV>(value);
        page->used |= std::uint64_t{1} << i;
        ++size_;
        return true;
    }

    // Removes the id; the removed value is moved into *out when given.
    bool Erase(std::int64_t id, V* out = nullptr) {
        std::uint64_t key = Key(id);
        Page* page = PageOf(key);
        if (page == nullptr) return false;
        unsigned i = Index(id);
        if (!(page->used >> i & 1u)) return false;
        V removed = std::move(page->slots[i]);
        page->slots[i] = V{};
        page->used &= ~(std::uint64_t{1} << i);
        --size_;
        if (page->used == 0) {
            pages_.Erase(key);
            if (lastPage_ == page) Forget();
            Discard(page);
        }
        if (out) *out = std::move(removed);
        return true;
    }

    // Removes every entry (pages are kept for reuse, as far as the spare list goes).
    void clear() {
        for (auto& slot : pages_) {
            Page* page = slot.value;
            for (unsigned i = 0; i <= kMask; ++i) page->slots[i] = V{};
            page->used = 0;
            Discard(page);
        }
        pages_.clear();
        size_ = 0;
        Forget();
    }

    // Frees the empty pages kept for reuse (memory trimming, measurements).
    static void FreeSparePages() {
        auto& pool = Pool();
        for (Page* page : pool.spare) delete page;
        pool.spare.clear();
        pool.spare.shrink_to_fit();
        pool.peak = pool.live;
    }

    // The key of the page that holds an id.
    static std::uint64_t PageKey(std::int64_t id) noexcept { return Key(id); }

    // Calls f(id, value) for every entry.
    template <class F>
    void ForEach(F&& f) const {
        for (const auto& slot : pages_) {
            const Page* page = slot.value;
            for (unsigned i = 0; i <= kMask; ++i)
                if (page->used >> i & 1u) f(static_cast<std::int64_t>(slot.key << kBits | i), page->slots[i]);
        }
    }

private:
    static std::uint64_t Key(std::int64_t id) noexcept { return static_cast<std::uint64_t>(id) >> kBits; }
    static unsigned Index(std::int64_t id) noexcept {
        return static_cast<unsigned>(static_cast<std::uint64_t>(id) & kMask);
    }

    Page* PageOf(std::uint64_t key) const noexcept {
        if (lastKey_ == key) return lastPage_;
        Page* const* p = pages_.Find(key);
        if (p == nullptr) return nullptr;
        lastKey_ = key;
        lastPage_ = *p;
        return *p;
    }

    struct PagePool {
        std::vector<Page*> spare;
        size_t live = 0;  // pages held by maps
        size_t peak = 0;  // the most ever held at once (since the last trim)
    };
    // Never destroyed: maps may outlive static destruction.
    static PagePool& Pool() {
        static auto* pool = new PagePool();
        return *pool;
    }
    // A page leaving its map, to the free list or freed.
    static void Discard(Page* page) {
        auto& pool = Pool();
        if (pool.live > 0) --pool.live;
        if (page->used == 0 && pool.spare.size() < std::max(kSparePages, pool.peak))
            pool.spare.push_back(page);
        else
            delete page;
    }

    FlatMap<std::uint64_t, Page*> pages_;
    size_t size_ = 0;
    // The page of the last look-up: runs of ids skip the directory. No id
    // has the key kNoKey (a key has its top bits clear), so one compare tells.
    static constexpr std::uint64_t kNoKey = ~std::uint64_t{0};
    void Forget() noexcept {
        lastKey_ = kNoKey;
        lastPage_ = nullptr;
    }
    mutable std::uint64_t lastKey_ = kNoKey;
    mutable Page* lastPage_ = nullptr;
};

}  // namespace VornGame
