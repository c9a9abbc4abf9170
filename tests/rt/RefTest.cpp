#include <gtest/gtest.h>

#include "platform/rt/Event.h"
#include "platform/rt/Ref.h"

namespace {

struct Probe : vorn::RefCounted {
    explicit Probe(int* deaths) : deaths(deaths) {}
    ~Probe() override { ++*deaths; }
    bool alive = true;
    bool IsAlive() const noexcept override { return alive; }
    int* deaths;
};

TEST(Ref, LastReferenceFreesAndDestroyedComparesEqualToNone) {
    int deaths = 0;
    vorn::Ref<Probe> a = vorn::MakeRef<Probe>(&deaths);
    {
        vorn::Ref<vorn::RefCounted> b = a;
        EXPECT_EQ(a->RefCount(), 2);
    }
    EXPECT_TRUE(a);
    a->alive = false;  // destroyed engine object: memory valid, compares equal to none
    EXPECT_FALSE(a);
    EXPECT_TRUE(a == nullptr);
    EXPECT_NE(a.Get(), nullptr);
    a.Reset();
    EXPECT_EQ(deaths, 1);
}

TEST(Event, RaiseUsesSnapshotAndRemovesLastEqualKey) {
    vorn::Event<int> ev;
    std::vector<std::string> seen;
    int key = 0;
    vorn::Event<int>::Token second = 0;
    ev.Add(&key, [&](int v) {
        seen.push_back("a" + std::to_string(v));
        ev.Remove(second);  // not called in this raise either; c still is
    });
    second = ev.Add([&](int v) { seen.push_back("b" + std::to_string(v)); });
    ev.Add(&key, [&](int v) { seen.push_back("c" + std::to_string(v)); });
    ev(1);
    ev.RemoveKey(&key);  // the last one added with the key
    ev(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "c1", "a2"}));
}

}  // namespace
