// Bezier curves and moves, number symbols, enumeration names, collection and hierarchy helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Random.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"
#include "platform/tween/Shortcuts.h"
#include "services/BezierUtils.h"
#include "services/CollectionExt.h"
#include "services/TransformExtensions.h"
#include "services/Utils.h"
#include "tests/common/EngineFixture.h"

namespace CurvesTests {

enum class Suit : int { Clubs = 0, Hearts = 2, Spades = 7 };
VORN_ENUM(Suit, Clubs, Hearts, Spades)

namespace {

using namespace vorn::engine;
using namespace VornGame::Core;
using vorn::MakeRef;
using vorn::Ref;

void ExpectNear(glm::vec3 got, glm::vec3 want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

TEST(NumberSymbols, TableAndShortTexts) {
    ASSERT_EQ(Utils::numberSymbols.size(), 681u);
    const std::pair<std::size_t, const char*> table[] = {{0, ""},   {1, "K"},   {4, "T"},   {5, "AA"},
                                                         {6, "AB"}, {30, "AZ"}, {31, "BA"}, {680, "ZZ"}};
    for (auto [index, text] : table) EXPECT_EQ(Utils::numberSymbols[index], text) << index;

    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {2.5, "2"},
        {9999, "9999"},
        {9999.5, "10000"},
        {10000, "10K"},
        {12345, "12.34K"},  // 12.345 is stored slightly below the half
        {99999, "100K"},
        {123456, "123.5K"},
        {1234567, "1235K"},
        {9999999, "10000K"},
        {10000000, "10M"},
        {123456789, "123.5M"},
        {1.5e16, "15AA"},
        {-12345, "-12.3K"},
        {-999, "-999"},
        {-0.4, "0"},
        {1e300, "1000DQ"},  // 1e297 is the 99th power: "DQ" at 5 + 26 * 3 + 16  // the scale search ends for the
                            // largest magnitudes too
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
    };
    for (auto [value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Utils::ConvertToSymbol(value), text);
        EXPECT_EQ(Utils::ConvertToSymbol(value, 0), text) << "decimalPlaces has no effect";
        EXPECT_EQ(Utils::ConvertToSymbol(value, 5), text);
    }
}

TEST(SmallUtilities, PowerDigitsAndEnumerationNames) {
    EXPECT_EQ(MathExt::Pow(2, -1), 1);
    EXPECT_EQ(MathExt::Pow(2, 0), 1);
    EXPECT_EQ(MathExt::Pow(2, 10), 1024);
    EXPECT_EQ(MathExt::Pow(-1.5, 3), -3.375);

    EXPECT_EQ(Utils::GetRandomNumberString(0), "");
    EXPECT_EQ(Utils::GetRandomNumberString(-3), "");
    const std::string digits = Utils::GetRandomNumberString(200);
    EXPECT_EQ(digits.size(), 200u);
    EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }));
    EXPECT_GT(std::count(digits.begin(), digits.end(), '9'), 0) << "every digit can come";

    EXPECT_EQ(Utils::StringToEnum<Suit>("Hearts"), Suit::Hearts);
    EXPECT_EQ(Utils::StringToEnum<Suit>("7"), Suit::Spades);
    EXPECT_EQ(Utils::StringToEnum<Suit>("5"), static_cast<Suit>(5)) << "a number is the value itself";
    EXPECT_THROW(Utils::StringToEnum<Suit>("hearts"), vorn::ArgumentException) << "case-sensitive";
    EXPECT_THROW(Utils::StringToEnum<Suit>(""), vorn::ArgumentException);
    EXPECT_THROW(Utils::StringToEnum<Suit>("7x"), vorn::ArgumentException);
    EXPECT_THROW(Utils::StringToEnum<Suit>(std::nullopt), vorn::ArgumentNullException);
}

