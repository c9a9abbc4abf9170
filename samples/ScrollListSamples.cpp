/*
 * Feeds list data to scroll views through callbacks: each component owns a vector of rows, and the
 * views ask it for the row count, an item's size and an item's content by index. Start connects
 * the callbacks before the first refresh, because a refresh makes the views read through them.
 * Operations that change rows edit the vector first and then refresh, so that the count and the
 * indices the views use match the data. The callbacks fetch rows through a checked lookup, which
 * turns a stale index into an exception. In the large list the same work is run on two views and
 * timed.
 */
#include "samples/ScrollListSamples.h"

#include <chrono>

#include "platform/engine/Random.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Format.h"
#include "platform/ugui/Graphic.h"
#include "platform/ugui/Layout.h"
#include "platform/ugui/Selectable.h"

VORN_TYPE(MyTest).Field("scrollView", &MyTest::scrollView);
// The names are plain strings, so renaming a member does not change the name it is registered
// under. The registered methods take no arguments and do their own refresh.
VORN_TYPE(TestScript)
    .Field("scrollView_1", &TestScript::scrollView_1)
    .Field("scrollView_2", &TestScript::scrollView_2)
    .Field("scrollView_3", &TestScript::scrollView_3)
    .Field("templateTextItem", &TestScript::templateTextItem)
    .Method("AddRandomData", &TestScript::AddRandomData)
    .Method("RemoveRandomData", &TestScript::RemoveRandomData)
    .Method("AppendRandomData", &TestScript::AppendRandomData)
    .Method("RemoveLastData", &TestScript::RemoveLastData);
VORN_TYPE(TestLargeAmount)
    .Field("scrollView", &TestLargeAmount::scrollView)
    .Field("scrollViewEx", &TestLargeAmount::scrollViewEx)
    .Method("AddRandomData", &TestLargeAmount::AddRandomData)
    .Method("RemoveRandomData", &TestLargeAmount::RemoveRandomData)
    .Method("ScrollToRandom", &TestLargeAmount::ScrollToRandom);

using vorn::Format;
using vorn::Ref;
using vorn::engine::Console;
using vorn::engine::Random;
using vorn::engine::RectTransform;
using vorn::ugui::ScrollView;
using vorn::ugui::Text;

namespace {

// Reports a missing view and lets the caller carry on without it, whereas a fault inside an item
// template throws.
bool Require(const vorn::engine::Object& owner, const Ref<ScrollView>& view, const char* name) {
    if (view) return true;
    Console::Error(Format("{0}: {1} is not set", owner.ToString(), name));
    return false;
}

// The text widget of an item's child; a template without it is a scene fault worth reporting.
Ref<Text> ChildText(RectTransform& item, const char* child) {
    // Both steps can fail, a missing child or a child without a text widget, and both end in the
    // same exception below.
    auto t = item.Find(child);
    auto text = t ? t->GetComponent<Text>() : Ref<Text>();
    if (!text) throw vorn::NullReferenceException(Format("item {0} has no text child {1}", item.Name(), child));
    return text;
}

}  // namespace

// Compared in double precision: the float nearest to 0.8 lies above 0.8.
std::string SizeClassOf(float value) {
    // With 0.8f the double is about 0.800000012, so the result is "XXL"; a comparison in float
    // would give "XL". The tests run from the top down, so 0.5 fails the first two and gives "L".
    const double r = value;
    if (r > 0.8) return "XXL";
    if (r > 0.6) return "XL";
    if (r > 0.4) return "L";
    if (r > 0.2) return "M";
    return "S";
}

namespace {

std::string RandomSizeClass() { return SizeClassOf(Random::Value()); }

// The "{name}_{index}" item of TestScript's and TestLargeAmount's lists.
void ShowNameAndIndex(const DefaultScrollItemData& row, int index, RectTransform& item) {
    // Activates the item before filling it, so a row shows even when the item it was given was
    // inactive.
    item.GetSceneObject()->SetActive(true);
    ChildText(item, "Text")->text = Format("{0}_{1}", row.name, index);
}

// The reference points into the vector and is good only until rows are inserted or erased, so
// callers use it within one callback and don't keep it.
template <class Row>
const Row& At(const std::vector<Row>& rows, int index) {
    // The sign is tested before the cast, since a negative index would become a huge unsigned
    // number and the message would no longer explain it.
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size())
        throw vorn::ArgumentOutOfRangeException(Format("row {0} of {1}", index, rows.size()));
    return rows[static_cast<std::size_t>(index)];
}

}  // namespace

