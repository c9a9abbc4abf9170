// The scroll-list samples, stepped in this process over lists built in code (the sources are compiled into
// the test; the player runs them from the module in PlayerSampleTests).

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "platform/engine/Application.h"
#include "platform/engine/Random.h"
#include "platform/ugui/Canvas.h"
#include "platform/ugui/Graphic.h"
#include "platform/ugui/Selectable.h"
#include "samples/ScrollListSamples.h"
#include "tests/common/EngineFixture.h"

using namespace vorn;
using namespace vorn::engine;
using namespace vorn::ugui;

// Gives the tests the samples' own row lists by reference, so they can rename or clear rows
// without the sample asking its views to refresh.
struct ScrollListProbe {
    static std::vector<DefaultScrollItemData>& Rows(TestScript& t) { return t.testData; }
    static std::vector<DefaultScrollItemData>& Rows(TestLargeAmount& t) { return t.testData; }
    static std::string LongText() { return TestScript::GetRandomLongText(); }
};

namespace SampleTests {
namespace {

using Strings = std::vector<std::string>;

class ScrollListSampleTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Screen::SetResolution(1080, 1920);
        canvas = MakeRef<SceneObject>("Canvas", true);
        canvas->AddComponent<Canvas>();
        Random::InitState(3);
    }

    static Ref<RectTransform> Rect(const std::string& name, Transform& parent, glm::vec2 size) {
        auto obj = MakeRef<SceneObject>(name, true);
        auto rect = RefCast<RectTransform>(obj->GetTransform());
        rect->SetParent(&parent, false);
        // Both anchors lie at the parent's top left corner, so the size delta below is the size
        // itself.
        rect->SetAnchorMin({0, 1});
        rect->SetAnchorMax({0, 1});
        rect->SetPivot({0, 1});
        rect->SetSizeDelta(size);
        return rect;
    }
    static void AddText(RectTransform& parent, const std::string& name) {
        auto child = Rect(name, parent, {100, 40});
        child->GetSceneObject()->AddComponent<Text>();
    }

    // A 400 x 1000 list whose items have the named text children (none: the item is a text itself).
    template <class View = ScrollView>
    Ref<View> MakeList(const std::string& name, const Strings& texts, bool button = false) {
        auto rect = Rect(name, *canvas->GetTransform(), {400, 1000});
        // The list stays inactive until its content and template are set, so that the view does
        // not start without them.
        rect->GetSceneObject()->SetActive(false);
        auto content = Rect("Content", *rect, {0, 0});
        // The anchors now span the width of the list: with a size delta of 0 the content is 400
        // wide and starts with no height.
        content->SetAnchorMax({1, 1});
        auto item = Rect("Item", *rect, {300, 60});
        if (texts.empty()) item->GetSceneObject()->AddComponent<Text>();
        for (auto& t : texts) AddText(*item, t);
        if (button) {
            auto b = Rect("Button", *item, {80, 40});
            b->GetSceneObject()->AddComponent<Image>();
            b->GetSceneObject()->AddComponent<Button>();
        }
        auto view = rect->GetSceneObject()->AddComponent<View>();
        view->content = content;
        view->itemTemplate = item;
        view->horizontal = false;
        view->movementType = MovementType::Clamped;
        rect->GetSceneObject()->SetActive(true);
        return view;
    }
    // Sets the fields while the object is inactive, as MakeList() does, so that the sample does
    // not start before its lists are in place. The object takes the type's registered name.
    template <class T>
    static Ref<T> Sample(const std::function<void(T&)>& fields) {
        auto obj = MakeRef<SceneObject>(std::string(rt::TypeOf<T>()->Name()));
        obj->SetActive(false);
        auto sample = obj->AddComponent<T>();
        fields(*sample);
        obj->SetActive(true);
        return sample;
    }
    // Gives "(no item)" both for a row without a live item and for an item without a "Text" child,
    // so a missing item shows up as text instead of being read through null.
    static std::string Shown(const ScrollView& view, int row) {
        auto item = view.ItemOf(row);
        auto t = item ? item->Find("Text") : Ref<Transform>();
        return t ? t->GetComponent<Text>()->text : "(no item)";
    }

    Ref<SceneObject> canvas;
};

