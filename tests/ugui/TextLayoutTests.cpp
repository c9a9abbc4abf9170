/*
 * Checks how text is measured and broken into lines, how a fitter turns the preferred size into a
 * rectangle, and how a slider turns its value into the anchors of its fill. The metrics run on
 * plain strings; the layout tests build rectangles under a canvas and read them back after a
 * forced rebuild or a frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ugui/Layout.h"
#include "tests/ugui/UiFixture.h"

using namespace vorn;
using namespace vorn::engine;
using namespace vorn::ugui;
using Strings = std::vector<std::string>;

namespace UguiTests {
namespace {

struct LinesCase {
    const char* text;
    float width;
    bool wrap;
    Strings lines;
};

TEST(TextMetrics, BreaksAtLineFeedsWordsAndOverlongWords) {
    // Font size 20: a narrow character is 10 wide, a wide one 20.
    const LinesCase cases[] = {
        {"hello world", 100, true, {"hello", "world"}},
        {"hello world", 110, true, {"hello world"}},
        {"a bb ccc dddd", 45, true, {"a bb", "ccc", "dddd"}},
        {"abcdefghijkl", 50, true, {"abcde", "fghij", "kl"}},
        {"ab\n\ncd\n", 100, true, {"ab", "", "cd", ""}},
        {"你好世界", 50, true, {"你好", "世界"}},
        {"hello world", 10, false, {"hello world"}},
        {"hello world", 0, true, {"hello world"}},
        {"", 100, true, {}},
    };
    // "hello world" has 11 narrow characters, 110 wide: a width of 110 still holds it, while 100
    // breaks it and drops the space. A closing line feed yields an empty last line, but an empty
    // text yields no line. A width of 0 turns wrapping off.
    for (const auto& c : cases)
        EXPECT_EQ(TextMetrics::Lines(c.text, 20, c.width, c.wrap), c.lines) << c.text << " in " << c.width;
    EXPECT_FLOAT_EQ(TextMetrics::Width("Ab你", 20), 40);
    EXPECT_FLOAT_EQ(TextMetrics::LineHeight(20, 1.5f), 36);
    EXPECT_FLOAT_EQ(TextMetrics::Width("\xff"
                                       "a\xe4\xbd",
                                       20),
                    40);  // each broken byte is one character
}

using LayoutTest = UiTest;

TEST_F(LayoutTest, TextSizesAndFittedHeights) {
    auto canvas = MakeCanvas("Canvas");
    auto rt = MakeRect("Label", *canvas->GetTransform(), glm::vec2(0.5f), glm::vec2(0.5f), {100, 30});
    auto text = rt->GetSceneObject()->AddComponent<Text>();
    text->fontSize = 20;  // lines are 24 high
    text->text = "hello world again";
    // 17 characters of 10. At a width of 100 even "hello world" is too wide, so each word takes a
    // line of 24: 72 in all, against a rectangle 30 high.
    EXPECT_FLOAT_EQ(text->PreferredWidth(), 170);
    EXPECT_FLOAT_EQ(text->PreferredHeight(), 72);  // wrapped to the width: three lines
    EXPECT_EQ(text->Lines(), Strings{"hello"});    // only one fits the height
    text->verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_EQ(text->Lines(), (Strings{"hello", "world", "again"}));
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_FLOAT_EQ(Layout::GetPreferredHeight(*rt), 24);
    text->horizontalOverflow = HorizontalWrapMode::Wrap;

    // A fitter sizes the rectangle to the preferred height, at once or with the frame's layout.
    auto fitter = rt->GetSceneObject()->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = FitMode::PreferredSize;
    Layout::ForceRebuildLayoutImmediate(*rt);
    EXPECT_FLOAT_EQ(rt->GetRect().height, 72);
    text->text = "one";
    Step();
    EXPECT_FLOAT_EQ(rt->GetRect().height, 24);
    fitter->horizontalFit = FitMode::PreferredSize;
    text->text = "wide enough now";
    Layout::ForceRebuildLayoutImmediate(*canvas->GetRectTransform());
    // 15 characters of 10. Measured at the old width of 100 the text would take two lines, 48
    // high, so the height has to be worked out after the width.
    EXPECT_FLOAT_EQ(rt->GetRect().width, 150);
    EXPECT_FLOAT_EQ(rt->GetRect().height, 24);  // measured at the fitted width

    // A detached measuring copy works the same without any canvas.
    auto copyObj = Object::Instantiate(rt->GetSceneObject());
    auto copyRect = RefCast<RectTransform>(copyObj->GetTransform());
    // The copy brings the fitter's horizontal fit with it. Unless that is switched off, the width
    // becomes 200 instead of staying 50; at 50 the 20 characters make four lines, 96 high.
    copyObj->GetComponent<ContentSizeFitter>()->horizontalFit = FitMode::Unconstrained;
    copyRect->SetSizeDelta({50, 0});
    copyObj->GetComponent<Text>()->text = "aaaaaaaaaaaaaaaaaaaa";
    Layout::ForceRebuildLayoutImmediate(*copyRect);
    EXPECT_FLOAT_EQ(Layout::GetPreferredHeight(*copyRect), 96);
    EXPECT_FLOAT_EQ(copyRect->GetRect().height, 96);
    EXPECT_EQ(Layout::GetPreferredHeight(*canvas->GetRectTransform()), 0);  // no layout element
}

TEST_F(LayoutTest, SliderClampsNotifiesAndMovesItsFill) {
    auto canvas = MakeCanvas("Canvas");
    auto rt = MakeRect("Hp", *canvas->GetTransform(), glm::vec2(0.5f), glm::vec2(0.5f), {200, 20});
    auto fill = Stretch("Fill", *rt);
    auto slider = rt->GetSceneObject()->AddComponent<Slider>();
    slider->fillRect = fill;
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    std::vector<float> told;
    slider->onValueChanged.AddListener([&](float v) { told.push_back(v); });
    // 3.6 rounds to 4, so the following 4 is no change and tells nobody. 20 is clamped to 10, and
    // NaN ends as 0.
    slider->SetValue(3.6f);
    slider->SetValue(4);
    slider->SetValue(20);
    slider->SetValue(std::nanf(""));
    EXPECT_EQ(told, (std::vector<float>{4, 10, 0}));
    slider->SetValueWithoutNotify(4);
    EXPECT_EQ(told.size(), 3u);
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.4f);
    EXPECT_EQ(fill->AnchorMax(), glm::vec2(0.4f, 1));
    EXPECT_FLOAT_EQ(fill->GetRect().width, 80);
    slider->direction = SliderDirection::RightToLeft;
    slider->SetNormalizedValue(0.25f);
    // From right to left the fill is anchored to the right edge: 3 of 10 spans 0.7 to 1.
    EXPECT_FLOAT_EQ(slider->value, 3);  // 2.5 rounds to a whole number
    EXPECT_EQ(fill->AnchorMin(), glm::vec2(0.7f, 0));
    slider->maxValue = 0;  // an empty range
    EXPECT_EQ(slider->NormalizedValue(), 0);
}

}  // namespace
}  // namespace UguiTests
