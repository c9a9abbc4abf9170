// Spawners, pools and spawn handles of the pooling package, on real packed content.

#include <climits>

#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"
#include "platform/task/Task.h"
#include "tests/pool/PoolTestSupport.h"

namespace PoolTests {
namespace {

using namespace vorn;
using namespace vorn::assets;
using namespace vorn::pool;
using engine::SceneObject;
using Strings = std::vector<std::string>;

// Gives an empty Ref once the handle has failed or been given back. A Ref kept to an object that
// was destroyed also tests false, and the tests below use that to see whether a copy still lives.
Ref<SceneObject> ObjectOf(const Ref<SpawnHandle>& h) { return h->GetSceneObject(); }

// What the pool helpers of the services do: await the spawn, then place the object.
task::Task<> SpawnAndPlace(Ref<Spawner> spawner, std::string location, glm::vec3 position, Ref<SceneObject>* out) {
    // The spawner and location are taken by value, so the coroutine holds its own copies while
    // suspended; the out pointer must stay valid until the task ends. A failed spawn comes back as
    // a handle and does not throw, so the status check below turns it into a faulted task.
    auto handle = co_await spawner->SpawnAsync(location);
    if (handle->Status() != EOperationStatus::Succeed) throw InvalidOperationException(handle->Error());
    handle->GetSceneObject()->GetTransform()->SetPosition(position);
    *out = handle->GetSceneObject();
}

// Gives each test an offline package that is ready and a spawner on it, with no pool made yet.
class SpawnerTest : public PoolTest {
protected:
    void SetUp() override {
        // The base starts the asset system and the pooling package, which the package and the
        // spawner need.
        PoolTest::SetUp();
        package = InitOffline();
        spawner = PoolSystem::CreateSpawner("DefaultPackage");
    }

    static std::string ParentName(const Ref<SceneObject>& obj) {
        auto parent = obj->GetTransform()->Parent();
        return parent ? parent->GetSceneObject()->Name() : std::string("<root>");
    }

    Ref<ResourcePackage> package;
    Ref<Spawner> spawner;
};

TEST_F(SpawnerTest, PoolCreationIsIdempotentAndMakesSleepingCopies) {
    auto first = spawner->CreatePoolAsync(Coin, false, 3);
    // Differs from the first call in both parameters, so the checks below can tell which call's
    // values were kept.
    auto second = spawner->CreatePoolAsync(Coin, true, 9);
    EXPECT_EQ(first, second) << "one creation per location";
    EXPECT_FALSE(first->IsDone());
    Await(first);
    ASSERT_EQ(first->Status(), EOperationStatus::Succeed) << first->Error();

    auto pool = first->Pool();
    EXPECT_EQ(spawner->GetPool(Coin), pool);
    EXPECT_EQ(pool->Parameters().initCapacity, 3);
    EXPECT_FALSE(pool->Parameters().dontDestroy) << "the first call's parameters hold";
    EXPECT_EQ(pool->IdleCount(), 3);
    EXPECT_TRUE(Journal().empty()) << "idle copies never woke";
    // The copies hang under an inactive holder. That keeps them inactive in the hierarchy, and so
    // Awake does not run until a spawn takes them out.
    auto holder = pool->Holder();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->Name(), std::string("[Pool] ") + Coin);
    EXPECT_FALSE(holder->ActiveSelf());
    EXPECT_EQ(holder->GetTransform()->ChildCount(), 3);

    // Once the pool is ready, the operation returned is already finished and no frame has to be
    // stepped.
    auto later = spawner->CreatePoolAsync(Coin);
    EXPECT_TRUE(later->IsDone());
    EXPECT_EQ(later->Status(), EOperationStatus::Succeed);
    EXPECT_EQ(later->Pool(), pool);
    EXPECT_EQ(spawner->CreatePoolSync(Coin), pool);
    EXPECT_EQ(pool->IdleCount(), 3);