TEST(SizeClassTest, ComparisonsAreStrictInDoublePrecision) {
    struct Case {
        float r;
        const char* size;
    };
    // As a double, 0.8f is about 0.800000012, above 0.8, and so "XXL"; the next float down is
    // about 0.79999995 and so "XL". Compared as floats, 0.8f would equal the limit and drop to
    // "XL".
    const Case cases[] = {
        {0.8f, "XXL"},  // the float nearest to 0.8 lies above it
        {std::nextafter(0.8f, 0.0f), "XL"},
        {0.6f, "XL"},
        {std::nextafter(0.6f, 0.0f), "L"},
        {0.4f, "L"},
        {0.2f, "M"},
        {std::nextafter(0.2f, 0.0f), "S"},
        {0.0f, "S"},
        {1.0f, "XXL"},
    };
    for (const auto& c : cases) EXPECT_EQ(SizeClassOf(c.r), c.size) << c.r;
}

TEST(LongTextTest, OneTo99LettersFromAToYAndALineFeed) {
    Random::InitState(5);
    std::size_t shortest = 1000, longest = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = ScrollListProbe::LongText();
        ASSERT_GE(text.size(), 2u);
        ASSERT_EQ(text.back(), '\n');
        for (std::size_t k = 0; k + 1 < text.size(); ++k) ASSERT_TRUE(text[k] >= 'A' && text[k] <= 'Y') << text;
        shortest = std::min(shortest, text.size() - 1);
        longest = std::max(longest, text.size() - 1);
    }
    // Both ends of the range have to turn up within the 3000 draws; the fixed seed makes this
    // repeatable.
    EXPECT_EQ(shortest, 1u);
    EXPECT_EQ(longest, 99u);
}

TEST_F(ScrollListSampleTest, RankingRowsAndTheButtonsOfReusedItems) {
    auto view = MakeList("Rank", {"rankText", "nameText"}, true);
    Sample<MyTest>([&](MyTest& t) { t.scrollView = view; });
    Step();
    EXPECT_EQ(view->RowCount(), 0);  // refreshed in the next frame
    Step();
    ASSERT_EQ(view->RowCount(), 1000);
    for (int row = 0; row < 5; ++row) EXPECT_EQ(view->RowSize(row), row < 3 ? 180 : 100) << row;
    auto item = view->ItemOf(0);
    EXPECT_EQ(item->Find("rankText")->GetComponent<Text>()->text, "1");
    EXPECT_EQ(item->Find("nameText")->GetComponent<Text>()->text, "Name_1");
    EXPECT_EQ(item->SizeDelta(), glm::vec2(822, 180));
    item->Find("Button")->GetComponent<Button>()->Press();
    EXPECT_EQ(Logs(LogType::Log), (Strings{"Name_1"}));

    view->ScrollTo(500);  // the item now shows another row
    // ScrollTo() gives the item to another row, and which one is up to the view, so it is looked
    // up. The value stays -1 if the item is not in use, and the assertion below fails then.
    int now = -1;
    for (int row : view->LiveRows())
        if (view->ItemOf(row) == item) now = row;
    ASSERT_GE(now, 500);
    // The logs are compared whole: if the handler for row 0 were still attached, "Name_1" would
    // appear again. With the item at row 503 the new entry is "Name_504".
    item->Find("Button")->GetComponent<Button>()->Press();
    EXPECT_EQ(Logs(LogType::Log), (Strings{"Name_1", "Name_" + std::to_string(now + 1)}));
}