// MyTest -------------------------------------------------------------------

MyTest::MyTest() = default;
MyTest::~MyTest() = default;

void MyTest::Start() {
    // Ranks start at 1, so the row at index i has rank i + 1.
    for (int i = 1; i <= 1000; ++i) testData.push_back({i, "Name_" + std::to_string(i)});
    if (!Require(*this, scrollView, "scrollView")) return;
    scrollView->SetUpdateFunc([this](int index, RectTransform& item) { UpdateFunc(index, item); });
    scrollView->SetItemSizeFunc([this](int index) { return ItemSizeFunc(index); });
    scrollView->SetItemCountFunc([this] { return ItemCountFunc(); });
    scrollView->UpdateData(false);
}

void MyTest::UpdateFunc(int index, RectTransform& item) {
    const RankItemData& row = At(testData, index);
    item.GetSceneObject()->SetActive(true);
    ChildText(item, "rankText")->text = std::to_string(row.rank);
    ChildText(item, "nameText")->text = row.name;
    auto buttonTransform = item.Find("Button");
    auto button = buttonTransform ? buttonTransform->GetComponent<vorn::ugui::Button>() : Ref<vorn::ugui::Button>();
    if (!button) throw vorn::NullReferenceException(Format("item {0} has no child Button", item.Name()));
    // The item is reused for other rows: only this row's listener may stay.
    button->onClick.RemoveAllListeners();
    // The click comes after this call has returned, so the listener holds its own copy of the name
    // instead of the local reference to the row.
    button->onClick.AddListener([name = row.name] { Console::Log(name); });
}

// Ranks 1 to 3, that is indices 0 to 2, get tall items of 180; from rank 4 on the height is 100.
glm::vec2 MyTest::ItemSizeFunc(int index) { return {822, At(testData, index).rank < 4 ? 180 : 100}; }

int MyTest::ItemCountFunc() { return static_cast<int>(testData.size()); }

// TestScript ---------------------------------------------------------------

TestScript::TestScript() = default;
TestScript::~TestScript() = default;

std::string TestScript::GetRandomSizeString() { return RandomSizeClass(); }

// Between the letters and the closing line break the text is never empty, and its varying length
// is what gives the third list items of different heights.
std::string TestScript::GetRandomLongText() {
    const int n = Random::Range(1, 100);
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>(Random::Range(65, 90));
    text += '\n';
    return text;
}

void TestScript::Start() {
    auto update = [this](int index, RectTransform& item) { updateFunc(index, item); };
    auto count = [this] { return itemCountFunc(); };
    // This list gets no size callback, so its item size does not depend on the row.
    if (Require(*this, scrollView_1, "scrollView_1")) {
        scrollView_1->SetUpdateFunc(update);
        scrollView_1->SetItemCountFunc(count);
    }
    if (Require(*this, scrollView_2, "scrollView_2")) {
        scrollView_2->SetUpdateFunc(update);
        scrollView_2->SetItemSizeFunc([this](int index) { return itemSizeFunc_2(index); });
        scrollView_2->SetItemCountFunc(count);
    }
    if (Require(*this, scrollView_3, "scrollView_3")) {
        scrollView_3->SetUpdateFunc([this](int index, RectTransform& item) { updateFunc_3(index, item); });
        scrollView_3->SetItemSizeFunc([this](int index) { return itemSizeFunc_3(index); });
        scrollView_3->SetItemCountFunc(count);
    }
    // Each call already refreshes the lists, which is why the callbacks are set above this loop.
    for (int i = 0; i < 50; ++i) AddRandomData();
    RefreshAll(false);
}

