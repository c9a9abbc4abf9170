#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/Log.h"
#include "kernel/Logger.h"
#include "kernel/SingletonDriver.h"
#include "kernel/World.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Type.h"
#include "tests/kernel/RecordingLog.h"

using namespace VornGame;

namespace KernelTests {

// What the probes did, in order: "U:A" (Update of A), "L:A", "P1:A"
// (Pause(true)), "D:A" (Dispose).
std::vector<std::string> calls;

struct Hooks {
    std::function<void()> onUpdate;
    std::function<void()> onDispose;
};

// A singleton in the update and late-update passes.
template <char Tag>
class Probe : public Singleton<Probe<Tag>>, public ISingletonUpdate, public ISingletonLateUpdate {
public:
    Hooks hooks;
    void Update() override {
        calls.push_back(std::string("U:") + Tag);
        if (hooks.onUpdate) hooks.onUpdate();
    }
    void LateUpdate() override { calls.push_back(std::string("L:") + Tag); }
    void Dispose() override {
        calls.push_back(std::string("D:") + Tag);
        if (hooks.onDispose) hooks.onDispose();
    }
};

// Only in the update pass.
template <char Tag>
class Updater : public Singleton<Updater<Tag>>, public ISingletonUpdate {
public:
    void Update() override { calls.push_back(std::string("U:") + Tag); }
    void Dispose() override { calls.push_back(std::string("D:") + Tag); }
};

class Pauser : public Singleton<Pauser>, public Core::ISingletonPause {
public:
    void Pause(bool pauseStatus) override { calls.push_back(pauseStatus ? "P1:Pauser" : "P0:Pauser"); }
};

class Alpha : public Singleton<Alpha> {};

class FailingAwake : public Singleton<FailingAwake>, public ISingletonAwake, public ISingletonUpdate {
public:
    void Awake() override { throw vorn::InvalidOperationException("awake failed"); }
    void Update() override { calls.push_back("U:FailingAwake"); }
    void Dispose() override { calls.push_back("D:FailingAwake"); }
};

class AwakeSeesInstance : public Singleton<AwakeSeesInstance>, public ISingletonAwake {
public:
    bool sawSelf = false;
    void Awake() override { sawSelf = Instance() == this; }
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        vorn::engine::Engine::Reset();
        calls.clear();
        World::AddSingleton<Logger>()->SetILog(log);
    }
    void TearDown() override {
        vorn::engine::Engine::Reset();
        calls.clear();
    }

    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (auto& [op, text] : log->entries)
            if (op == "Error") out.push_back(text);
        return out;
    }
    static std::vector<std::string> Take() { return std::exchange(calls, {}); }

    vorn::Ref<RecordingLog> log = vorn::MakeRef<RecordingLog>();
};

using V = std::vector<std::string>;

TEST_F(WorldTest, PassesVisitSingletonsInOrderOfAddition) {
    World::AddSingleton<Probe<'A'>>();
    World::AddSingleton<Updater<'B'>>();
    World::AddSingleton<Probe<'C'>>();
    for (int frame = 0; frame < 2; ++frame) {
        World::Update();
        World::LateUpdate();
    }
    EXPECT_EQ(Take(), (V{"U:A", "U:B", "U:C", "L:A", "L:C", "U:A", "U:B", "U:C", "L:A", "L:C"}));
}

TEST_F(WorldTest, ThrowingSingletonIsLoggedEveryFrameAndKeepsItsPlace) {
    World::AddSingleton<Probe<'A'>>();
    World::AddSingleton<Probe<'B'>>()->hooks.onUpdate = [] { throw vorn::InvalidOperationException("B broke"); };
    World::AddSingleton<Probe<'C'>>();
    World::AddSingleton<Probe<'D'>>()->hooks.onUpdate = [] { throw 7; };  // not even a std::exception
    World::Update();
    World::Update();
    EXPECT_EQ(Take(), (V{"U:A", "U:B", "U:C", "U:D", "U:A", "U:B", "U:C", "U:D"}));
    auto errors = Errors();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[0].find("B broke"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[1], "unknown exception");
}

