#pragma once
// Random picks, shuffled copies and a linear search over collections. Random numbers come from the engine's
// generator. The forms taking a pointer accept none, as game code may hold one.

#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/engine/Random.h"
#include "platform/rt/Exception.h"

namespace VornGame::Core {

class CollectionExt {
public:
    CollectionExt() = delete;

    // A random element; the default value for an empty collection.
    template <class C>
    static auto GetRandom(const C& collection) -> std::decay_t<decltype(*std::begin(collection))> {
        using T = std::decay_t<decltype(*std::begin(collection))>;
        const auto count = static_cast<int>(std::size(collection));
        if (count == 0) return T{};
        const int r = vorn::engine::Random::Range(0, count);
        auto it = std::begin(collection);
        std::advance(it, r);
        return *it;
    }
    // The default value for none, too.
    template <class C>
    static auto GetRandom(const C* collection) -> std::decay_t<decltype(*std::begin(*collection))> {
        if (collection == nullptr) return {};
        return GetRandom(*collection);
    }

    // The elements in random order: each step takes a random element out of a working copy (at the position
    // drawn, so equal or unequal-to-themselves elements cannot be mixed up) and appends it.
    template <class T>
    static std::vector<T> ListRandom(const std::vector<T>& list) {
        std::vector<T> work = list;
        std::vector<T> result;
        result.reserve(work.size());
        while (!work.empty()) {
            const int r = vorn::engine::Random::Range(0, static_cast<int>(work.size()));
            result.push_back(std::move(work[static_cast<std::size_t>(r)]));
            work.erase(work.begin() + r);
        }
        return result;
    }
    // None for none.
    template <class T>
    static std::optional<std::vector<T>> ListRandom(const std::vector<T>* list) {
        if (list == nullptr) return std::nullopt;
        return ListRandom(*list);
    }

    // The first element, in index order, for which `item` holds; the default value when none does.
    template <class T, class Pred>
    static T GFind(const std::vector<T>& list, Pred&& item) {
        for (const T& element : list)
            if (std::invoke(item, element)) return element;
        return T{};
    }
    // NullReferenceException for no list.
    template <class T, class Pred>
    static T GFind(const std::vector<T>* list, Pred&& item) {
        if (list == nullptr) throw vorn::NullReferenceException("GFind: no list");
        return GFind(*list, std::forward<Pred>(item));
    }
};

}  // namespace VornGame::Core
