#pragma once
// Dictionaries that report every change to their listeners: SyncIDictionary over any map with the standard
// map interface (given to the constructor and shared with the caller), SyncDictionary over a hash map with an
// optional key equality. Abstract: game code derives a concrete type. Not synchronised; a listener that
// changes the dictionary from its callback causes a nested callback.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/rt/Event.h"
#include "platform/rt/Exception.h"

namespace SyncDetail {

template <class K>
std::string KeyText(const K& key) {
    if constexpr (fmt::is_formattable<K>::value)
        return fmt::format("{}", key);
    else
        return std::string();
}

// A live view of the keys or values of a map.
template <class Map, bool Keys>
class MapView {
public:
    explicit MapView(const Map* map) : map_(map) {}
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::conditional_t<Keys, typename Map::key_type, typename Map::mapped_type>;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        iterator() = default;
        explicit iterator(typename Map::const_iterator it) : it_(it) {}
        reference operator*() const {
            if constexpr (Keys)
                return it_->first;
            else
                return it_->second;
        }
        pointer operator->() const { return &**this; }
        iterator& operator++() {
            ++it_;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++it_;
            return old;
        }
        bool operator==(const iterator&) const = default;

    private:
        typename Map::const_iterator it_;
    };
    iterator begin() const { return iterator(map_->begin()); }
    iterator end() const { return iterator(map_->end()); }
    int Count() const { return static_cast<int>(map_->size()); }

private:
    const Map* map_;
};

}  // namespace SyncDetail

template <class TKey, class TValue, class Map = std::unordered_map<TKey, TValue>>
class SyncIDictionary {
public:
    enum class Operation : std::uint8_t { OP_ADD = 0, OP_CLEAR = 1, OP_REMOVE = 2, OP_SET = 3 };
    // (op, key, item)
    using SyncDictionaryChanged = std::function<void(Operation, TKey, TValue)>;
    using Pair = std::pair<TKey, TValue>;

    virtual ~SyncIDictionary() = default;

    vorn::Event<Operation, TKey, TValue> Callback;
    std::shared_ptr<Map> objects;
    bool IsReadOnly() const { return false; }

    int Count() const { return static_cast<int>(objects->size()); }

    // KeyNotFoundException for a missing key (nothing is inserted).
    const TValue& operator[](const TKey& key) const {
        auto it = objects->find(key);
        if (it == objects->end())
            throw vorn::KeyNotFoundException("The given key '" + SyncDetail::KeyText(key) +
                                             "' was not present in the dictionary.");
        return it->second;
    }
    // The indexer write: OP_SET when the key was present, else OP_ADD.
    void Set(const TKey& key, TValue value) {
        auto it = objects->find(key);
        const bool existed = it != objects->end();
        if (existed)
            it->second = value;
        else
            objects->emplace(key, value);
        Report(existed ? Operation::OP_SET : Operation::OP_ADD, key, std::move(value));
    }
    // ArgumentException for a key already present, before any callback.
    void Add(const TKey& key, TValue value) {
        if (!objects->emplace(key, value).second)
            throw vorn::ArgumentException("An item with the same key has already been added. Key: " +
                                          SyncDetail::KeyText(key));
        Report(Operation::OP_ADD, key, std::move(value));
    }
    void Add(const Pair& item) { Add(item.first, item.second); }

    bool Remove(const TKey& key) {
        auto it = objects->find(key);
        if (it == objects->end()) return false;
        TValue old = std::move(it->second);
        objects->erase(it);
        Report(Operation::OP_REMOVE, key, std::move(old));
        return true;
    }
    // Removes the pair's key whatever value is stored and reports the pair's value.
    bool Remove(const Pair& item) {
        auto it = objects->find(item.first);
        if (it == objects->end()) return false;
        objects->erase(it);
        Report(Operation::OP_REMOVE, item.first, item.second);
        return true;
    }
    void Clear() {
        objects->clear();
        Report(Operation::OP_CLEAR, TKey{}, TValue{});
    }
    // Empties the dictionary without a callback.
    void Reset() { objects->clear(); }