TEST_F(WorldTest, SingletonAddedDuringPassRunsFromNextPassAfterThoseCalledBeforeIt) {
    World::AddSingleton<Probe<'A'>>();
    World::AddSingleton<Probe<'B'>>()->hooks.onUpdate = [] {
        if (!Probe<'N'>::Instance()) World::AddSingleton<Probe<'N'>>();
    };
    World::AddSingleton<Probe<'C'>>();
    World::Update();
    EXPECT_EQ(Take(), (V{"U:A", "U:B", "U:C"}));
    World::Update();
    World::Update();
    EXPECT_EQ(Take(), (V{"U:A", "U:B", "U:N", "U:C", "U:A", "U:B", "U:N", "U:C"}));
}

TEST_F(WorldTest, SingletonDestroyedBeforeItsTurnIsSkippedAndDropped) {
    World::AddSingleton<Probe<'A'>>()->hooks.onUpdate = [] {
        if (auto* b = Probe<'B'>::Instance()) b->Destroy();
    };
    vorn::Ref<Probe<'B'>> b(World::AddSingleton<Probe<'B'>>());
    World::AddSingleton<Probe<'C'>>();
    World::Update();
    World::Update();
    World::LateUpdate();
    EXPECT_EQ(Take(), (V{"U:A", "D:B", "U:C", "U:A", "U:C", "L:A", "L:C"}));
    EXPECT_TRUE(b->IsDisposed());
    EXPECT_EQ(Probe<'B'>::Instance(), nullptr);
    // Held only by the test, the stack and the type map: both queues let go.
    EXPECT_EQ(b->RefCount(), 3);
}

TEST_F(WorldTest, CloseDestroysNewestFirstAndOnlyOnce) {
    EXPECT_EQ(Probe<'A'>::Instance(), nullptr);
    World::AddSingleton<Probe<'A'>>();
    World::AddSingleton<Probe<'B'>>();
    World::AddSingleton<Probe<'C'>>();
    EXPECT_NE(Probe<'A'>::Instance(), nullptr);
    World::Close();
    EXPECT_EQ(Take(), (V{"D:C", "D:B", "D:A"}));
    EXPECT_EQ(Probe<'A'>::Instance(), nullptr);
    EXPECT_EQ(Logger::Instance(), nullptr);
    World::Close();
    World::Update();
    EXPECT_TRUE(Take().empty());
}

TEST_F(WorldTest, TypeCanBeAddedAgainAfterClose) {
    auto* first = World::AddSingleton<Probe<'A'>>();
    World::Close();
    Take();
    auto* second = World::AddSingleton<Probe<'A'>>();
    EXPECT_NE(second, first);
    EXPECT_EQ(Probe<'A'>::Instance(), second);
    World::Update();
    EXPECT_EQ(Take(), V{"U:A"});
}

TEST_F(WorldTest, CloseIsUnguarded) {
    World::AddSingleton<Probe<'A'>>();
    World::AddSingleton<Probe<'B'>>()->hooks.onDispose = [] { throw vorn::InvalidOperationException("no"); };
    World::AddSingleton<Probe<'C'>>();
    EXPECT_THROW(World::Close(), vorn::InvalidOperationException);
    EXPECT_EQ(Take(), (V{"D:C", "D:B"}));
    EXPECT_NE(Probe<'A'>::Instance(), nullptr);
    // The type map was not cleared.
    EXPECT_THROW(World::AddSingleton<Probe<'C'>>(), vorn::InvalidOperationException);
    // The rest goes with the next Close.
    World::Close();
    EXPECT_EQ(Take(), (V{"D:A"}));
}

TEST_F(WorldTest, ErrorTexts) {
    auto* first = World::AddSingleton<Alpha>();
    try {
        World::AddSingleton<Alpha>();
        ADD_FAILURE();
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.Message(), "already exist singleton: Alpha");
    }
    EXPECT_EQ(Alpha::Instance(), first);
    try {
        first->Register();
        ADD_FAILURE();
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.Message(), "singleton register twice! Alpha");
    }
}

