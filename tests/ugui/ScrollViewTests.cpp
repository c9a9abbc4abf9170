#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

#include "platform/ugui/RowPositions.h"
#include "platform/ugui/ScrollView.h"
#include "tests/ugui/UiFixture.h"

using namespace vorn;
using namespace vorn::engine;
using namespace vorn::ugui;

namespace UguiTests {
namespace {

TEST(RowPositionsTest, PrefixSumsLookUpsAndEditsAgreeWithAPlainSum) {
    RowPositions rows;
    std::vector<float> plain;
    for (int i = 0; i < 37; ++i) plain.push_back(float(1 + (i * 7) % 5));
    rows.Assign(plain);
    for (int i = 0; i < 20; ++i) {  // appends build the same tree as Assign
        plain.push_back(float(2 + i % 3));
        rows.Append(plain.back());
    }
    plain[3] = 40;
    rows.Set(3, 40);
    plain.resize(45);
    rows.Truncate(45);
    plain.push_back(9);
    rows.Append(9);

    double sum = 0;
    for (int i = 0; i <= int(plain.size()); ++i) {
        ASSERT_DOUBLE_EQ(rows.Start(i), sum) << i;
        if (i == int(plain.size())) break;
        EXPECT_EQ(rows.RowAt(sum), i);
        EXPECT_EQ(rows.RowAt(sum + plain[i] - 0.5), i);
        sum += plain[i];
    }
    EXPECT_EQ(rows.RowAt(-3), 0);
    EXPECT_EQ(rows.RowAt(sum), rows.Count());
    EXPECT_EQ(RowPositions().RowAt(5), 0);
}

// A 400 x 500 list in the middle of a 720 x 1280 screen; items are made from a 400 x 100 template with a
// "Text" child, and show "row <index>".
class ScrollViewTest : public UiTest {
protected:
    template <class View = ScrollView>
    Ref<View> MakeList(int rows, std::function<float(int)> height = nullptr) {
        for (int i = 0; i < rows; ++i) heights.push_back(height ? height(i) : 100.0f);
        auto canvas = MakeCanvas("Canvas");
        auto viewRect = MakeRect("List", *canvas->GetTransform(), glm::vec2(0.5f), glm::vec2(0.5f), {400, 500});
        auto object = viewRect->GetSceneObject();
        object->SetActive(false);  // fields first, then it wakes
        auto content = MakeRect("Content", *viewRect, {0, 1}, {1, 1}, {0, 0});
        content->SetPivot({0, 1});
        auto item = MakeRect("Item", *viewRect, {0, 1}, {0, 1}, {400, 100});
        MakeRect("Text", *item, glm::vec2(0), glm::vec2(1), glm::vec2(0))->GetSceneObject()->AddComponent<Text>();
        auto view = object->AddComponent<View>();
        view->content = content;
        view->itemTemplate = item;
        view->movementType = MovementType::Clamped;
        view->inertia = false;
        view->SetItemCountFunc([this] {
            ++countCalls;
            return int(heights.size());
        });
        view->SetItemSizeFunc([this](int i) {
            ++sizeCalls;
            if (throwSizeAt == i) throw std::runtime_error("no size for this row");
            return glm::vec2(400, heights.at(std::size_t(i)));
        });
        view->SetUpdateFunc([this](int i, RectTransform& it) {
            updates.push_back(i);
            if (throwUpdateAt == i) throw std::runtime_error("cannot show this row");
            it.Find("Text")->GetComponent<Text>()->text = "row " + std::to_string(i);
            if (onUpdate) onUpdate(i);
        });
        object->SetActive(true);
        EXPECT_FALSE(item->GetSceneObject()->ActiveSelf());  // the template is hidden when the view wakes
        return view;
    }

    // Every live item sits at its row's start and shows its row.
    static void ExpectItemsShowTheirRows(const ScrollView& view) {
        for (int row : view.LiveRows()) {
            auto item = view.ItemOf(row);
            ASSERT_TRUE(item);
            EXPECT_TRUE(item->GetSceneObject()->ActiveInHierarchy());
            EXPECT_FLOAT_EQ(item->AnchoredPosition().y, -view.RowStart(row)) << row;
            EXPECT_FLOAT_EQ(item->SizeDelta().y, view.RowSize(row)) << row;
            EXPECT_EQ(item->Find("Text")->GetComponent<Text>()->text, "row " + std::to_string(row));
        }
    }
    static void ScrollBy(ScrollView& view, float delta) {
        auto p = view.content->AnchoredPosition();
        view.content->SetAnchoredPosition({p.x, p.y + delta});
    }

