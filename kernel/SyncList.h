#pragma once
// A list that reports every change to its listeners, for state that views observe. Abstract: game code
// derives a concrete list per element type. Not synchronised; a listener that changes the list from its
// callback sees its change applied and causes a nested callback.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rt/Event.h"
#include "platform/rt/Exception.h"

template <class T>
class SyncList {
public:
    enum class Operation : std::uint8_t { OP_ADD = 0, OP_CLEAR = 1, OP_INSERT = 2, OP_REMOVEAT = 3, OP_SET = 4 };
    // (op, itemIndex, oldItem, newItem)
    using SyncListChanged = std::function<void(Operation, int, T, T)>;
    using Comparer = std::function<bool(const T&, const T&)>;

    // Reads the list live: changes made while enumerating are seen, not detected.
    struct Enumerator {
        const SyncList* list = nullptr;
        int index = -1;
        T Current{};

        bool MoveNext() {
            ++index;
            if (index >= list->Count()) return false;
            Current = (*list->objects)[static_cast<std::size_t>(index)];
            return true;
        }
        void Reset() { index = -1; }
        void Dispose() {}
    };

    // Indexes live as well, so the list may grow or shrink under a range-for without dangling.
    class iterator {
    public:
        iterator(const SyncList* list, int index) : list_(list), index_(index) {}
        const T& operator*() const { return (*list_)[index_]; }
        iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator!=(const iterator& o) const { return index_ < list_->Count() && index_ != o.index_; }

    private:
        const SyncList* list_;
        int index_;
    };

    virtual ~SyncList() = default;

    vorn::Event<Operation, int, T, T> Callback;
    std::shared_ptr<std::vector<T>> objects;
    Comparer comparer;
    bool IsReadOnly() const { return false; }

    int Count() const { return static_cast<int>(objects->size()); }

    const T& operator[](int index) const {
        CheckIndex(index, Count());
        return (*objects)[static_cast<std::size_t>(index)];
    }
    // Writes unless the comparer finds the old item equal to the value.
    void Set(int index, T value) {
        CheckIndex(index, Count());
        T& slot = (*objects)[static_cast<std::size_t>(index)];
        if (comparer(slot, value)) return;
        T old = std::move(slot);
        slot = value;
        Report(Operation::OP_SET, index, std::move(old), std::move(value));
    }

    void Add(T item) {
        objects->push_back(item);
        Report(Operation::OP_ADD, Count() - 1, T{}, std::move(item));
    }
    void Insert(int index, T item) {
        CheckIndex(index, Count() + 1);
        objects->insert(objects->begin() + index, item);
        Report(Operation::OP_INSERT, index, T{}, std::move(item));
    }
    void RemoveAt(int index) {
        CheckIndex(index, Count());
        T old = std::move((*objects)[static_cast<std::size_t>(index)]);
        objects->erase(objects->begin() + index);
        Report(Operation::OP_REMOVEAT, index, std::move(old), T{});
    }
    bool Remove(const T& item) {
        const int index = IndexOf(item);
        if (index < 0) return false;
        RemoveAt(index);
        return true;
    }
    void Clear() {
        objects->clear();
        Report(Operation::OP_CLEAR, 0, T{}, T{});
    }
    // Empties the list without a callback.
    void Reset() { objects->clear(); }

    int IndexOf(const T& item) const {
        for (int i = 0; i < Count(); ++i)
            if (comparer((*objects)[static_cast<std::size_t>(i)], item)) return i;
        return -1;
    }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    int FindIndex(const std::function<bool(const T&)>& match) const {
        for (int i = 0; i < Count(); ++i)
            if (match((*objects)[static_cast<std::size_t>(i)])) return i;
        return -1;
    }
    T Find(const std::function<bool(const T&)>& match) const {
        const int i = FindIndex(match);
        return i < 0 ? T{} : (*objects)[static_cast<std::size_t>(i)];
    }
    std::vector<T> FindAll(const std::function<bool(const T&)>& match) const {
        std::vector<T> out;
        for (const T& item : *objects)
            if (match(item)) out.push_back(item);
        return out;
    }
    // Writes the items into array from arrayIndex on; the array keeps its length.
    void CopyTo(std::vector<T>& array, int arrayIndex) const {
        if (arrayIndex < 0 || static_cast<std::size_t>(arrayIndex) > array.size())
            throw vorn::ArgumentOutOfRangeException("arrayIndex: the index is outside the array");
        if (array.size() - static_cast<std::size_t>(arrayIndex) < objects->size())
            throw vorn::ArgumentException("Destination array was not long enough.");
        std::copy(objects->begin(), objects->end(), array.begin() + arrayIndex);
    }

    Enumerator GetEnumerator() const { return Enumerator{this}; }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, -1); }

protected:
    // A null comparer means operator==.
    explicit SyncList(Comparer comparer = nullptr)
        : SyncList(std::make_shared<std::vector<T>>(), std::move(comparer)) {}
    // Over a list that stays shared with the caller.
    explicit SyncList(std::shared_ptr<std::vector<T>> list, Comparer comparer = nullptr)
        : objects(list ? std::move(list) : throw vorn::ArgumentNullException("objects")),
          comparer(comparer ? std::move(comparer) : Comparer([](const T& a, const T& b) { return a == b; })) {}

private:
    [[noreturn]] static void ThrowIndex() {
        throw vorn::ArgumentOutOfRangeException(
            "index: Index was out of range. Must be non-negative and less than the size of the collection.");
    }
    static void CheckIndex(int index, int limit) {
        if (index < 0 || index >= limit) ThrowIndex();
    }
    void Report(Operation op, int index, T oldItem, T newItem) {
        if (!Callback.Empty()) Callback.Raise(op, index, std::move(oldItem), std::move(newItem));
    }
};