TEST_F(ScrollListSampleTest, ThreeListsOverOneSetOfRows) {
    auto textTemplate = Rect("TextTemplate", *canvas->GetTransform(), {300, 30});
    textTemplate->GetSceneObject()->AddComponent<Text>()->fontSize = 24;
    textTemplate->GetSceneObject()->SetActive(false);
    // The third list names no children, so its item carries the text itself and is read without
    // Find().
    auto one = MakeList("One", {"Text"}), two = MakeList("Two", {"Text"}), three = MakeList("Three", {});
    auto sample = Sample<TestScript>([&](TestScript& t) {
        t.scrollView_1 = one;
        t.scrollView_2 = two;
        t.scrollView_3 = three;
        t.templateTextItem = textTemplate;
    });
    // One step starts the sample, the next refreshes the views.
    Step(2);
    auto& rows = ScrollListProbe::Rows(*sample);
    ASSERT_EQ(rows.size(), 50u);
    for (auto* view : {one.Get(), two.Get(), three.Get()}) EXPECT_EQ(view->RowCount(), 50);
    const std::map<std::string, float> classHeights{{"XXL", 120}, {"XL", 110}, {"L", 100}, {"M", 90}, {"S", 80}};
    for (int i = 0; i < 50; ++i) {
        const auto& row = rows[std::size_t(i)];
        EXPECT_EQ(one->RowSize(i), 60);  // the template's own size
        EXPECT_EQ(two->RowSize(i), classHeights.at(row.name));
        // Measured on the hidden copy: the text wrapped at 300, its last line feed making one more line.
        const int lines = TextMetrics::LineCount(row.longString, 24, 300, true);
        // For a text that wraps to three lines, the row has to be three times the line height at
        // size 24. The width of 300 is that of the template.
        EXPECT_FLOAT_EQ(three->RowSize(i), lines * TextMetrics::LineHeight(24, 1)) << row.longString;
    }
    EXPECT_EQ(Shown(*one, 0), rows[0].name + "_0");
    EXPECT_EQ(three->ItemOf(0)->GetComponent<Text>()->text, rows[0].longString);
    auto copy = SceneObject::Find("TextTemplate(Clone)");
    ASSERT_TRUE(copy);
    // The measuring copy is kept at scale 0 and outside the canvas, so it does not show.
    EXPECT_EQ(copy->GetTransform()->LocalScale(), glm::vec3(0));
    EXPECT_FALSE(copy->GetTransform()->Parent());

    // Inserting never goes after the last row; appending always does.
    rows.back().name = "last";
    // A random place that could fall after the last row would hardly be missed in 40 inserts.
    for (int i = 0; i < 40; ++i) sample->AddRandomData();
    EXPECT_EQ(rows.back().name, "last");
    sample->AppendRandomData();
    EXPECT_NE(rows.back().name, "last");
    Step();
    // 50 rows, 40 inserts and one append make 91; a single step shows them all.
    EXPECT_EQ(three->RowCount(), 91);

    // On an empty list the removals change and refresh nothing, and an insert lands at 0.
    rows.clear();
    // The rows were cleared behind the sample's back, so the views have to be told. No refresh may
    // be left pending here, or the checks after the removals could not show that these ask for
    // none.
    for (auto* view : {one.Get(), two.Get(), three.Get()}) view->UpdateData(true);
    sample->RemoveRandomData();
    sample->RemoveLastData();
    for (auto* view : {one.Get(), two.Get(), three.Get()}) EXPECT_FALSE(view->IsRefreshPending());
    sample->AddRandomData();
    EXPECT_TRUE(one->IsRefreshPending());
    Step();
    EXPECT_EQ(Shown(*one, 0), rows[0].name + "_0");
    EXPECT_EQ(two->RowCount(), 1);
}

TEST_F(ScrollListSampleTest, LargeAmountTimesTheSameWorkOnBothViews) {
    auto plain = MakeList("Plain", {"Text"});
    // Built like the plain list, so differences in the results come from the view type alone.
    auto extended = MakeList<ScrollViewEx>("Extended", {"Text"});
    auto sample = Sample<TestLargeAmount>([&](TestLargeAmount& t) {
        t.scrollView = plain;
        t.scrollViewEx = extended;
    });
    Step(2);
    EXPECT_EQ(plain->RowCount(), 50000);
    EXPECT_EQ(extended->RowCount(), 50000);
    EXPECT_LE(extended->LiveItemCount(), 22);  // 1000 + 100 over rows of at least 50
    EXPECT_EQ(Shown(*extended, 0), Shown(*plain, 0));

    const std::regex cost("cost time in ms:     ScrollView:\\d+     ScrollViewEx:\\d+");
    sample->AddRandomData();
    sample->ScrollToRandom();
    // Adding and scrolling write one line each, with both times in it, hence two.
    auto lines = Logs(LogType::Log);
    ASSERT_EQ(lines.size(), 2u);
    for (auto& line : lines) EXPECT_TRUE(std::regex_match(line, cost)) << line;
    EXPECT_EQ(plain->RowCount(), 50001);
    // A separate random draw for each view would send them to different rows.
    EXPECT_EQ(plain->FirstRowInSight(), extended->FirstRowInSight());

    // Without rows: a removal logs nothing, a scroll-to still times both views (at row 0).
    ScrollListProbe::Rows(*sample).clear();
    // Drops the two cost lines from above, so that the next checks see just what the calls on
    // empty rows log.
    ClearLogs();
    sample->RemoveRandomData();
    EXPECT_TRUE(Logs(LogType::Log).empty());
    sample->ScrollToRandom();
    ASSERT_EQ(Logs(LogType::Log).size(), 1u);
    EXPECT_TRUE(std::regex_match(Logs(LogType::Log)[0], cost));
}

}  // namespace
}  // namespace SampleTests