    std::vector<float> heights;
    std::vector<int> updates;
    std::function<void(int)> onUpdate;
    int countCalls = 0, sizeCalls = 0;
    int throwSizeAt = -1, throwUpdateAt = -1;
};

TEST_F(ScrollViewTest, VariableSizeRowsArePlacedByTheirPrefixSums) {
    // 180 for the first three rows, then 100, 60, 140 repeating.
    auto view = MakeList(1000, [](int i) { return i < 3 ? 180.0f : float(std::array{100, 60, 140}[i % 3]); });
    view->UpdateData(true);
    EXPECT_EQ(sizeCalls, 1000);  // the plain view measures every row
    EXPECT_EQ(view->RowCount(), 1000);
    EXPECT_FLOAT_EQ(view->RowStart(3), 540);
    EXPECT_FLOAT_EQ(view->ContentLength(), 540 + 997 * 100.0f);
    EXPECT_FLOAT_EQ(view->content->GetRect().height, view->ContentLength());
    // In sight 0..500, margin 50: rows 0..3 (3 starts at 540 < 550).
    EXPECT_EQ(view->LiveRows(), (std::vector<int>{0, 1, 2, 3}));
    ExpectItemsShowTheirRows(*view);

    view->ScrollTo(500);
    EXPECT_EQ(view->FirstRowInSight(), 500);
    EXPECT_FLOAT_EQ(view->ScrollOffset(), view->RowStart(500));
    ExpectItemsShowTheirRows(*view);
    EXPECT_LE(view->LiveItemCount(), 12);  // 600 units over rows of 60 at the least

    // Scrolled by hand to the middle of a row: that row is the first in sight.
    ScrollBy(*view, view->RowSize(500) / 2);
    Step();
    EXPECT_EQ(view->FirstRowInSight(), 500);
    ScrollBy(*view, view->RowSize(500));
    Step();
    EXPECT_EQ(view->FirstRowInSight(), 501);
    ExpectItemsShowTheirRows(*view);
}

TEST_F(ScrollViewTest, BadSizesAreClampedSoNotEveryRowIsInSight) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float given, used;
    };
    const Case cases[] = {{0, 1}, {-50, 1}, {nan, 1}, {0.25f, 1}, {inf, ScrollView::kMaxRowSize}, {70, 70}};
    auto view = MakeList(5000, [&](int i) { return cases[i % 6].given; });
    view->UpdateData(true);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(view->RowSize(i), cases[i].used) << i;

    heights.assign(5000, nan);  // every size bad
    view->UpdateData(true);
    EXPECT_FLOAT_EQ(view->ContentLength(), 5000);
    EXPECT_LE(view->LiveItemCount(), 551);  // 500 in sight + 50 margin, one unit each
}

TEST_F(ScrollViewTest, ItemObjectsAreReusedAsTheListScrolls) {
    auto view = MakeList(1000);
    view->UpdateData(true);
    const int firstItems = view->ItemObjectCount();
    EXPECT_EQ(firstItems, 6);  // rows 0..5 meet 0..550

    std::set<RectTransform*> seen;
    for (int step = 0; step < 300; ++step) {
        updates.clear();
        ScrollBy(*view, 37);
        Step();
        for (int row : view->LiveRows()) seen.insert(view->ItemOf(row).Get());
        // Only rows new in sight were updated.
        for (int row : updates) EXPECT_GE(row, view->LiveRows().back() - 1);
        ASSERT_LE(view->LiveItemCount(), 7);
        ExpectItemsShowTheirRows(*view);
    }
    EXPECT_EQ(view->FirstRowInSight(), 300 * 37 / 100);
    EXPECT_LE(view->ItemObjectCount(), 8);  // made once, then reused for other rows
    EXPECT_EQ(int(seen.size()), view->ItemObjectCount());
    EXPECT_EQ(view->content->GetTransform()->ChildCount(), view->ItemObjectCount());
}

