// The hierarchy list (children, scene roots) against a plain vector, with every erased item freed at once.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/engine/HierarchyList.h"

namespace EngineTests {
namespace {

using vorn::Ref;
using vorn::engine::HierarchyList;

// Counts the items that exist now; the Item constructor and destructor keep it, which shows
// whether the list still holds an erased item.
int& Alive() {
    static int alive = 0;
    return alive;
}

struct Item : vorn::RefCounted {
    explicit Item(int v) : value(v) { ++Alive(); }
    ~Item() override { --Alive(); }
    int value;
};

std::vector<int> Values(const HierarchyList<Item>& list) {
    std::vector<int> out;
    for (const auto& item : list) out.push_back(item->value);
    return out;
}

TEST(HierarchyListTest, MatchesAVectorThroughMixedEditsAndHoldsNothingItLetGo) {
    Alive() = 0;
    {
        HierarchyList<Item> list;
        std::vector<int> model;
        // The fixed seed gives the same edits on every run, so a failing step number can be
        // reproduced.
        std::uint32_t seed = 12345;
        auto next = [&](std::uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            // The lowest bits of such a generator repeat after a short period, so they are shifted
            // out before the modulo.
            return (seed >> 8) % n;
        };
        int made = 0;
        for (int step = 0; step < 4000; ++step) {
            const std::uint32_t op = next(10);
            // An empty model forces an append, so the erase branches below have at least one item.
            if (op < 4 || model.empty()) {  // join at the back, as pools do
                list.push_back(vorn::MakeRef<Item>(made));
                model.push_back(made++);
            } else if (op < 6) {  // the oldest leaves
                list.erase(list.begin());
                model.erase(model.begin());
            } else if (op < 8) {  // anywhere
                const auto i = static_cast<std::ptrdiff_t>(next(static_cast<std::uint32_t>(model.size())));
                const auto it = list.erase(list.begin() + i);
                model.erase(model.begin() + i);
                // The returned iterator stands at the erased index, which is now the next item, or
                // the end if the last one was erased.
                ASSERT_EQ(it - list.begin(), i);
            } else {  // a sibling index set
                // The extra 1 allows an insert at the very end.
                const auto i = static_cast<std::ptrdiff_t>(next(static_cast<std::uint32_t>(model.size() + 1)));
                const auto it = list.insert(list.begin() + i, vorn::MakeRef<Item>(made));
                model.insert(model.begin() + i, made++);
                ASSERT_EQ((*it)->value, model[static_cast<std::size_t>(i)]);
            }
            ASSERT_EQ(Values(list), model) << "step " << step;
            ASSERT_EQ(Alive(), static_cast<int>(model.size())) << "an item let go is still held, step " << step;
        }
        list.erase(list.begin() + 1, list.end());
        model.erase(model.begin() + 1, model.end());
        EXPECT_EQ(Values(list), model);
        EXPECT_EQ(Alive(), 1);
    }
    // Leaving the block destroyed the list, which has to release the last item.
    EXPECT_EQ(Alive(), 0);
}

}  // namespace
}  // namespace EngineTests