void TestScript::RefreshAll(bool incremental) {
    for (ScrollView* view : {scrollView_1.Get(), scrollView_2.Get(), scrollView_3.Get()}) {
        // A view that is missing or destroyed is passed over silently; Start has already logged
        // the ones that were not set, and the remaining lists still refresh.
        if (!view || !view->IsAlive()) continue;
        if (incremental)
            view->UpdateDataIncrementally(false);
        else
            view->UpdateData(false);
    }
}

void TestScript::updateFunc(int index, RectTransform& item) { ShowNameAndIndex(At(testData, index), index, item); }

// Here the text widget sits on the item itself, not on a child as in the other two lists.
void TestScript::updateFunc_3(int index, RectTransform& item) {
    auto text = item.GetComponent<Text>();
    if (!text) throw vorn::NullReferenceException(Format("item {0} is not a text item", item.Name()));
    text->text = At(testData, index).longString;
}

glm::vec2 TestScript::itemSizeFunc_2(int index) {
    // The name field carries the size class, so the label shown in the item also decides its size:
    // "L" gives 200 by 100.
    const std::string& size = At(testData, index).name;
    if (size == "XXL") return {300, 120};
    if (size == "XL") return {250, 110};
    if (size == "L") return {200, 100};
    if (size == "M") return {150, 90};
    return {100, 80};
}

glm::vec2 TestScript::itemSizeFunc_3(int index) {
    const DefaultScrollItemData& row = At(testData, index);
    // The copy is made on the first call and reused for every later measurement, so measuring a
    // row costs a layout pass but no new object.
    if (!templateTextItemInstance) {
        if (!templateTextItem) throw vorn::NullReferenceException("TestScript: templateTextItem is not set");
        // A copy in the scene root that is laid out but never seen.
        auto copy = vorn::engine::Object::Instantiate(templateTextItem->GetSceneObject());
        templateTextItemInstance = vorn::RefCast<RectTransform>(copy->GetTransform());
        if (!templateTextItemInstance)
            throw vorn::NullReferenceException("TestScript: templateTextItem is no rectangle");
        copy->SetActive(true);
        // Zero scale hides the copy while it stays active.
        templateTextItemInstance->SetLocalScale(glm::vec3(0.0f));
    }
    auto text = templateTextItemInstance->GetComponent<Text>();
    if (!text) throw vorn::NullReferenceException("TestScript: templateTextItem has no text");
    text->text = row.longString;
    // The new text must be laid out before the height is read on the next line; otherwise the
    // result could still belong to the row measured before.
    vorn::ugui::Layout::ForceRebuildLayoutImmediate(*templateTextItemInstance);
    return {300, vorn::ugui::Layout::GetPreferredHeight(*templateTextItemInstance)};
}

int TestScript::itemCountFunc() { return static_cast<int>(testData.size()); }

void TestScript::AddRandomData() {
    std::string size = GetRandomSizeString();
    std::string text = GetRandomLongText();
    // Inserting shifts the index of each later row, hence the full refresh below rather than the
    // incremental one.
    const int at = Random::Range(0, static_cast<int>(testData.size()));
    testData.insert(testData.begin() + at, DefaultScrollItemData{std::move(text), std::move(size)});
    RefreshAll(false);
}

void TestScript::RemoveRandomData() {
    if (testData.empty()) return;
    const int at = Random::Range(0, static_cast<int>(testData.size()));
    testData.erase(testData.begin() + at);
    RefreshAll(false);
}

// Adding at the end leaves the index and content of all earlier rows unchanged, which is what
// allows the incremental refresh.
void TestScript::AppendRandomData() {
    std::string size = GetRandomSizeString();
    std::string text = GetRandomLongText();
    testData.push_back({std::move(text), std::move(size)});
    RefreshAll(true);
}

void TestScript::RemoveLastData() {
    // Calling pop_back on an empty vector is undefined, so an empty list is left alone and not
    // refreshed.
    if (testData.empty()) return;
    testData.pop_back();
    RefreshAll(true);
}

// TestLargeAmount ----------------------------------------------------------

TestLargeAmount::TestLargeAmount() = default;
TestLargeAmount::~TestLargeAmount() = default;

