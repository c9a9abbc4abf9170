#pragma once
// Map from 64-bit id to value for ids that are handed out in runs (instance
// ids: consecutive counters within a second). Ids are grouped in pages of 64
// neighbours found through an open-addressing directory, so visiting entities
// in creation order walks memory in order, and one directory look-up serves a
// whole page. A page is freed when its last id leaves.

#include <cstdint>
#include <memory>
#include <utility>

#include "kernel/FlatMap.h"

namespace VornGame {

template <class V>
class IdPageMap {
    static constexpr unsigned kBits = 6;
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
        for (auto& slot : pages_) delete slot.value;
    }

    size_t size() const noexcept { return size_; }

    V* Find(std::int64_t id) const noexcept {
        Page* page = PageOf(Key(id));
        if (page == nullptr) return nullptr;
        unsigned i = Index(id);
        return (page->used >> i & 1u) ? &page->slots[i] : nullptr;
    }

    // False, and nothing stored, when the id is present.
    template <class VV>
    bool Insert(std::int64_t id, VV&& value) {
        std::uint64_t key = Key(id);
        Page* page = PageOf(key);
        if (page == nullptr) {
            page = new Page();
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
            if (lastPage_ == page) lastPage_ = nullptr;
            delete page;
        }
        if (out) *out = std::move(removed);
        return true;
    }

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
        if (lastPage_ != nullptr && lastKey_ == key) return lastPage_;
        Page* const* p = pages_.Find(key);
        if (p == nullptr) return nullptr;
        lastKey_ = key;
        lastPage_ = *p;
        return *p;
    }

    FlatMap<std::uint64_t, Page*> pages_;
    size_t size_ = 0;
    // The page of the last look-up: runs of ids skip the directory.
    mutable std::uint64_t lastKey_ = 0;
    mutable Page* lastPage_ = nullptr;
};

}  // namespace VornGame
