#pragma once
// A list of values per key; a key is present only while its list is not empty
// (as long as values go through Add and Remove). Keys keep the order in which
// they were first added.

#include <algorithm>
#include <vector>

#include <tsl/ordered_map.h>

namespace VornGame {

template <class T, class K>
class UnOrderMultiMap : public tsl::ordered_map<T, std::vector<K>> {
    using Base = tsl::ordered_map<T, std::vector<K>>;

public:
    void Add(const T& t, K k) {
        auto it = Base::find(t);
        if (it == Base::end()) it = Base::emplace(t, std::vector<K>()).first;
        it.value().push_back(std::move(k));
    }

    bool Remove(const T& t, const K& k) {
        auto it = Base::find(t);
        if (it == Base::end()) return false;
        auto& list = it.value();
        auto pos = std::find(list.begin(), list.end(), k);
        if (pos == list.end()) return false;
        list.erase(pos);
        if (list.empty()) Base::erase(it);
        return true;
    }

    // A copy of t's list; empty when t is absent.
    std::vector<K> GetAll(const T& t) const {
        auto it = Base::find(t);
        return it == Base::end() ? std::vector<K>() : it->second;
    }

    // The indexer read: t's list itself, or null when absent.
    const std::vector<K>* Get(const T& t) const {
        auto it = Base::find(t);
        return it == Base::end() ? nullptr : &it->second;
    }

    // The first value of t's list, or a default value.
    K GetOne(const T& t) const {
        auto it = Base::find(t);
        if (it == Base::end() || it->second.empty()) return K{};
        return it->second.front();
    }

    bool Contains(const T& t, const K& k) const {
        auto it = Base::find(t);
        return it != Base::end() && std::find(it->second.begin(), it->second.end(), k) != it->second.end();
    }
};

}  // namespace VornGame
