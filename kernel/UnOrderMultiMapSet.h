#pragma once
// A set of values per key; a key is present only while its set is not empty.
// Keys and the values of each set keep the order in which they first came.

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

namespace VornGame {

template <class T, class K>
class UnOrderMultiMapSet : public tsl::ordered_map<T, tsl::ordered_set<K>> {
    using Base = tsl::ordered_map<T, tsl::ordered_set<K>>;

public:
    using Set = tsl::ordered_set<K>;

    void Add(const T& t, const K& k) {
        auto it = Base::find(t);
        if (it == Base::end()) it = Base::emplace(t, Set()).first;
        it.value().insert(k);
    }

    bool Remove(const T& t, const K& k) {
        auto it = Base::find(t);
        if (it == Base::end()) return false;
        if (it.value().erase(k) == 0) return false;
        if (it->second.empty()) Base::erase(it);
        return true;
    }

    // The indexer read: t's set, or, when t is absent, an empty set that is
    // not stored.
    const Set& Get(const T& t) const {
        auto it = Base::find(t);
        if (it == Base::end()) {
            static const Set empty;
            return empty;
        }
        return it->second;
    }

    bool Contains(const T& t, const K& k) const {
        auto it = Base::find(t);
        return it != Base::end() && it->second.count(k) != 0;
    }

    // Values over all keys, not the number of keys.
    size_t Count() const {
        size_t n = 0;
        for (const auto& kv : *this) n += kv.second.size();
        return n;
    }

    Base& GetDictionary() { return *this; }
};

}  // namespace VornGame