TEST(Collections, RandomPicksShufflesAndSearch) {
    Random::InitState(7);
    const std::vector<int> empty;
    const std::vector<int>* none = nullptr;
    EXPECT_EQ(CollectionExt::GetRandom(empty), 0);
    EXPECT_EQ(CollectionExt::GetRandom(none), 0);
    const std::vector<std::string> words{"a", "b", "c"};
    std::vector<int> seen(3);
    for (int i = 0; i < 300; ++i) ++seen[CollectionExt::GetRandom(words)[0] - 'a'];
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n > 50; }));

    // A shuffle is a permutation, also of elements that never equal themselves.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> values{1, nan, 2, nan, 3};
    for (int round = 0; round < 20; ++round) {
        std::vector<double> shuffled = CollectionExt::ListRandom(values);
        ASSERT_EQ(shuffled.size(), values.size());
        EXPECT_EQ(std::count_if(shuffled.begin(), shuffled.end(), [](double v) { return std::isnan(v); }), 2);
        std::vector<double> numbers;
        for (double v : shuffled)
            if (!std::isnan(v)) numbers.push_back(v);
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, (std::vector<double>{1, 2, 3}));
    }
    const std::vector<int>* noList = nullptr;
    EXPECT_FALSE(CollectionExt::ListRandom(noList).has_value());

    const std::vector<int> list{4, 9, 16, 25};
    EXPECT_EQ(CollectionExt::GFind(list, [](int v) { return v > 10; }), 16);
    EXPECT_EQ(CollectionExt::GFind(list, [](int v) { return v > 100; }), 0);
    EXPECT_THROW(CollectionExt::GFind(noList, [](int) { return true; }), vorn::NullReferenceException);
}

class CurvesTest : public vorn::test::EngineFixture {};

TEST_F(CurvesTest, BezierPointsAndSamples) {
    const glm::vec3 s{0, 0, 0}, c1{0, 4, 0}, c2{4, 4, 2}, e{4, 0, 0};
    ExpectNear(BezierUtils::Bezier2(s, c1, e, 0), s);
    ExpectNear(BezierUtils::Bezier2(s, c1, e, 1), e);
    ExpectNear(BezierUtils::Bezier2(s, c1, e, 0.5f), {1, 2, 0});
    ExpectNear(BezierUtils::Bezier3(s, c1, c2, e, 0.5f), (s + 3.0f * c1 + 3.0f * c2 + e) / 8.0f);
    ExpectNear(BezierUtils::Bezier2(s, c1, e, 2), {16, -16, 0});  // outside 0..1 extrapolates

    auto obj = MakeRef<SceneObject>("Mover");
    obj->GetTransform()->SetPosition({1, 1, 0});
    auto tween = BezierUtils::DoBezier(*obj->GetTransform(), {1, 5, 0}, {5, 1, 0}, 1.0f, 3);
    auto mover = obj->GetComponent<BezierMove>();
    ASSERT_TRUE(mover) << "added on first use";
    ASSERT_EQ(mover->SamplePoints().size(), 3u);
    const glm::vec3 start{1, 1, 0};
    for (int i = 0; i < 3; ++i)
        ExpectNear(mover->SamplePoints()[i], BezierUtils::Bezier2(start, {1, 5, 0}, {5, 1, 0}, (i + 1) / 3.0f));
    EXPECT_EQ(mover->PointCount(), 3);

    // A second move replaces the first: one point, straight to the end, from where the object is now.
    Step(10, 0.05f);
    EXPECT_TRUE(tween->IsActive());
    const glm::vec3 here = obj->GetTransform()->Position();
    auto straight = BezierUtils::DoBezier(*obj->GetTransform(), {0, 0, 0}, {0, 0, 0}, {9, 9, 9}, 0.5f, 1);
    EXPECT_FALSE(tween->IsActive()) << "killed";
    EXPECT_FALSE(tween->IsComplete()) << "without completing";
    ASSERT_EQ(mover->SamplePoints().size(), 1u);
    ExpectNear(mover->SamplePoints()[0], {9, 9, 9});
    ExpectNear(obj->GetTransform()->Position(), here);
    Step(12, 0.05f);
    ExpectNear(obj->GetTransform()->Position(), {9, 9, 9});
    EXPECT_FALSE(straight->IsActive()) << "killed once complete";
}

