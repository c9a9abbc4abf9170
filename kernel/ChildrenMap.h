#pragma once
// The children of an entity by Id. Small or scattered sets of ids live in an
// open-addressing table; once a parent holds many children whose ids come in
// runs (ids from IdGenerator count up within a second), they move to pages of
// 64 neighbouring ids, so adding and removing children in creation order
// touches memory in order and a child costs about 8 bytes. Nothing depends on
// the order of iteration.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "kernel/FlatMap.h"
#include "kernel/IdPageMap.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"

namespace VornGame {

class Entity;

class ChildrenMap : public vorn::RefCounted {
    VORN_CLASS(ChildrenMap, vorn::RefCounted)
public:
    using Value = vorn::Ref<Entity>;
    // The table is checked for runs when it reaches this size, and at every doubling after.
    static constexpr size_t kFirstCheck = 256;
    // Paged when a page holds this many children on average (a page is 64 ids).
    static constexpr size_t kDensePage = 16;

    ChildrenMap() = default;

    size_t size() const noexcept { return paged_ ? pages_.size() : table_.size(); }
    bool empty() const noexcept { return size() == 0; }
    bool IsPaged() const noexcept { return paged_; }

    Value* Find(std::int64_t id) noexcept { return paged_ ? pages_.Find(id) : table_.Find(id); }
    const Value* Find(std::int64_t id) const noexcept { return const_cast<ChildrenMap*>(this)->Find(id); }
    bool Contains(std::int64_t id) const noexcept { return Find(id) != nullptr; }

    // False, and nothing stored, when the id is present.
    bool Insert(std::int64_t id, Value value) {
        if (paged_) return pages_.Insert(id, std::move(value));
        if (!table_.Insert(id, std::move(value))) return false;
        if (table_.size() >= nextCheck_) CheckForRuns();
        return true;
    }
    // Removes the id; the removed value is moved into *out when given.
    bool Erase(std::int64_t id, Value* out = nullptr) { return paged_ ? pages_.Erase(id, out) : table_.Erase(id, out); }
    // Empties the map and returns it to the table form (a pooled map is reused by any parent).
    void clear() {
        if (paged_) {
            pages_.clear();
            paged_ = false;
        }
        table_.clear();
        nextCheck_ = kFirstCheck;
    }

    // Range-for over a snapshot taken at begin(): elements have .key and
    // .value, and changing the map meanwhile skips nobody and crashes nothing.
    struct Entry {
        std::int64_t key = 0;
        Value value;
    };
    class Snapshot {
    public:
        using const_iterator = std::vector<Entry>::const_iterator;
        explicit Snapshot(const ChildrenMap& map) {
            entries_.reserve(map.size());
            map.ForEach([this](std::int64_t id, const Value& v) { entries_.push_back({id, v}); });
        }
        const_iterator begin() const { return entries_.begin(); }
        const_iterator end() const { return entries_.end(); }

    private:
        std::vector<Entry> entries_;
    };
    Snapshot Entries() const { return Snapshot(*this); }

    // Calls f(id, value) for every child.
    template <class F>
    void ForEach(F&& f) const {
        if (paged_) {
            pages_.ForEach(f);
        } else {
            for (const auto& slot : table_) f(slot.key, slot.value);
        }
    }

private:
    void CheckForRuns() {
        nextCheck_ = table_.size() * 2;
        std::vector<std::uint64_t> pageKeys;
        pageKeys.reserve(table_.size());
        for (const auto& slot : table_) pageKeys.push_back(IdPageMap<Value>::PageKey(slot.key));
        std::sort(pageKeys.begin(), pageKeys.end());
        const size_t pages = static_cast<size_t>(std::unique(pageKeys.begin(), pageKeys.end()) - pageKeys.begin());
        if (table_.size() < pages * kDensePage) return;
        for (auto& slot : table_) pages_.Insert(slot.key, std::move(slot.value));
        table_.clear();
        paged_ = true;
    }

    FlatMap<std::int64_t, Value> table_;
    IdPageMap<Value> pages_;
    size_t nextCheck_ = kFirstCheck;
    bool paged_ = false;
};

}  // namespace VornGame
