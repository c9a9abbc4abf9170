#pragma once
// The scroll-list samples: a ranking list of 1,000 rows (MyTest), three lists
// over one shared list of rows (TestScript) and 50,000 rows on the plain and
// the extended scroll view with an expensive size callback (TestLargeAmount).

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Transform.h"
#include "platform/ugui/ScrollView.h"

// The size class of a uniform random value r: above 0.8 "XXL", 0.6 "XL", 0.4 "L", 0.2 "M", else "S".
std::string SizeClassOf(float r);

struct DefaultScrollItemData {
    std::string longString;
    std::string name;  // a size class: "XXL", "XL", "L", "M" or "S"
};

class MyTest : public vorn::engine::Behaviour {
    VORN_CLASS(MyTest, vorn::engine::Behaviour)
public:
    struct RankItemData {
        std::int32_t rank = 0;
        std::string name;
    };

    MyTest();
    ~MyTest() override;

    vorn::Ref<vorn::ugui::ScrollView> scrollView;

protected:
    void Start() override;

private:
    friend struct ScrollListProbe;
    std::vector<RankItemData> testData;

    void UpdateFunc(int index, vorn::engine::RectTransform& item);
    glm::vec2 ItemSizeFunc(int index);
    int ItemCountFunc();
};

class TestScript : public vorn::engine::Behaviour {
    VORN_CLASS(TestScript, vorn::engine::Behaviour)
public:
    TestScript();
    ~TestScript() override;

    vorn::Ref<vorn::ugui::ScrollView> scrollView_1;
    vorn::Ref<vorn::ugui::ScrollView> scrollView_2;
    vorn::Ref<vorn::ugui::ScrollView> scrollView_3;
    vorn::Ref<vorn::engine::RectTransform> templateTextItem;

    void AddRandomData();
    void RemoveRandomData();
    void AppendRandomData();
    void RemoveLastData();

protected:
    void Start() override;

private:
    friend struct ScrollListProbe;
    std::vector<DefaultScrollItemData> testData;
    vorn::Ref<vorn::engine::RectTransform> templateTextItemInstance;

    void updateFunc(int index, vorn::engine::RectTransform& item);
    void updateFunc_3(int index, vorn::engine::RectTransform& item);
    glm::vec2 itemSizeFunc_2(int index);
    glm::vec2 itemSizeFunc_3(int index);
    int itemCountFunc();
    // Each list, not immediately, in the order 1, 2, 3.
    void RefreshAll(bool incremental);

    static std::string GetRandomSizeString();
    static std::string GetRandomLongText();
};

class TestLargeAmount : public vorn::engine::Behaviour {
    VORN_CLASS(TestLargeAmount, vorn::engine::Behaviour)
public:
    TestLargeAmount();
    ~TestLargeAmount() override;

    vorn::Ref<vorn::ugui::ScrollView> scrollView;
    vorn::Ref<vorn::ugui::ScrollViewEx> scrollViewEx;

    void AddRandomData();
    void RemoveRandomData();
    void ScrollToRandom();

protected:
    void Start() override;

private:
    friend struct ScrollListProbe;
    std::vector<DefaultScrollItemData> testData;

    void updateFunc(int index, vorn::engine::RectTransform& item);
    glm::vec2 itemSizeFunc(int index);
    int itemCountFunc();
    // Times the same work on both views, one after the other, and logs both times.
    template <class Work>
    void TimeBoth(Work work);

    static void TimeConsumingFunc();
    static std::string GetRandomSizeString();
};
