// Observable list and dictionaries: every change and its callback, errors before callbacks, live reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/SyncDictionary.h"
#include "kernel/SyncList.h"

namespace {

class IntList : public SyncList<int> {
public:
    IntList() = default;
    explicit IntList(std::shared_ptr<std::vector<int>> shared) : SyncList<int>(std::move(shared)) {}
};

bool SameLetters(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

class NameList : public SyncList<std::string> {
public:
    NameList() : SyncList<std::string>(SameLetters) {}
};

using ListOp = SyncList<int>::Operation;
using ListEvent = std::tuple<ListOp, int, int, int>;

TEST(SyncList, EveryChangeReportsItsCallback) {
    IntList list;
    list.Add(1);  // no listener yet: nothing to report, nothing fails
    std::vector<ListEvent> events;
    list.Callback.Add([&](ListOp op, int i, int o, int n) { events.emplace_back(op, i, o, n); });

    list.Reset();
    list.Add(10);
    list.Add(20);
    list.Insert(1, 15);
    list.Set(0, 10);  // equal: nothing
    list.Set(0, 11);
    EXPECT_FALSE(list.Remove(99));
    EXPECT_TRUE(list.Remove(15));
    list.RemoveAt(0);
    list.Clear();
    list.Clear();  // already empty: still reported
    list.Add(5);
    list.Reset();

    const std::vector<ListEvent> want = {
        {ListOp::OP_ADD, 0, 0, 10},  {ListOp::OP_ADD, 1, 0, 20},      {ListOp::OP_INSERT, 1, 0, 15},
        {ListOp::OP_SET, 0, 10, 11}, {ListOp::OP_REMOVEAT, 1, 15, 0}, {ListOp::OP_REMOVEAT, 0, 11, 0},
        {ListOp::OP_CLEAR, 0, 0, 0}, {ListOp::OP_CLEAR, 0, 0, 0},     {ListOp::OP_ADD, 0, 0, 5},
    };
    EXPECT_EQ(events, want);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.IsReadOnly());
}

TEST(SyncList, IndexErrorsThrowBeforeAnyChange) {
    IntList list;
    list.Add(1);
    list.Add(2);
    int calls = 0;
    list.Callback.Add([&](ListOp, int, int, int) { ++calls; });
    using Op = void (*)(IntList&);
    const Op bad[] = {
        [](IntList& l) { (void)l[-1]; },   [](IntList& l) { (void)l[2]; },     [](IntList& l) { l.Set(2, 7); },
        [](IntList& l) { l.Set(-1, 7); },  [](IntList& l) { l.Insert(3, 7); }, [](IntList& l) { l.Insert(-1, 7); },
        [](IntList& l) { l.RemoveAt(2); }, [](IntList& l) { l.RemoveAt(-1); },
    };
    for (Op op : bad) EXPECT_THROW(op(list), vorn::ArgumentOutOfRangeException);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(*list.objects, (std::vector<int>{1, 2}));
    list.Insert(2, 3);  // at the end is allowed
    EXPECT_EQ(list[2], 3);
}

TEST(SyncList, ComparerSharedListAndReads) {
    NameList names;
    names.Add("Ann");
    names.Add("bob");
    int sets = 0;
    names.Callback.Add([&](auto op, int, const std::string&, const std::string&) {
        if (op == SyncList<std::string>::Operation::OP_SET) ++sets;
    });
    names.Set(0, "ANN");  // equal by the comparer: nothing written, nothing reported
    EXPECT_EQ(names[0], "Ann");
    EXPECT_EQ(sets, 0);
    EXPECT_EQ(names.IndexOf("BOB"), 1);
    EXPECT_TRUE(names.Remove("BOB"));
    EXPECT_EQ(names.Count(), 1);

    auto shared = std::make_shared<std::vector<int>>(std::vector<int>{4, 5, 6, 7});
    IntList list(shared);
    shared->push_back(8);
    EXPECT_EQ(list.Count(), 5);
    list.RemoveAt(0);
    EXPECT_EQ(shared->front(), 5);
    EXPECT_EQ(list.FindIndex([](int v) { return v % 2 == 0; }), 1);
    EXPECT_EQ(list.Find([](int v) { return v > 6; }), 7);
    EXPECT_EQ(list.Find([](int v) { return v > 100; }), 0);
    EXPECT_EQ(list.FindAll([](int v) { return v % 2 == 0; }), (std::vector<int>{6, 8}));
    EXPECT_TRUE(list.Contains(8));
    std::vector<int> array(6, -1);
    list.CopyTo(array, 2);
    EXPECT_EQ(array, (std::vector<int>{-1, -1, 5, 6, 7, 8}));
    EXPECT_THROW(list.CopyTo(array, 3), vorn::ArgumentException);
    EXPECT_THROW(list.CopyTo(array, 7), vorn::ArgumentOutOfRangeException);
}

TEST(SyncList, EnumerationReadsLiveAndNestedChangesReportInOrder) {
    IntList list;
    list.Add(1);
    list.Add(2);
    auto e = list.GetEnumerator();
    EXPECT_EQ(e.index, -1);
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.Current, 1);
    list.Set(1, 9);  // seen by the enumerator
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.Current, 9);
    EXPECT_FALSE(e.MoveNext());
    e.Reset();
    EXPECT_EQ(e.index, -1);
    EXPECT_EQ(e.Current, 9);  // reset leaves Current

    // Growing the list under a range-for neither dangles nor stops early.
    int seen = 0;
    for (int v : list) {
        ++seen;
        if (v == 1)
            for (int k = 0; k < 100; ++k) list.Add(100 + k);
    }
    EXPECT_EQ(seen, 102);

    // A listener that changes the list sees its change applied and causes a nested callback.
    IntList nested;
    std::vector<ListEvent> events;
    nested.Callback.Add([&](ListOp op, int i, int o, int n) {
        events.emplace_back(op, i, o, n);
        if (op == ListOp::OP_ADD && n == 1) nested.Add(2);
    });
    nested.Add(1);
    EXPECT_EQ(events, (std::vector<ListEvent>{{ListOp::OP_ADD, 0, 0, 1}, {ListOp::OP_ADD, 1, 0, 2}}));
}