    bool ContainsKey(const TKey& key) const { return objects->find(key) != objects->end(); }
    bool TryGetValue(const TKey& key, TValue& value) const {
        auto it = objects->find(key);
        if (it == objects->end()) {
            value = TValue{};
            return false;
        }
        value = it->second;
        return true;
    }
    // The key is present and its value equals the pair's.
    bool Contains(const Pair& item) const {
        auto it = objects->find(item.first);
        return it != objects->end() && it->second == item.second;
    }
    SyncDetail::MapView<Map, true> Keys() const { return SyncDetail::MapView<Map, true>(objects.get()); }
    SyncDetail::MapView<Map, false> Values() const { return SyncDetail::MapView<Map, false>(objects.get()); }
    auto begin() const { return objects->cbegin(); }
    auto end() const { return objects->cend(); }
    auto GetEnumerator() const { return objects->cbegin(); }

    // Writes the pairs in enumeration order into array from arrayIndex on; the array keeps its length.
    void CopyTo(std::vector<Pair>& array, int arrayIndex) const {
        if (arrayIndex < 0 || static_cast<std::size_t>(arrayIndex) > array.size()) {
            vorn::ArgumentOutOfRangeException e("Array Index Out of Range");
            e.Data()["ParamName"] = "arrayIndex";
            throw e;
        }
        if (array.size() - static_cast<std::size_t>(arrayIndex) < objects->size())
            throw vorn::ArgumentException("SyncDictionary中的项数大于arrayIndex到目标数组末尾的可用空间");
        std::size_t i = static_cast<std::size_t>(arrayIndex);
        for (const auto& [k, v] : *objects) array[i++] = Pair(k, v);
    }

protected:
    explicit SyncIDictionary(std::shared_ptr<Map> map)
        : objects(map ? std::move(map) : throw vorn::ArgumentNullException("objects")) {}

    virtual void SerializeKey(const TKey& /*item*/) {}
    virtual void SerializeItem(const TValue& /*item*/) {}

private:
    void Report(Operation op, const TKey& key, TValue item) {
        if (!Callback.Empty()) Callback.Raise(op, key, std::move(item));
    }
};

// Key equality for SyncDictionary: equal keys must hash alike. Empty functions mean == and std::hash.
template <class TKey>
struct SyncKeyComparer {
    std::function<bool(const TKey&, const TKey&)> equals;
    std::function<std::size_t(const TKey&)> hash;
};

namespace SyncDetail {

template <class K>
struct Hash {
    std::function<std::size_t(const K&)> fn;
    std::size_t operator()(const K& k) const { return fn ? fn(k) : std::hash<K>{}(k); }
};
template <class K>
struct Equal {
    std::function<bool(const K&, const K&)> fn;
    bool operator()(const K& a, const K& b) const { return fn ? fn(a, b) : a == b; }
};
template <class K, class V>
using HashMap = std::unordered_map<K, V, Hash<K>, Equal<K>>;

}  // namespace SyncDetail

template <class TKey, class TValue>
class SyncDictionary : public SyncIDictionary<TKey, TValue, SyncDetail::HashMap<TKey, TValue>> {
    using Base = SyncIDictionary<TKey, TValue, SyncDetail::HashMap<TKey, TValue>>;

protected:
    SyncDictionary() : Base(std::make_shared<SyncDetail::HashMap<TKey, TValue>>()) {}
    explicit SyncDictionary(SyncKeyComparer<TKey> eq)
        : Base(std::make_shared<SyncDetail::HashMap<TKey, TValue>>(0, SyncDetail::Hash<TKey>{std::move(eq.hash)},
                                                                   SyncDetail::Equal<TKey>{std::move(eq.equals)})) {}
};
