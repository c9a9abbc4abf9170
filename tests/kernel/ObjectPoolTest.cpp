// ObjectPool, ListComponent and the two multi-value maps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/ListComponent.h"
#include "kernel/ObjectPool.h"
#include "kernel/UnOrderMultiMap.h"
#include "kernel/UnOrderMultiMapSet.h"

using namespace VornGame;
using vorn::Ref;

namespace VornKernelTests {

class Crate : public vorn::RefCounted {
    VORN_CLASS(Crate, vorn::RefCounted)
public:
    int mark = 0;
};
VORN_TYPE(Crate);

TEST(ObjectPoolTest, ReusesByTypeInRecycleOrderAndKeepsAtMost1001) {
    ObjectPool pool;
    const vorn::rt::Type* type = vorn::rt::TypeOf<Crate>();
    Ref<vorn::RefCounted> fresh = pool.Fetch(type);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->GetType(), type);

    Ref<Crate> a = vorn::MakeRef<Crate>(), b = vorn::MakeRef<Crate>();
    a->mark = 7;
    pool.Recycle(a.Get());
    pool.Recycle(b.Get());
    EXPECT_EQ(pool.Fetch<Crate>(), a);  // as it was recycled: nothing reset
    EXPECT_EQ(a->mark, 7);
    EXPECT_EQ(pool.Fetch(type), b);
    EXPECT_NE(pool.Fetch<Crate>(), b);  // empty again: a new one

    std::vector<Ref<Crate>> many;
    for (int i = 0; i < 1002; ++i) {
        many.push_back(vorn::MakeRef<Crate>());
        pool.Recycle(many.back().Get());
    }
    EXPECT_EQ(pool.Count(type), 1001u);
}

TEST(ObjectPoolTest, ASecondRecycleOfAQueuedObjectDoesNothing) {
    ObjectPool pool;
    Ref<Crate> a = vorn::MakeRef<Crate>();
    pool.Recycle(a.Get());
    pool.Recycle(a.Get());
    EXPECT_EQ(pool.Count(vorn::rt::TypeOf<Crate>()), 1u);
    Ref<Crate> first = pool.Fetch<Crate>();
    Ref<Crate> second = pool.Fetch<Crate>();
    EXPECT_EQ(first, a);
    EXPECT_NE(second, a);  // never handed to two owners
    // Once fetched it may come back again.
    pool.Recycle(a.Get());
    EXPECT_EQ(pool.Count(vorn::rt::TypeOf<Crate>()), 1u);
}

TEST(ObjectPoolTest, ListComponentComesBackEmptyAfterDispose) {
    Ref<ObjectPool> pool = vorn::MakeRef<ObjectPool>();
    pool->Register();
    {
        Ref<ListComponent<int>> list = ListComponent<int>::Create();
        list->push_back(1);
        list->push_back(2);
        ListComponent<int>* raw = list.Get();
        list->Dispose();
        Ref<ListComponent<int>> again = ListComponent<int>::Create();
        EXPECT_EQ(again.Get(), raw);
        EXPECT_TRUE(again->empty());
    }
    pool->Destroy();
}

TEST(MultiMapTest, UnOrderMultiMapKeepsDuplicatesAndDropsEmptyKeys) {
    UnOrderMultiMap<std::string, int> m;
    m.Add("a", 1);
    m.Add("a", 1);
    m.Add("a", 2);
    EXPECT_EQ(m.GetAll("a"), (std::vector<int>{1, 1, 2}));
    EXPECT_TRUE(m.Remove("a", 1));
    EXPECT_EQ(m.GetAll("a"), (std::vector<int>{1, 2}));
    EXPECT_FALSE(m.Remove("a", 9));
    EXPECT_FALSE(m.Remove("b", 1));
    EXPECT_TRUE(m.Contains("a", 2));
    EXPECT_EQ(m.GetOne("a"), 1);
    EXPECT_TRUE(m.Remove("a", 1));
    EXPECT_TRUE(m.Remove("a", 2));
    EXPECT_EQ(m.Get("a"), nullptr);
    EXPECT_TRUE(m.GetAll("a").empty());
    EXPECT_EQ(m.GetOne("a"), 0);
    EXPECT_EQ(m.size(), 0u);
}

TEST(MultiMapTest, UnOrderMultiMapSetCountsValuesAndReadsAbsentKeysWithoutStoring) {
    UnOrderMultiMapSet<std::string, int> m;
    m.Add("a", 1);
    m.Add("a", 1);
    m.Add("a", 2);
    m.Add("b", 1);
    EXPECT_EQ(m.Count(), 3u);
    EXPECT_EQ(m.size(), 2u);
    EXPECT_TRUE(m.Get("c").empty());
    EXPECT_EQ(m.size(), 2u);
    EXPECT_TRUE(m.Remove("b", 1));
    EXPECT_FALSE(m.Remove("b", 1));
    EXPECT_FALSE(m.GetDictionary().count("b"));
    EXPECT_TRUE(m.Contains("a", 2));
    EXPECT_FALSE(m.Contains("b", 1));
}

}  // namespace VornKernelTests