TEST_F(WorldTest, FailedAwakeStopsAddingButCloseStillDestroys) {
    EXPECT_THROW(World::AddSingleton<FailingAwake>(), vorn::InvalidOperationException);
    EXPECT_NE(FailingAwake::Instance(), nullptr);
    World::Update();
    EXPECT_TRUE(Take().empty());  // never queued
    EXPECT_THROW(World::AddSingleton<FailingAwake>(), vorn::InvalidOperationException);
    World::Close();
    EXPECT_EQ(Take(), V{"D:FailingAwake"});
}

TEST_F(WorldTest, AwakeRunsAfterRegister) { EXPECT_TRUE(World::AddSingleton<AwakeSeesInstance>()->sawSelf); }

TEST_F(WorldTest, PauseReachesOnlyPauseSingletons) {
    World::Pause(true);  // none yet
    World::AddSingleton<Probe<'A'>>();
    World::AddSingleton<Pauser>();
    World::Pause(true);
    World::Pause(false);
    EXPECT_EQ(Take(), (V{"P1:Pauser", "P0:Pauser"}));
}

vorn::task::Task<> WaitTwice(int& resumed) {
    co_await World::WaitFrameFinish();
    ++resumed;
    co_await World::WaitFrameFinish();
    ++resumed;
}

TEST_F(WorldTest, FrameFinishUpdateCompletesEveryWaiter) {
    World::FrameFinishUpdate();  // no waiter: nothing happens
    auto a = World::WaitFrameFinish();
    auto b = World::WaitFrameFinish();
    EXPECT_FALSE(a.IsCompleted());
    World::FrameFinishUpdate();
    EXPECT_TRUE(a.IsCompletedSuccessfully());
    EXPECT_TRUE(b.IsCompletedSuccessfully());

    int resumed = 0;
    auto twice = WaitTwice(resumed);
    World::FrameFinishUpdate();
    EXPECT_EQ(resumed, 1);  // waiting again waits for the next call
    World::FrameFinishUpdate();
    EXPECT_EQ(resumed, 2);
    EXPECT_TRUE(twice.IsCompletedSuccessfully());
}

TEST_F(WorldTest, AddSingletonRefusesNull) { EXPECT_THROW(World::AddSingleton(nullptr), vorn::ArgumentNullException); }

// World driven by the headless engine through "[World]".
class WorldEngineTest : public WorldTest {
protected:
    static void Frame() { vorn::engine::Engine::Step(1.0f / 60); }
};

TEST_F(WorldEngineTest, InitializeMakesPersistentDriverObject) {
    EXPECT_EQ(World::Driver(), nullptr);
    World::Initialize();
    auto* driver = World::Driver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->Name(), "[World]");
    EXPECT_TRUE(driver->GetComponent<SingletonDriver>());
    EXPECT_EQ(driver->GetScene()->Name(), vorn::engine::SceneManager::kSurvivorSceneName);

    try {
        World::Initialize();
        ADD_FAILURE();
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.Message(), "World is initialized !");
    }
    EXPECT_EQ(World::Driver(), driver);
    World::Close();
    EXPECT_THROW(World::Initialize(), vorn::InvalidOperationException);
}

TEST_F(WorldEngineTest, DriverForwardsFramePauseAndQuit) {
    World::AddSingleton<Probe<'A'>>();  // before Initialize: driven once the driver exists
    World::AddSingleton<Pauser>();
    World::Initialize();
    Frame();
    EXPECT_EQ(Take(), (V{"U:A", "L:A"}));
    vorn::engine::Engine::Pause(true);
    vorn::engine::Engine::Pause(false);
    EXPECT_EQ(Take(), (V{"P1:Pauser", "P0:Pauser"}));
    vorn::engine::Engine::Quit();
    EXPECT_EQ(Take(), V{"D:A"});
    EXPECT_EQ(Logger::Instance(), nullptr);
}

TEST(SingletonDriverTest, IsCreatableByTypeName) {
    auto* type = vorn::rt::FindType("VornGame.SingletonDriver");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Base(), vorn::rt::TypeOf<vorn::engine::Behaviour>());
    auto obj = type->Create();
    EXPECT_NE(dynamic_cast<SingletonDriver*>(obj.Get()), nullptr);
}

}  // namespace KernelTests