    // One pair for each broken rule: a negative initial capacity, a negative maximum, and 5
    // initial copies over a maximum of 4. The calls throw at once and must leave no pool entry
    // behind.
    for (auto [init, max] : {std::pair{-1, INT_MAX}, {0, -1}, {5, 4}})
        EXPECT_THROW(spawner->CreatePoolAsync(Enemy, false, init, max), ArgumentOutOfRangeException) << init << max;
    EXPECT_FALSE(spawner->ContainsPool(Enemy));
}

TEST_F(SpawnerTest, SpawnPlacesBeforeWakingAndRestoreParksForReuse) {
    auto parent = MakeRef<SceneObject>("Parent");
    parent->GetTransform()->SetPosition({10, 0, 0});
    const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    // No pool exists yet, so the spawn makes one on demand. The position is in world space: under
    // a parent at x = 10 the copy must still end up at (1, 2, 3), which is a local x of -9.
    auto h = spawner->SpawnSync(Coin, parent->GetTransform().Get(), {1, 2, 3}, turn, false, {std::any(7)});
    ASSERT_TRUE(h->IsDone());
    EXPECT_EQ(h->Status(), EOperationStatus::Succeed);
    auto coin = ObjectOf(h);
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->Name(), "Coin(Clone)");
    EXPECT_EQ(ParentName(coin), "Parent");
    EXPECT_TRUE(coin->ActiveInHierarchy());
    EXPECT_NEAR(glm::distance(coin->GetTransform()->Position(), glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
    // The dot product of two unit quaternions is 1 when they describe the same rotation.
    EXPECT_NEAR(glm::dot(coin->GetTransform()->Rotation(), turn), 1.0f, 1e-5f);
    EXPECT_EQ(coin->GetComponent<Marker>()->enabledAt, glm::vec3(1, 2, 3)) << "placed before OnEnable";
    EXPECT_EQ(coin->GetComponent<Marker>()->value, 3);
    EXPECT_EQ(std::any_cast<int>(h->UserDatas().at(0)), 7);
    EXPECT_EQ(Journal(), (Strings{"coin:Awake", "coin:OnEnable"}));

    // Restore empties the handle, disables the copy and moves it under the pool's holder. The
    // object itself lives on, so the coin reference stays valid.
    h->Restore();
    EXPECT_FALSE(ObjectOf(h));
    EXPECT_FALSE(coin->ActiveSelf());
    EXPECT_EQ(ParentName(coin), std::string("[Pool] ") + Coin);
    auto pool = spawner->GetPool(Coin);
    EXPECT_EQ(pool->IdleCount(), 1);
    EXPECT_EQ(pool->InUseCount(), 0);

    auto again = spawner->SpawnSync(Coin);
    EXPECT_EQ(ObjectOf(again), coin) << "the parked copy is reused";
    EXPECT_EQ(ParentName(coin), "<root>");
    EXPECT_EQ(coin->GetScene(), engine::SceneManager::GetActiveScene());
    // Without a position the reused copy is put back to the origin; nothing of its earlier
    // placement may remain.
    EXPECT_EQ(coin->GetTransform()->Position(), glm::vec3(0.0f));
    // Awake runs once in the life of a copy. Restoring adds OnDisable, and the reuse adds only
    // another OnEnable.
    EXPECT_EQ(Journal(), (Strings{"coin:Awake", "coin:OnEnable", "coin:OnDisable", "coin:OnEnable"}));

    h->Restore();  // a stale handle cannot reach the copy it gave back
    h->Discard();
    EXPECT_TRUE(coin->ActiveSelf());
    EXPECT_EQ(pool->InUseCount(), 1);

    // At this point coin is in use through "again", so this is a second copy. Restoring "again"
    // then parks coin.
    auto clone = spawner->SpawnSync(Coin, nullptr, true);
    again->Restore();
    // An idle copy is waiting here, so only forceClone can be the reason for a new one. Coin stays
    // parked, which keeps the idle count at 1.
    auto forced = spawner->SpawnSync(Coin, nullptr, true);
    EXPECT_NE(ObjectOf(forced), coin) << "forceClone makes a new copy";
    EXPECT_EQ(pool->IdleCount(), 1);

    auto discarded = ObjectOf(clone);
    // Discard destroys the copy instead of parking it, and the Restore after it must change
    // nothing. What remains is coin idle and "forced" in use, one of each.
    clone->Discard();
    clone->Restore();
    // Discarded objects go at the end of the frame, so the reference tests false only after a
    // step.
    Step();
    EXPECT_FALSE(discarded);
    EXPECT_EQ(pool->IdleCount(), 1);
    EXPECT_EQ(pool->InUseCount(), 1);
}

TEST_F(SpawnerTest, ACopyRestoredToAFullPoolIsDestroyed) {
    // No initial copies and room for one idle copy: restoring a fills the pool, and b finds no
    // place and is destroyed.
    spawner->CreatePoolSync(Enemy, false, 0, 1);
    auto a = spawner->SpawnSync(Enemy);
    auto b = spawner->SpawnSync(Enemy);
    auto second = ObjectOf(b);
    a->Restore();
    b->Restore();
    Step();
    EXPECT_FALSE(second);
    EXPECT_EQ(spawner->GetPool(Enemy)->IdleCount(), 1);
}

TEST_F(SpawnerTest, TwoAsyncSpawnsOfOneLocationShareOneLoadAndCompleteInTheUpdatePhase) {
    // Taken as a baseline, so the check below counts only what the two spawns add.
    const std::size_t providers = package->ProviderCount();
    auto h1 = spawner->SpawnAsync(Enemy);
    // glm::quat takes w first, so (1, 0, 0, 0) is the identity rotation.
    auto h2 = spawner->SpawnAsync(Enemy, nullptr, {4, 5, 6}, glm::quat(1, 0, 0, 0));
    EXPECT_FALSE(h1->IsDone());
    EXPECT_EQ(h1->Status(), EOperationStatus::Processing);
    EXPECT_EQ(PoolSystem::PendingSpawnCount(), 2u);
    EXPECT_EQ(package->ProviderCount(), providers + 1) << "one template load";

    // The asset slice (early update) makes the pool ready; the spawns wait for the pooling package's update.
    AssetSystem::Update();
    EXPECT_TRUE(spawner->GetPool(Enemy)->IsReady());
    EXPECT_FALSE(h1->IsDone());
    // The two updates are called by hand instead of through Step, so the state between them can be
    // seen: the pool is ready while both spawns are still pending.
    PoolSystem::Update();
    ASSERT_TRUE(h1->IsDone() && h2->IsDone());
    ASSERT_EQ(h1->Status(), EOperationStatus::Succeed) << h1->Error();
    ASSERT_EQ(h2->Status(), EOperationStatus::Succeed) << h2->Error();
    EXPECT_NE(ObjectOf(h1), ObjectOf(h2));
    EXPECT_TRUE(ObjectOf(h1)->ActiveInHierarchy());
    EXPECT_EQ(ObjectOf(h2)->GetTransform()->Position(), glm::vec3(4, 5, 6));
    EXPECT_EQ(PoolSystem::PendingSpawnCount(), 0u);
    EXPECT_EQ(spawner->GetPool(Enemy)->InUseCount(), 2);

    // With the pool ready an asynchronous spawn still completes in the next update phase.
    auto h3 = spawner->SpawnAsync(Enemy);
    EXPECT_FALSE(h3->IsDone());
    // One frame is enough, but the handle was not done on return. Callers can thus count on the
    // same order whether or not the pool was loaded.
    Step();
    EXPECT_TRUE(ObjectOf(h3));

    Ref<SceneObject> placed, missing;
    auto good = SpawnAndPlace(spawner, Enemy, {7, 0, 0}, &placed);
    // Started together with the good spawn, so one step has to complete one task and fault the
    // other, without either affecting its neighbour.
    auto bad = SpawnAndPlace(spawner, "Assets/Bundles/Pools/None.template.json", {}, &missing);
    EXPECT_FALSE(good.IsCompleted());
    Step();
    // The coroutine resumes within the step in which its spawn completes, so the object is already
    // placed when the step returns.
    ASSERT_TRUE(good.IsCompletedSuccessfully());
    EXPECT_EQ(placed->GetTransform()->Position(), glm::vec3(7, 0, 0));
    EXPECT_TRUE(bad.IsFaulted());
    EXPECT_FALSE(missing);
}

TEST_F(SpawnerTest, ASyncSpawnFinishesAPoolStillLoading) {
    // Starts the load of the pool without completing it. The synchronous spawn then finishes that
    // same load inside its call.
    auto waiting = spawner->SpawnAsync(Coin);
    auto now = spawner->SpawnSync(Coin);
    ASSERT_TRUE(ObjectOf(now));
    // Although the pool is now ready, the earlier spawn still waits for the update phase, and it
    // must get a copy of its own.
    EXPECT_FALSE(waiting->IsDone());
    Step();
    ASSERT_TRUE(ObjectOf(waiting));
    EXPECT_NE(ObjectOf(waiting), ObjectOf(now));
}

// Follows four kinds of copy through a scene change: one in use in the old scene, one parked, one
// in a pool that is kept, and one under an object that survives.
TEST_F(SpawnerTest, ASceneChangeDropsTheCopiesItDestroyedAndSpawningGoesOn) {
    auto inUse = spawner->SpawnSync(Coin);
    auto parked = spawner->SpawnSync(Coin);
    parked->Restore();
    spawner->CreatePoolSync(Enemy, true);  // kept across scene changes
    auto kept = spawner->SpawnSync(Enemy);
    auto keptObject = ObjectOf(kept);
    kept->Restore();
    auto survivor = MakeRef<SceneObject>("Survivor");
    // Whatever hangs below this object is carried along when the scene changes.
    engine::Object::DontDestroyOnLoad(survivor);
    // Reuses the copy parked above, which thereby leaves the holder of the old scene and moves
    // under the survivor. The Coin pool now has two copies in use and none idle.
    auto carried = spawner->SpawnSync(Coin, survivor->GetTransform().Get());

    engine::SceneManager::LoadScene("Next");
    auto coins = spawner->GetPool(Coin);
    EXPECT_EQ(coins->IdleCount(), 0);
    // Of the two copies in use, the one in the old scene died with it and is no longer counted.
    EXPECT_EQ(coins->InUseCount(), 1) << "only the copy under a survivor lives";
    EXPECT_FALSE(ObjectOf(inUse));
    // The handle outlived its copy. Giving it back must neither throw nor put a dead object among
    // the idle ones.
    EXPECT_NO_THROW(inUse->Restore());
    EXPECT_EQ(coins->IdleCount(), 0);

    // The old holder went with its scene, so the pool has to go on working in the new one without
    // being made again.
    auto fresh = spawner->SpawnSync(Coin);
    ASSERT_TRUE(ObjectOf(fresh));
    EXPECT_TRUE(ObjectOf(fresh)->ActiveInHierarchy());
    EXPECT_EQ(ObjectOf(fresh)->GetScene()->Name(), "Next");
    carried->Restore();  // parked in the new scene's holder
    EXPECT_EQ(coins->IdleCount(), 1);
    EXPECT_EQ(coins->Holder()->GetScene()->Name(), "Next");

    auto again = spawner->SpawnAsync(Enemy);
    Step();
    EXPECT_EQ(ObjectOf(again), keptObject) << "the kept pool's idle copy survived";

    // Once more, with the copies of the new scene.
    engine::SceneManager::LoadScene("Start");
    // The copies parked or in use in "Next" are gone by now, so this spawn needs a new one in
    // "Start".
    auto last = spawner->SpawnAsync(Coin);
    Step();
    ASSERT_TRUE(ObjectOf(last));
    EXPECT_EQ(ObjectOf(last)->GetScene()->Name(), "Start");
}

// A copy that gives itself back when it is disabled, also while a scene change destroys it.
TEST_F(SpawnerTest, ACopyRestoringItselfAsItIsDisabledOrDestroyed) {
    auto h = spawner->SpawnSync(Coin);
    // The hook captures this pointer by reference, so it restores whichever handle the pointer
    // names when the copy is disabled.
    SpawnHandle* current = h.Get();
    auto coin = ObjectOf(h);
    coin->GetComponent<Marker>()->onDisable = [&current] { current->Restore(); };
    // Disabling runs OnDisable, whose hook calls Restore while the object is still being switched
    // off. The copy must be parked exactly once.
    coin->SetActive(false);
    EXPECT_EQ(spawner->GetPool(Coin)->IdleCount(), 1);
    EXPECT_FALSE(coin->ActiveSelf());

    auto again = spawner->SpawnSync(Coin);
    ASSERT_EQ(ObjectOf(again), coin);
    // The reused copy still has its Marker and hook, so the pointer has to move to the new handle;
    // the old one no longer reaches the copy.
    current = again.Get();
    auto other = spawner->SpawnSync(Coin);
    // Captures a plain pointer, which stays valid because "other" keeps the handle alive until the
    // end of the test.
    other->GetSceneObject()->GetComponent<Marker>()->onDisable = [h = other.Get()] { h->Restore(); };
    // Destroying the scene disables both copies, so their hooks call Restore on objects that are
    // about to go. The pool must not keep them as idle.
    engine::SceneManager::LoadScene("Next");
    Step();
    auto pool = spawner->GetPool(Coin);
    EXPECT_EQ(pool->IdleCount(), 0) << "nothing destroyed is kept";
    EXPECT_EQ(pool->InUseCount(), 0);
    auto fresh = spawner->SpawnSync(Coin);
    ASSERT_TRUE(ObjectOf(fresh));
    EXPECT_TRUE(ObjectOf(fresh)->ActiveInHierarchy());
}

TEST_F(SpawnerTest, ADeadCopyIsNeverHandedOut) {
    auto a = spawner->SpawnSync(Coin);
    auto b = spawner->SpawnSync(Coin);
    auto first = ObjectOf(a), second = ObjectOf(b);
    a->Restore();
    b->Restore();
    engine::Object::Destroy(second);  // goes at the end of the frame: already out of reach
    // Two copies were parked and the second is marked for destruction but still exists. The pool
    // has to pass over it and hand out the first.
    auto c = spawner->SpawnSync(Coin);
    EXPECT_EQ(ObjectOf(c), first);
    c->Restore();
    engine::Object::DestroyImmediate(first);
    // Both earlier copies are now dead or doomed, so the pool must make a new one.
    auto d = spawner->SpawnSync(Coin);
    ASSERT_TRUE(ObjectOf(d));
    EXPECT_NE(ObjectOf(d), first);
    EXPECT_NE(ObjectOf(d), second);

    // Destroyed while in use by other code: no longer counted, its Restore is harmless.
    engine::Object::DestroyImmediate(ObjectOf(d));
    EXPECT_EQ(spawner->GetPool(Coin)->InUseCount(), 0);
    d->Restore();
    Step();
    EXPECT_EQ(spawner->GetPool(Coin)->IdleCount(), 0);
}

TEST_F(SpawnerTest, AnUnusedPoolGoesAfterItsDestroyTimeInUnscaledTime) {
    // Stops scaled time, so the pool can only expire if its destroy time of one second is counted
    // in unscaled time.
    engine::Time::SetTimeScale(0);
    auto pool = spawner->CreatePoolSync(Coin, false, 2, INT_MAX, 1.0f);
    auto holder = pool->Holder();
    auto h = spawner->SpawnSync(Coin);
    // Longer than the 70 frames that are enough to remove the pool further down, which shows that
    // the countdown does not run while a copy is in use.
    Step(120);
    EXPECT_TRUE(spawner->ContainsPool(Coin)) << "in use";
    h->Restore();
    // 30 frames after the restore the second is not over; the 40 that follow take it past the
    // limit.
    Step(30);
    EXPECT_TRUE(spawner->ContainsPool(Coin));
    Step(40);
    EXPECT_FALSE(spawner->ContainsPool(Coin));
    EXPECT_TRUE(pool->IsDestroyed());
    EXPECT_FALSE(holder) << "the idle copies went with their holder";

    // A later spawn makes the pool again, on demand with the default parameters.
    auto next = spawner->SpawnSync(Coin);
    ASSERT_TRUE(ObjectOf(next));
    // The new pool does not inherit the 1.0f of the first: its destroy time is the default, which
    // is below zero.
    EXPECT_LT(spawner->GetPool(Coin)->Parameters().destroyTime, 0);

    // A copy in use when its pool goes stays; giving it back destroys it.
    auto object = ObjectOf(next);
    spawner->DestroyPool(Coin);
    EXPECT_TRUE(object->ActiveInHierarchy());
    // There is no pool left to park the copy in, so Restore destroys it, at the end of the frame.
    next->Restore();
    Step();
    EXPECT_FALSE(object);
}

TEST_F(SpawnerTest, FailedSpawnsReportTheirReason) {
    auto parent = MakeRef<SceneObject>("Parent");
    // Each case is tried both ways: the asynchronous spawn ends with a failed handle, the
    // synchronous one throws, and both must give the same reason.
    const struct {
        const char* what;
        std::string location;
        const char* expected;
    } cases[] = {
        {"missing location", "Assets/Bundles/Pools/None.template.json", "holds no asset at"},
        {"not a template", Note, "is not a template (it is vorn.assets.TextAsset)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = spawner->SpawnAsync(c.location);
        Step();
        ASSERT_TRUE(h->IsDone());
        EXPECT_EQ(h->Status(), EOperationStatus::Failed);
        EXPECT_NE(h->Error().find(c.expected), std::string::npos) << h->Error();
        EXPECT_FALSE(ObjectOf(h));
        // Since the failed pool is dropped, the synchronous spawn below starts afresh and does not
        // meet a leftover.
        EXPECT_FALSE(spawner->ContainsPool(c.location)) << "a failed pool is not kept";
        try {
            spawner->SpawnSync(c.location);
            ADD_FAILURE() << "spawned";
        } catch (const InvalidOperationException& e) {
            EXPECT_NE(e.Message().find(c.expected), std::string::npos) << e.Message();
        }
    }

    auto orphan = spawner->SpawnAsync(Coin, parent->GetTransform().Get());
    // The parent dies between the request and its completion. The spawn has to fail and may not
    // place the copy somewhere else.
    engine::Object::DestroyImmediate(parent);
    Step();
    EXPECT_EQ(orphan->Status(), EOperationStatus::Failed);
    EXPECT_NE(orphan->Error().find("parent"), std::string::npos) << orphan->Error();

    auto canceled = spawner->SpawnAsync(Coin);
    // Restoring a pending spawn cancels it. The handle fails at once, before any frame is stepped.
    canceled->Restore();
    EXPECT_EQ(canceled->Status(), EOperationStatus::Failed);
    EXPECT_NE(canceled->Error().find("restored before it completed"), std::string::npos);
    Step();
    // The pool itself was still made, but the canceled spawn took no copy from it and is no longer
    // pending.
    EXPECT_EQ(spawner->GetPool(Coin)->InUseCount(), 0);
    EXPECT_EQ(PoolSystem::PendingSpawnCount(), 0u);
}

TEST_F(SpawnerTest, AnUnloadedTemplateIsLoadedAgain) {
    auto h = spawner->SpawnSync(Coin);
    h->Restore();
    auto old = spawner->GetPool(Coin);
    auto parked = old->Template();
    package->ForceUnloadAllAssets();
    EXPECT_FALSE(parked);
    EXPECT_FALSE(old->IsReady());
    auto again = spawner->SpawnSync(Coin);
    ASSERT_TRUE(ObjectOf(again));
    // The spawner replaces a pool that lost its template with a new one, so a pool reference kept
    // from before the unload is out of date.
    EXPECT_NE(spawner->GetPool(Coin), old);
    EXPECT_TRUE(spawner->GetPool(Coin)->IsReady());
}

// ---- the package as a whole ----

class PoolSystemTest : public PoolTest {};

TEST_F(PoolSystemTest, ASpawnerMayComeBeforeItsPackageIsReady) {
    // Made before the package exists. The spawner looks the package up by name when it spawns, so
    // the same spawner passes through three states here: no package, one not initialised, and one
    // ready.
    auto spawner = PoolSystem::CreateSpawner("DefaultPackage");
    auto none = spawner->SpawnAsync(Coin);
    Step();
    EXPECT_NE(none->Error().find("package DefaultPackage does not exist"), std::string::npos) << none->Error();

    Pack(WriteContent());
    auto package = AssetSystem::CreatePackage("DefaultPackage");
    auto early = spawner->SpawnAsync(Coin);
    Step();
    EXPECT_NE(early->Error().find("not initialised"), std::string::npos) << early->Error();
    // The asynchronous spawn puts this reason into its handle; the synchronous one has no later
    // moment to report it and throws.
    EXPECT_THROW(spawner->SpawnSync(Coin), InvalidOperationException);

    OfflinePlayModeParameters p;
    p.appDirectory = appDir;
    p.dataDirectory = dataDir;
    auto init = package->InitializeAsync(p);
    Await(init);
    auto late = spawner->SpawnAsync(Coin);
    Await(late);
    EXPECT_EQ(late->Status(), EOperationStatus::Succeed) << late->Error();
}

// A template whose bundle is not downloaded yet: the synchronous spawn says so at once, also while an
// asynchronous one is fetching it, and starts nothing itself.
TEST_F(PoolSystemTest, ASyncSpawnRefusesWhatMustBeDownloadedFirst) {
    InitHost();
    auto spawner = PoolSystem::CreateSpawner("DefaultPackage");
    // The first pass has no other spawn running, the second has one whose load is under way.
    for (const bool fetching : {false, true}) {
        SCOPED_TRACE(fetching ? "while fetching" : "alone");
        auto pending = fetching ? spawner->SpawnAsync(Far) : Ref<SpawnHandle>();
        try {
            spawner->SpawnSync(Far);
            ADD_FAILURE() << "spawned";
        } catch (const InvalidOperationException& e) {
            EXPECT_NE(e.Message().find("bundle far must be downloaded first"), std::string::npos) << e.Message();
        }
        // Alone, the refused call must leave no pool behind. While fetching, the pool belongs to
        // the asynchronous spawn and must still be there.
        EXPECT_EQ(spawner->ContainsPool(Far), fetching) << "the asynchronous creation carries on";
        if (pending) {
            // The refusal may neither finish nor fail the spawn that was already waiting.
            EXPECT_FALSE(pending->IsDone());
        }
    }
    EXPECT_TRUE(ObjectOf(spawner->SpawnSync(Coin))) << "built-in templates spawn at once";
}

TEST_F(PoolSystemTest, SpawnersByPackageAndShutDown) {
    InitOffline();
    auto spawner = PoolSystem::CreateSpawner("DefaultPackage");
    EXPECT_TRUE(PoolSystem::ContainsSpawner("DefaultPackage"));
    EXPECT_EQ(PoolSystem::GetSpawner("DefaultPackage"), spawner);
    EXPECT_THROW(PoolSystem::CreateSpawner("DefaultPackage"), InvalidOperationException);
    EXPECT_THROW(PoolSystem::GetSpawner("Other"), KeyNotFoundException);

    auto spawned = spawner->SpawnSync(Coin);
    // Left pending on purpose, so that the spawner is destroyed with one copy in use and one spawn
    // open.
    auto pending = spawner->SpawnAsync(Enemy);
    PoolSystem::DestroySpawner("DefaultPackage");
    EXPECT_FALSE(PoolSystem::ContainsSpawner("DefaultPackage"));
    EXPECT_TRUE(spawner->IsDestroyed());
    Step();
    // The open spawn is not forgotten: the next update ends it as failed, so code waiting on it
    // goes on.
    EXPECT_EQ(pending->Status(), EOperationStatus::Failed);
    EXPECT_TRUE(ObjectOf(spawned)) << "copies in use stay";
    // The spawner object can still be referenced after its destruction, but it refuses to spawn.
    EXPECT_THROW(spawner->SpawnSync(Coin), InvalidOperationException);

    PoolSystem::Destroy();
    EXPECT_FALSE(PoolSystem::IsInitialized());
    EXPECT_THROW(PoolSystem::CreateSpawner("DefaultPackage"), InvalidOperationException);
    PoolSystem::Initialize();
    // A second Initialize in a row has to be harmless.
    PoolSystem::Initialize();
    // The name is free again after the shutdown. The package was not touched by it, so the new
    // spawner works without another initialisation.
    auto again = PoolSystem::CreateSpawner("DefaultPackage");
    EXPECT_TRUE(ObjectOf(again->SpawnSync(Coin)));
}

}  // namespace
}  // namespace PoolTests