TEST_F(CurvesTest, ANegativePointCountThrowsBeforeAnythingStops) {
    auto obj = MakeRef<SceneObject>("Mover");
    auto running = vorn::tween::Move(*obj->GetTransform(), {3, 0, 0}, 1.0f);
    EXPECT_THROW(BezierUtils::DoBezier(*obj->GetTransform(), {1, 1, 0}, {2, 0, 0}, 1.0f, -1),
                 vorn::ArgumentOutOfRangeException);
    EXPECT_TRUE(running->IsActive()) << "the running tween was not killed";
    EXPECT_EQ(obj->GetComponent<BezierMove>()->PointCount(), 3) << "nothing changed";

    // No points: the object stays put for the duration.
    auto still = BezierUtils::DoBezier(*obj->GetTransform(), {1, 1, 0}, {2, 0, 0}, 0.2f, 0);
    EXPECT_FALSE(running->IsActive());
    Step(10, 0.05f);
    ExpectNear(obj->GetTransform()->Position(), {0, 0, 0});
    EXPECT_FALSE(still->IsActive());
}

TEST_F(CurvesTest, GameTimeMovesStandStillAtTimeScaleZeroRealTimeOnesRun) {
    auto game = MakeRef<SceneObject>("Game");
    auto real = MakeRef<SceneObject>("Real");
    BezierUtils::DoBezier(*game->GetTransform(), {0, 2, 0}, {2, 0, 0}, 0.5f);
    BezierUtils::DoBezier(*real->GetTransform(), {0, 2, 0}, {2, 0, 0}, 0.5f)->SetTimeMode(vorn::tween::TimeMode::Real);
    Time::SetTimeScale(0);
    Step(20, 0.05f);
    ExpectNear(game->GetTransform()->Position(), {0, 0, 0});
    ExpectNear(real->GetTransform()->Position(), {2, 0, 0});
    Time::SetTimeScale(1);
    Step(20, 0.05f);
    ExpectNear(game->GetTransform()->Position(), {2, 0, 0});
}

TEST_F(CurvesTest, BreadthFirstSearchesBelowAnObject) {
    // Root: A (A1 (Target), Target2 named "Target"), B ("Target")
    auto make = [](const char* name, SceneObject* parent) {
        auto o = MakeRef<SceneObject>(name);
        if (parent) o->GetTransform()->SetParent(parent->GetTransform());
        return o;
    };
    auto root = make("Target", nullptr);  // the object itself is never tested
    auto a = make("A", root.Get());
    auto a1 = make("A1", a.Get());
    auto deep = make("Target", a1.Get());
    auto b = make("Target", root.Get());
    EXPECT_EQ(TransformExtensions::FindChildObject(*root->GetTransform(), "Target"), b)
        << "every direct child before any grandchild";
    EXPECT_EQ(TransformExtensions::FindChildObject(*a->GetTransform(), "Target"), deep);
    EXPECT_FALSE(TransformExtensions::FindChildObject(*root->GetTransform(), "target"));
    EXPECT_FALSE(TransformExtensions::FindChildObject(*deep->GetTransform(), "Target"));

    auto all = TransformExtensions::FindAllChilds(*root->GetTransform());
    ASSERT_TRUE(all.has_value());
    std::vector<std::string> names;
    for (auto& t : *all) names.push_back(t->GetSceneObject()->Name() + (t == deep->GetTransform() ? "*" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "Target", "A1", "Target*"}));
    EXPECT_FALSE(TransformExtensions::FindAllChilds(*deep->GetTransform()).has_value()) << "none, not empty";

    auto mover = TransformExtensions::TryGetComp<BezierMove>(*a->GetTransform());
    EXPECT_EQ(TransformExtensions::TryGetComp<BezierMove>(*a->GetTransform()), mover);
}

}  // namespace
}  // namespace CurvesTests