TEST_F(ScrollViewTest, DeferredRefreshesAreCoalescedIntoOneRebuildInTheNextFrame) {
    auto view = MakeList(200);
    view->UpdateData(false);
    view->UpdateDataIncrementally(false);
    view->UpdateData(false);
    EXPECT_TRUE(view->IsRefreshPending());
    EXPECT_EQ(sizeCalls, 0);
    EXPECT_TRUE(updates.empty());
    Step();
    EXPECT_FALSE(view->IsRefreshPending());
    EXPECT_EQ(sizeCalls, 200);  // one full rebuild
    EXPECT_EQ(updates, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    Step(3);
    EXPECT_EQ(sizeCalls, 200);

    // A refresh at once takes a pending one with it.
    updates.clear();
    view->UpdateData(false);
    view->UpdateDataIncrementally(true);
    EXPECT_FALSE(view->IsRefreshPending());
    EXPECT_EQ(sizeCalls, 400);
    EXPECT_EQ(updates.size(), 6u);  // full: every live item again

    // A refresh asked for by a callback runs after the current one.
    updates.clear();
    onUpdate = [&](int) { view->UpdateData(true); };
    heights.push_back(100);
    view->UpdateDataIncrementally(true);  // no new row in sight: no callback
    EXPECT_TRUE(updates.empty());
    ScrollBy(*view, 100);
    Step();  // row 6 comes into sight and its callback asks for a refresh
    EXPECT_EQ(updates, (std::vector<int>{6}));
    EXPECT_TRUE(view->IsRefreshPending());
    onUpdate = nullptr;
    Step();
    EXPECT_EQ(updates.size(), 1u + 7u);
}

TEST_F(ScrollViewTest, IncrementalRefreshMeasuresAndShowsOnlyTheRowsAtTheEnd) {
    auto view = MakeList(10);
    view->UpdateData(true);
    view->ScrollTo(9);  // rows 5..9 in sight, 4 in the margin
    ASSERT_EQ(view->LiveRows(), (std::vector<int>{4, 5, 6, 7, 8, 9}));
    auto kept = view->ItemOf(7);
    sizeCalls = 0;
    updates.clear();

    heights.push_back(100);
    heights.push_back(100);
    view->UpdateDataIncrementally(true);
    EXPECT_EQ(sizeCalls, 2);
    EXPECT_EQ(updates, (std::vector<int>{10}));  // in the margin; 11 lies below it
    ScrollBy(*view, 200);
    Step();
    EXPECT_EQ(updates, (std::vector<int>{10, 11}));
    EXPECT_EQ(view->ItemOf(7), kept);

    updates.clear();
    heights.resize(7);
    view->UpdateDataIncrementally(true);
    EXPECT_EQ(view->RowCount(), 7);
    EXPECT_EQ(view->LiveRows().back(), 6);
    for (int row : updates) EXPECT_LT(row, 7);
    ExpectItemsShowTheirRows(*view);
    Step();  // the clamped scroll rect brings the end back into the view
    EXPECT_FLOAT_EQ(view->ScrollOffset(), 200);
    ExpectItemsShowTheirRows(*view);
}

template <class View>
class PendingRemovalTest : public ScrollViewTest {};
using Views = ::testing::Types<ScrollView, ScrollViewEx>;
TYPED_TEST_SUITE(PendingRemovalTest, Views);

TYPED_TEST(PendingRemovalTest, RowsRemovedBeforeAPendingRebuildNeverReachTheUpdateCallback) {
    for (bool full : {true, false}) {
        auto view = this->template MakeList<TypeParam>(100);
        view->UpdateData(true);
        view->ScrollTo(60);
        int count = 100;
        this->onUpdate = [&](int row) { EXPECT_LT(row, count) << (full ? "full" : "incremental"); };
        if (full)
            view->UpdateData(false);
        else
            view->UpdateDataIncrementally(false);
        count = 62;
        this->heights.resize(62);
        // Scrolling before the rebuild must not show rows 62 and later.
        this->ScrollBy(*view, 150);
        view->RefreshVisibleItems();
        for (int row : view->LiveRows()) EXPECT_LT(row, 62);
        this->Step();
        EXPECT_EQ(view->RowCount(), 62);
        EXPECT_LT(view->LiveRows().back(), 62);
        this->Step();
        this->ExpectItemsShowTheirRows(*view);
        EXPECT_EQ(view->FirstRowInSight(), 62 - 5);  // clamped to the end: rows 57..61 in sight
        Object::DestroyImmediate(view->GetSceneObject()->GetTransform()->Root()->GetSceneObject());
        this->heights.clear();
        this->onUpdate = nullptr;
    }
}

TEST_F(ScrollViewTest, TheExtendedViewMeasuresOnlyNearTheViewportAndKeepsWhatIsInSight) {
    // Rows are 50 high; the template's 100 is the estimate until a row is measured.
    auto view = MakeList<ScrollViewEx>(100000, [](int) { return 50.0f; });
    view->UpdateData(true);
    EXPECT_LE(sizeCalls, 14);                 // 550 units of rows of 50, plus the row at the edge
    EXPECT_EQ(view->LiveRows().size(), 11u);  // rows 0..10 fill 0..550
    ExpectItemsShowTheirRows(*view);

    sizeCalls = 0;
    view->ScrollTo(50000);
    EXPECT_EQ(view->FirstRowInSight(), 50000);
    EXPECT_LE(sizeCalls, 15);
    ExpectItemsShowTheirRows(*view);
    const float screenY = view->ItemOf(50000)->WorldCorners()[1].y;

    // Scrolling up brings unmeasured rows above into sight: the content moves so row 50000 stays put.
    ScrollBy(*view, -75);
    Step();
    EXPECT_NEAR(view->ItemOf(50000)->WorldCorners()[1].y, screenY - 75, 0.01);
    EXPECT_EQ(view->FirstRowInSight(), 49998);
    ExpectItemsShowTheirRows(*view);
    EXPECT_LT(sizeCalls, 30);
}

TEST_F(ScrollViewTest, ScrollToClampsAndDoesNothingWithoutRows) {
    auto view = MakeList(0);
    view->UpdateData(true);
    const auto start = view->content->AnchoredPosition();
    view->ScrollTo(0);
    view->ScrollTo(5);
    EXPECT_EQ(view->content->AnchoredPosition(), start);
    EXPECT_EQ(view->LiveItemCount(), 0);
    EXPECT_EQ(view->FirstRowInSight(), -1);
    EXPECT_TRUE(updates.empty());

    heights.assign(20, 100);
    view->UpdateData(false);
    view->ScrollTo(1000);  // does the pending refresh first, then stops at the end
    EXPECT_FALSE(view->IsRefreshPending());
    EXPECT_FLOAT_EQ(view->ScrollOffset(), 2000 - 500);
    EXPECT_EQ(view->FirstRowInSight(), 15);
    view->ScrollTo(-4);
    EXPECT_FLOAT_EQ(view->ScrollOffset(), 0);
    ExpectItemsShowTheirRows(*view);
}

TEST_F(ScrollViewTest, FailingCallbacksAreLoggedAndLeaveTheViewWhole) {
    auto view = MakeList(30);
    view->UpdateData(true);
    heights.assign(40, 60);
    throwSizeAt = 12;
    view->UpdateData(true);  // fails at row 12: nothing changes
    EXPECT_TRUE(Logged(LogType::Exception, "no size for this row"));
    EXPECT_EQ(view->RowCount(), 30);
    EXPECT_FLOAT_EQ(view->RowSize(0), 100);
    ExpectItemsShowTheirRows(*view);

    throwSizeAt = -1;
    throwUpdateAt = 2;
    updates.clear();
    view->UpdateData(true);
    EXPECT_TRUE(Logged(LogType::Exception, "cannot show this row"));
    EXPECT_EQ(view->RowCount(), 40);
    EXPECT_EQ(updates.size(), view->LiveRows().size());  // the rows after it were shown too
    EXPECT_EQ(view->ItemOf(3)->Find("Text")->GetComponent<Text>()->text, "row 3");
}

}  // namespace
}  // namespace UguiTests
