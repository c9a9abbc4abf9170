// The pool helpers over the pooling package, on templates packed into a real built-in package.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/SceneObject.h"
#include "platform/pool/Pool.h"
#include "platform/rt/Exception.h"
#include "services/PoolHelper.h"
#include "tests/services/ServicesTestSupport.h"

namespace VornServicesTests {
namespace {

using namespace VornGame::Core;
using vorn::Ref;
using vorn::engine::SceneObject;
using vorn::pool::PoolSystem;
using vorn::pool::SpawnHandle;

// Full locations as the helpers take them. The fixture's content keys are the same paths without
// "Assets/Bundles/", and Missing has no entry there on purpose.
constexpr const char* Coin = "Assets/Bundles/Pools/Coin.template.json";
constexpr const char* Gem = "Assets/Bundles/Pools/Gem.template.json";
constexpr const char* Missing = "Assets/Bundles/Pools/Missing.template.json";

class PoolHelperTest : public PackageFixture {
protected:
    // Filled in the constructor, which gtest runs before SetUp, so the content is there when the
    // base fixture's SetUp needs it.
    PoolHelperTest() {
        content["Pools/Coin.template.json"] = R"({"children": [{"name": "Shine"}]})";
        content["Pools/Gem.template.json"] = R"({"name": "Gem"})";
        bundles.push_back({{"name", "pools"}, {"include", {"Pools/**"}}, {"builtin", true}});
    }
    // The base goes first: the content package has to exist before the pools draw on it.
    void SetUp() override {
        PackageFixture::SetUp();
        PoolSystem::Initialize();
    }
    // Turns a finished task's outcome into text. The two markers keep a wrong exception type and a
    // missing error apart from a real message, so a failed check says which it was.
    static std::string ErrorOf(const vorn::task::Task<Ref<SpawnHandle>>& task) {
        try {
            task.GetResult();
        } catch (const vorn::InvalidOperationException& e) {
            return e.Message();
        } catch (...) {
            return "<another error>";
        }
        return "<no error>";
    }
};

// The first spawn makes the package's spawner, later ones reuse it, and pools are added as
// locations are first spawned.
TEST_F(PoolHelperTest, TheFirstCallMakesTheSpawnerWithAPoolForItsLocationOnly) {
    EXPECT_FALSE(PoolSystem::ContainsSpawner("DefaultPackage"));
    auto parent = vorn::MakeRef<SceneObject>("Parent");
    parent->GetTransform()->SetPosition({5, 0, 0});
    Ref<SpawnHandle> coin = PoolHelper::SpawnSync(Coin, parent->GetTransform().Get());
    ASSERT_TRUE(PoolSystem::ContainsSpawner("DefaultPackage"));
    auto spawner = PoolSystem::GetSpawner("DefaultPackage");
    // Coin only, though the package also holds Gem: pools are not made ahead of use.
    EXPECT_EQ(spawner->Pools().size(), 1u);
    ASSERT_TRUE(coin->GetSceneObject());
    EXPECT_EQ(coin->GetSceneObject()->GetTransform()->Parent(), parent->GetTransform());

    Ref<SpawnHandle> gem = PoolHelper::SpawnSync(Gem, nullptr, {1, 2, 3});
    EXPECT_TRUE(spawner->ContainsPool(Gem)) << "made by the package on the first spawn";
    EXPECT_EQ(gem->GetSceneObject()->GetTransform()->Position(), glm::vec3(1, 2, 3));
    EXPECT_FALSE(gem->GetSceneObject()->GetTransform()->Parent());

    // The spawner exists: the awaitable form hands it back and makes no pool.
    auto again = Await(PoolHelper::CreatePoolAsync("Assets/Bundles/Pools/Other.template.json"));
    EXPECT_EQ(again, spawner);
    // Still Coin and Gem. The location asked for just above got no pool and, having no content,
    // raised no error either.
    EXPECT_EQ(spawner->Pools().size(), 2u);
}

// Without a position an awaited spawn ends far off at x -10000; with one it ends there, in world
// space.
TEST_F(PoolHelperTest, AwaitableSpawnsStartOutOfViewAndThenTakeTheirPosition) {
    Ref<SpawnHandle> far = Await(PoolHelper::SpawnAsync(Coin));
    ASSERT_TRUE(far && far->GetSceneObject());
    EXPECT_EQ(far->GetSceneObject()->GetTransform()->Position(), glm::vec3(-10000, 0, 0));
    EXPECT_FALSE(far->GetSceneObject()->GetTransform()->Parent());
    EXPECT_TRUE(PoolSystem::GetSpawner("DefaultPackage")->ContainsPool(Coin));

    auto parent = vorn::MakeRef<SceneObject>("Parent");
    parent->GetTransform()->SetPosition({0, 10, 0});
    Ref<SpawnHandle> placed = Await(PoolHelper::SpawnAsync(Gem, parent->GetTransform(), {3, 4, 5}));
    ASSERT_TRUE(placed->GetSceneObject());
    EXPECT_EQ(placed->GetSceneObject()->GetTransform()->Parent(), parent->GetTransform());
    // The parent stands at y 10, so a position taken as local would give a world y of 14.
    EXPECT_EQ(placed->GetSceneObject()->GetTransform()->Position(), glm::vec3(3, 4, 5)) << "world space";
    // The far default is in world space too: the parent's y of 10 does not show in it.
    EXPECT_EQ(Await(PoolHelper::SpawnAsync(Gem, parent->GetTransform()))->GetSceneObject()->GetTransform()->Position(),
              glm::vec3(-10000, 0, 0));
}

// The stages run from the mildest failure to the hardest, as each teardown stays in force for the
// rest of the test.
TEST_F(PoolHelperTest, AFailedSpawnFailsItsTaskWithTheReason) {
    // A location that does not exist, first as the spawner's first pool, then as a later one.
    auto first = PoolHelper::SpawnAsync(Missing);
    // Stepped until completed and not awaited, so the failed task itself can be examined.
    ASSERT_TRUE(StepUntil([&] { return first.IsCompleted(); }));
    EXPECT_TRUE(first.IsFaulted());
    EXPECT_NE(ErrorOf(first).find("Missing"), std::string::npos) << ErrorOf(first);
    // The synchronous form has no task to carry the failure and throws at the call.
    EXPECT_THROW(PoolHelper::SpawnSync(Missing, nullptr), vorn::InvalidOperationException);
    // A spawn that works in between shows that the earlier failures did not spoil the spawner.
    Await(PoolHelper::SpawnAsync(Coin));
    auto later = PoolHelper::SpawnAsync(Missing, nullptr, {1, 1, 1});
    ASSERT_TRUE(StepUntil([&] { return later.IsCompleted(); }));
    EXPECT_NE(ErrorOf(later).find("Missing"), std::string::npos) << ErrorOf(later);

    // The content package gone (as before the patch flow initialised it).
    vorn::assets::AssetSystem::DestroyAll();
    auto noPackage = PoolHelper::SpawnAsync(Gem);
    ASSERT_TRUE(StepUntil([&] { return noPackage.IsCompleted(); }));
    EXPECT_TRUE(noPackage.IsFaulted());
    // Only the presence of an error is checked, not its wording.
    EXPECT_NE(ErrorOf(noPackage), "<no error>");
    EXPECT_THROW(PoolHelper::SpawnSync(Gem, nullptr), vorn::InvalidOperationException);

    // The pooling package not initialised.
    PoolSystem::Destroy();
    EXPECT_THROW(PoolHelper::SpawnSync(Coin, nullptr), vorn::InvalidOperationException);
    auto noPooling = PoolHelper::SpawnAsync(Coin);
    // No frame is stepped: without the pooling package the task is already faulted when the call
    // returns.
    EXPECT_TRUE(noPooling.IsFaulted());
}

}  // namespace
}  // namespace VornServicesTests