std::string TestLargeAmount::GetRandomSizeString() { return RandomSizeClass(); }

// Stands in for a costly size calculation by joining consecutive numbers: a = 98 and b = 3 build
// "9899100", and b = 0 builds nothing.
void TestLargeAmount::TimeConsumingFunc() {
    const int a = Random::Range(0, 100), b = Random::Range(0, 100);
    std::string text;
    for (int i = a; i < a + b; ++i) text += std::to_string(i);
    // Dropped; the volatile keeps the work from being optimised away.
    volatile std::size_t length = text.size();
    (void)length;
}

void TestLargeAmount::Start() {
    // The cast gives both list elements the same pointer type, which the braced list needs.
    // Missing views are skipped here and reported by the checks at the end.
    for (ScrollView* view : {scrollView.Get(), static_cast<ScrollView*>(scrollViewEx.Get())}) {
        if (!view || !view->IsAlive()) continue;
        view->SetUpdateFunc([this](int index, RectTransform& item) { updateFunc(index, item); });
        view->SetItemSizeFunc([this](int index) { return itemSizeFunc(index); });
        view->SetItemCountFunc([this] { return itemCountFunc(); });
    }
    for (int i = 0; i < 50000; ++i) testData.push_back({std::string(), GetRandomSizeString()});
    if (Require(*this, scrollView, "scrollView")) scrollView->UpdateData(false);
    if (Require(*this, scrollViewEx, "scrollViewEx")) scrollViewEx->UpdateData(false);
}

void TestLargeAmount::updateFunc(int index, RectTransform& item) { ShowNameAndIndex(At(testData, index), index, item); }

glm::vec2 TestLargeAmount::itemSizeFunc(int index) {
    // Runs on every size query, so the measured times grow with the number of sizes a view asks
    // for.
    TimeConsumingFunc();
    const std::string& size = At(testData, index).name;
    if (size == "XXL") return {300, 150};
    if (size == "XL") return {300, 125};
    if (size == "L") return {300, 100};
    if (size == "M") return {300, 75};
    return {300, 50};
}

int TestLargeAmount::itemCountFunc() { return static_cast<int>(testData.size()); }

template <class Work>
void TestLargeAmount::TimeBoth(Work work) {
    // The comparison needs both views: if either is missing, the first one found is logged and the
    // work runs on neither.
    if (!Require(*this, scrollView, "scrollView") || !Require(*this, scrollViewEx, "scrollViewEx")) return;
    using Clock = std::chrono::steady_clock;
    // The cast drops the fraction, so 1.9 ms is logged as 1 and anything under a millisecond as 0.
    const auto wholeMs = [](Clock::duration d) {
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    auto start = Clock::now();
    work(*scrollView);
    const std::int64_t plain = wholeMs(Clock::now() - start);
    start = Clock::now();
    work(*scrollViewEx);
    const std::int64_t extended = wholeMs(Clock::now() - start);
    Console::Log(Format("cost time in ms:     ScrollView:{0}     ScrollViewEx:{1}", plain, extended));
}

void TestLargeAmount::AddRandomData() {
    std::string size = GetRandomSizeString();
    const int at = Random::Range(0, static_cast<int>(testData.size()));
    testData.insert(testData.begin() + at, DefaultScrollItemData{std::string(), std::move(size)});
    // The row is inserted once, before timing starts, so both views refresh over the same data and
    // the insertion is not counted.
    TimeBoth([](ScrollView& view) { view.UpdateData(true); });
}

void TestLargeAmount::RemoveRandomData() {
    if (testData.empty()) return;
    const int at = Random::Range(0, static_cast<int>(testData.size()));
    testData.erase(testData.begin() + at);
    TimeBoth([](ScrollView& view) { view.UpdateData(true); });
}

void TestLargeAmount::ScrollToRandom() {
    // Drawn once and captured by value, so both views scroll to the same row and their times can
    // be compared.
    const int index = Random::Range(0, static_cast<int>(testData.size()));
    TimeBoth([index](ScrollView& view) { view.ScrollTo(index); });
}