class Scores : public SyncDictionary<std::string, int> {
public:
    Scores() = default;
    explicit Scores(SyncKeyComparer<std::string> eq) : SyncDictionary(std::move(eq)) {}
};

class OrderedScores : public SyncIDictionary<std::string, int, std::map<std::string, int>> {
public:
    explicit OrderedScores(std::shared_ptr<std::map<std::string, int>> m) : SyncIDictionary(std::move(m)) {}
};

using DictOp = Scores::Operation;
using DictEvent = std::tuple<DictOp, std::string, int>;

TEST(SyncDictionary, EveryChangeReportsItsCallback) {
    Scores d;
    std::vector<DictEvent> events;
    d.Callback.Add([&](DictOp op, const std::string& k, int v) { events.emplace_back(op, k, v); });

    d.Add("a", 1);
    EXPECT_THROW(d.Add("a", 2), vorn::ArgumentException);  // before any callback, value kept
    EXPECT_EQ(d["a"], 1);
    d.Add({"b", 2});
    d.Set("c", 3);  // new key: add
    d.Set("c", 4);  // present: set
    EXPECT_FALSE(d.Remove(std::string("zz")));
    EXPECT_TRUE(d.Remove(std::string("a")));
    EXPECT_TRUE(d.Remove(Scores::Pair{"b", 99}));  // the stored value is not compared
    EXPECT_FALSE(d.Remove(Scores::Pair{"b", 2}));
    d.Clear();
    d.Clear();
    d.Set("x", 1);
    d.Reset();

    const std::vector<DictEvent> want = {
        {DictOp::OP_ADD, "a", 1},  {DictOp::OP_ADD, "b", 2},    {DictOp::OP_ADD, "c", 3},
        {DictOp::OP_SET, "c", 4},  {DictOp::OP_REMOVE, "a", 1}, {DictOp::OP_REMOVE, "b", 99},
        {DictOp::OP_CLEAR, "", 0}, {DictOp::OP_CLEAR, "", 0},   {DictOp::OP_ADD, "x", 1},
    };
    EXPECT_EQ(events, want);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_THROW((void)d["missing"], vorn::KeyNotFoundException);
    EXPECT_FALSE(d.ContainsKey("missing"));  // the failed read inserted nothing
}

TEST(SyncDictionary, ReadsAndCopyTo) {
    auto inner = std::make_shared<std::map<std::string, int>>();
    OrderedScores d(inner);
    d.Add("b", 2);
    d.Add("a", 1);
    (*inner)["c"] = 3;  // shared with the caller
    int v = -1;
    EXPECT_TRUE(d.TryGetValue("c", v));
    EXPECT_EQ(v, 3);
    EXPECT_FALSE(d.TryGetValue("zz", v));
    EXPECT_TRUE(d.Contains({"a", 1}));
    EXPECT_FALSE(d.Contains({"a", 2}));
    EXPECT_EQ(std::vector<std::string>(d.Keys().begin(), d.Keys().end()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(std::vector<int>(d.Values().begin(), d.Values().end()), (std::vector<int>{1, 2, 3}));

    std::vector<OrderedScores::Pair> array(4);
    d.CopyTo(array, 1);
    EXPECT_EQ(array[1], OrderedScores::Pair("a", 1));
    EXPECT_EQ(array[3], OrderedScores::Pair("c", 3));
    try {
        d.CopyTo(array, -1);
        ADD_FAILURE() << "no error";
    } catch (const vorn::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.Message(), "Array Index Out of Range");
        EXPECT_EQ(e.Data().at("ParamName"), "arrayIndex");
    }
    EXPECT_THROW(d.CopyTo(array, 5), vorn::ArgumentOutOfRangeException);
    try {
        d.CopyTo(array, 4);  // index at the end: no room for a non-empty dictionary
        ADD_FAILURE() << "no error";
    } catch (const vorn::ArgumentException& e) {
        EXPECT_EQ(e.Message(), "SyncDictionary中的项数大于arrayIndex到目标数组末尾的可用空间");
    }
    d.Reset();
    EXPECT_NO_THROW(d.CopyTo(array, 4));  // empty: fits
}

TEST(SyncDictionary, KeyEqualityIsTheGivenOne) {
    Scores d({SameLetters, [](const std::string& s) {
                  std::string lower(s);
                  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                  return std::hash<std::string>{}(lower);
              }});
    d.Add("Key", 1);
    EXPECT_THROW(d.Add("KEY", 2), vorn::ArgumentException);
    std::vector<DictOp> ops;
    d.Callback.Add([&](DictOp op, const std::string&, int) { ops.push_back(op); });
    d.Set("key", 5);
    EXPECT_EQ(ops, std::vector<DictOp>{DictOp::OP_SET});
    EXPECT_EQ(d["KEY"], 5);
    EXPECT_EQ(d.Count(), 1);
}

}  // namespace
