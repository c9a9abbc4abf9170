// The asynchronous-task sample, stepped in this process: the component's sources are compiled into the test
// (the probe reaches what the scene cannot), the pages come from loopback fault servers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "platform/engine/Collision.h"
#include "platform/engine/Input.h"
#include "platform/http/Request.h"
#include "platform/rt/Module.h"
#include "platform/rt/Time.h"
#include "platform/task/ThreadPool.h"
#include "samples/AsyncTaskTest.h"
#include "tests/common/EngineFixture.h"
#include "tests/common/FaultServer.h"

using namespace vorn;
using namespace vorn::engine;
using VornGame::Demo::AsyncTaskTest;

namespace VornGame::Demo {

struct AsyncTaskTestProbe {
    AsyncTaskTest& c;
    task::Task<> OnClickTest2() { return c.OnClickTest2(); }
    task::Task<> FallTarget(Ref<Transform> t, float fallTime, std::function<void()> onHalf,
                            task::CompletionSource<> source) {
        return c.FallTarget(std::move(t), fallTime, std::move(onHalf), std::move(source));
    }
    task::CancellationTokenSource Linked() { return *c._LinkedCancellationToken; }
    task::CancellationTokenSource First() { return *c._cancellationToken1; }
    task::CancellationTokenSource LinkHp() { return *c._linkTokenSource; }
    void DoCancel1() { c.DoCancel1(); }
    void DoCancel2() { c.DoCancel2(); }
    void CancelTests() {
        c.CancelTest1();
        c.CancelTest2();
        c.LinkCancelTest();
    }
    void Test() { c.Test(); }
    void Test1() { c.Test1(); }
    void Test2() { c.Test2(); }
    void SetHp(int hp) { c.currentHp->SetValue(hp); }
    task::Task<> SwitchToThreadPool() { return c.SwitchToThreadPool(); }
    task::Task<> SwitchToMainThread() { return c.SwitchToMainThread(); }
    task::Task<> OnFire() { return c.OnFire(); }
    void StartCheckInput() { c.StartCheckInput(); }
};

}  // namespace VornGame::Demo

namespace SampleTests {
namespace {

using Probe = VornGame::Demo::AsyncTaskTestProbe;
using Strings = std::vector<std::string>;

// Page one is 101 UTF-16 units and more: its 100th and 101st units are one character outside the BMP.
const std::string kLongPage =
    "<!doctype html><p>first server: " + std::string(99 - 32, '-') + "\xF0\x9F\x9A\x80 flies</p>";
const std::string kShortPage = "<p>\xE4\xBD\xA0\xE5\xA5\xBD, short</p>\n";

class AsyncSampleTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        hookSink = std::make_shared<Strings>();
        task::SetUnobservedExceptionHandler(
            [sink = hookSink](std::exception_ptr e) { sink->push_back(ExceptionText(e)); });
    }
    void TearDown() override {
        task::SetUnobservedExceptionHandler(nullptr);
        http::Client::Shutdown();
        servers.clear();
        EngineFixture::TearDown();
    }

    // The sample's objects, its fields set (or left empty) before it wakes; Start runs in the first Step.
    Ref<AsyncTaskTest> MakeSample(bool withFields = true) {
        auto holder = MakeRef<SceneObject>("AsyncTaskTest");
        holder->SetActive(false);
        auto sample = holder->AddComponent<AsyncTaskTest>();
        if (withFields) {
            sample->testButton = MakeRef<SceneObject>("TestButton", true)->AddComponent<ugui::Button>();
            sample->testButton2 = MakeRef<SceneObject>("TestButton2", true)->AddComponent<ugui::Button>();
            sample->ball1 = MakeRef<SceneObject>("Ball1")->GetTransform();
            sample->ball2 = MakeRef<SceneObject>("Ball2")->GetTransform();
            sample->testText = MakeRef<SceneObject>("Text", true)->AddComponent<ugui::Text>();
            sample->ball2->SetPosition({3, 0, 10});
        }
        holder->SetActive(true);
        return sample;
    }

    // A page server; `stall` holds every answer that long.
    std::string Serve(const std::string& page, double stall = 0, int status = 0) {
        auto dir = appDir / ("pages" + std::to_string(servers.size()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "index.html", std::ios::binary) << page;
        auto server = std::make_unique<test::FaultServer>(test::FaultServer::Options{dir, 0, 8, nullptr});
        if (stall > 0 || status > 0) {
            test::Fault fault;
            fault.stallSeconds = stall;
            fault.status = status;
            server->AddFault(fault);
        }
        server->Start();
        servers.push_back(std::move(server));
        return servers.back()->BaseUrl() + "/index.html";
    }

    // Steps frames without game time until `done` holds (real I/O or worker threads), within 10 s.
    bool HoldGameTimeUntil(const std::function<bool()>& done) { return StepUntilReal(done, 0); }

    Strings Lines() const { return Logs(LogType::Log); }

    std::shared_ptr<Strings> hookSink;
    std::vector<std::unique_ptr<test::FaultServer>> servers;
};

TEST(Utf16PrefixTest, CutsByUtf16UnitsWithoutSplittingAPair) {
    using VornGame::Demo::Utf16Prefix;
    struct Case {
        std::string text;
        std::size_t units;
        std::string expected;
    };
    const Case cases[] = {
        {"short", 100, "short"},
        {"abc\xF0\x9F\x9A\x80", 4, "abc"},  // the pair would need units 4 and 5
        {"abc\xF0\x9F\x9A\x80", 5, "abc\xF0\x9F\x9A\x80"},
        {"\xE4\xBD\xA0\xE5\xA5\xBD!", 2, "\xE4\xBD\xA0\xE5\xA5\xBD"},  // one unit each
        {"a\xFF"
         "b",
         3,
         "a\xEF\xBF\xBD"
         "b"},                            // not UTF-8: U+FFFD
        {"\xE4\xBD", 5, "\xEF\xBF\xBD"},  // a cut sequence: one replacement
    };
    for (const auto& c : cases) EXPECT_EQ(Utf16Prefix(c.text, c.units), c.expected) << c.text;
}

TEST_F(AsyncSampleTest, AnswersAreLoggedInAddressOrderAndTheStalledServerTimesOutOnGameTime) {
    auto sample = MakeSample();
    sample->webServers = {Serve(kLongPage), Serve("never seen", 30), Serve(kShortPage)};
    Step();
    sample->testButton->Press();
    // Pages one and three are in; no game time has passed.
    ASSERT_TRUE(HoldGameTimeUntil([] { return http::Client::ActiveCount() == 1; }));
    EXPECT_TRUE(Lines().empty());
    Step(113);  // 1.88 s of game time
    EXPECT_TRUE(Lines().empty());
    ASSERT_TRUE(StepUntil([&] { return !Lines().empty(); }, 10));
    EXPECT_GE(Time::GameTime(), 2.0f);
    EXPECT_LT(Time::GameTime(), 2.1f);
    // The long page stops before the pair at units 100 and 101; the short one comes whole.
    EXPECT_EQ(Lines(), (Strings{kLongPage.substr(0, 99), AsyncTaskTest::kTimeoutText, kShortPage}));
    EXPECT_TRUE(hookSink->empty()) << (hookSink->empty() ? "" : hookSink->front());
}

TEST_F(AsyncSampleTest, WithTimeScaleZeroBallsStandAndTimeOutsNeverExpire) {
    Time::SetTimeScale(0);
    auto sample = MakeSample();
    sample->webServers = {Serve("stalled", 30)};
    Step();
    sample->testButton->Press();
    Step(300);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(sample->ball2->Position(), glm::vec3(3, 0, 10));
    Time::SetTimeScale(1);
    Step(125);
    EXPECT_EQ(Lines(), (Strings{AsyncTaskTest::kTimeoutText}));
    // The balls rose by |g| t² / 2 and stopped at their ends: 2 s and 3 s.
    Step(200);
    const float g = std::abs(Physics::Gravity().y);
    EXPECT_NEAR(sample->ball1->Position().y, g * 2 * 2 / 2, g * 2 / 30);
    EXPECT_NEAR(sample->ball2->Position().y, g * 3 * 3 / 2, g * 3 / 30);
}

TEST_F(AsyncSampleTest, AFailedRequestLogsNothingForItsClickAndReachesTheHook) {
    auto sample = MakeSample();
    sample->webServers = {Serve(kShortPage), Serve("gone", 0, 503)};
    Step();
    sample->testButton->Press();
    ASSERT_TRUE(HoldGameTimeUntil([&] { return !hookSink->empty(); }));
    EXPECT_TRUE(Lines().empty());
    EXPECT_NE(hookSink->front().find("503"), std::string::npos) << hookSink->front();
}

TEST_F(AsyncSampleTest, TheSecondButtonScalesTheBallAtItsHalfTimeMark) {
    auto sample = MakeSample();
    Step();
    Step(200);  // the first-frame runs are over
    sample->testButton2->Press();
    Step(62);
    EXPECT_EQ(sample->ball2->LocalScale(), glm::vec3(1.5f));
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(Lines()[0].starts_with("当前缩放(1.50, 1.50, 1.50) 耗时 1")) << Lines()[0];
    // Two clicks in flight: each mark multiplies again.
    sample->testButton2->Press();
    Step(20);
    sample->testButton2->Press();
    Step(65);
    EXPECT_FLOAT_EQ(sample->ball2->LocalScale().x, 1.5f * 1.5f * 1.5f);
    EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(AsyncSampleTest, AMissedHalfTimeMarkEndsTheWaitingClick) {
    struct Case {
        const char* what;
        std::function<void(AsyncTaskTest&)> after;
        std::size_t hooked;  // faults reported to the unobserved-exception hook
    };
    const Case cases[] = {
        {"one frame from below 1 s to above 2 s", [this](AsyncTaskTest&) { Step(1, 2.5f); }, 0},
        {"destroyed before the mark",
         [this](AsyncTaskTest& s) {
             Step(10);
             Object::Destroy(&s);
             Step();
         },
         1},  // the run's own cancellation, as the first-frame runs
    };
    for (const auto& c : cases) {
        auto sample = MakeSample();
        Ref<SceneObject> holder(sample->OwnerObject());
        Ref<Transform> ball = sample->ball2;  // the component's fields are emptied when it is destroyed
        Step(200);
        Probe probe{*sample};
        auto click = probe.OnClickTest2();
        Step();
        c.after(*sample);
        EXPECT_TRUE(click.IsCompletedSuccessfully()) << c.what;
        EXPECT_TRUE(Lines().empty()) << c.what;
        EXPECT_EQ(ball->LocalScale(), glm::vec3(1)) << c.what;
        EXPECT_EQ(hookSink->size(), c.hooked) << c.what;
        Object::Destroy(holder);
        Step();
        hookSink->clear();
    }
}

TEST_F(AsyncSampleTest, AFallOfNoTimeStepsOnceAndNeverPassesItsMark) {
    auto sample = MakeSample();
    Step(200);
    Probe probe{*sample};
    int halves = 0;
    task::CompletionSource<> source;
    auto run = probe.FallTarget(
        sample->ball1, 0, [&] { ++halves; }, source);
    EXPECT_FALSE(run.IsCompleted());
    Step();
    EXPECT_TRUE(run.IsCompletedSuccessfully());
    EXPECT_EQ(halves, 0);
    EXPECT_TRUE(source.Task().IsCanceled());
}

TEST_F(AsyncSampleTest, FieldsTheSceneLeftEmptyAreReportedNotFollowed) {
    auto sample = MakeSample(false);
    Step();
    for (const char* field : {"testButton", "testButton2", "ball1", "ball2"})
        EXPECT_TRUE(Logged(LogType::Error, std::string(field) + " is not set")) << field;
    Probe probe{*sample};
    auto click = probe.OnClickTest2();
    auto text = probe.SwitchToMainThread();
    probe.Test2();  // no HP bar or text under the component: left out
    ASSERT_TRUE(HoldGameTimeUntil([&] { return text.IsCompleted(); }));
    EXPECT_TRUE(click.IsCompletedSuccessfully());
    EXPECT_TRUE(text.IsCompletedSuccessfully());
    EXPECT_TRUE(Logged(LogType::Error, "testText is not set"));
    EXPECT_TRUE(hookSink->empty()) << (hookSink->empty() ? "" : hookSink->front());
}

TEST_F(AsyncSampleTest, ReplacedSourcesAreDisposedAndCancellationsAreLogged) {
    auto sample = MakeSample();
    Step();
    Probe probe{*sample};
    auto linked = probe.Linked();
    auto first = probe.First();
    probe.CancelTests();
    probe.DoCancel1();
    EXPECT_TRUE(first.IsCancellationRequested());
    EXPECT_TRUE(linked.IsCancellationRequested());
    EXPECT_TRUE(linked.IsDisposed());  // mended: it stayed linked to the second source
    EXPECT_FALSE(probe.Linked().IsCancellationRequested());
    // The linked source was registered on the first one before the waits: its waiter wakes first.
    EXPECT_EQ(Lines(), (Strings{"CancelTest2 cancelled", "CancelTest1 cancelled", "CancelTest2 cancelled"}));

    linked = probe.Linked();
    probe.DoCancel2();
    EXPECT_TRUE(linked.IsDisposed());
    probe.CancelTests();
    Step();  // nothing cancels them now: each ends after its frame
    EXPECT_EQ(Lines().size(), 3u);

    probe.Test2();
    auto hpLink = probe.LinkHp();
    probe.SetHp(90);  // OnHpChange replaces the link
    EXPECT_TRUE(hpLink.IsDisposed());
}

TEST_F(AsyncSampleTest, TheObservableHpLogsChangesAndTheFirstLowValue) {
    auto sample = MakeSample();
    auto hpText = MakeRef<SceneObject>("HpText", true);
    hpText->AddComponent<ugui::Text>();
    hpText->GetTransform()->SetParent(sample->GetTransform().Get());
    Step(200);  // the balls' runs are over
    Probe probe{*sample};
    probe.Test2();
    EXPECT_EQ(hpText->GetComponent<ugui::Text>()->text, "100");
    for (int hp : {90, 90, 30, 20}) probe.SetHp(hp);
    Step();
    EXPECT_EQ(Lines(), (Strings{"血量发生变化 第0次 变化-10", "血量发生变化 第1次 变化-70",
                                "首次血量低于界限，请注意！", "血量发生变化 第2次 变化-80"}));
    EXPECT_EQ(hpText->GetComponent<ugui::Text>()->text, "20");
    Object::Destroy(sample);
    Step();
    probe.SetHp(10);  // its watchers ended with the component
    EXPECT_EQ(Lines().size(), 4u);
    EXPECT_TRUE(hookSink->empty()) << (hookSink->empty() ? "" : hookSink->front());
}

TEST_F(AsyncSampleTest, ClickStreamsWaitsAndThreadSwitches) {
    auto sample = MakeSample();
    sample->webServers.clear();  // the first button also fetches: from no server here
    WriteAppFile("xxx/test.txt", "from a worker");
    Step();
    Probe probe{*sample};
    probe.Test();
    probe.Test1();
    auto button = sample->testButton->GetSceneObject();
    sample->testButton->Press();
    sample->testButton->Press();
    Step();
    EXPECT_TRUE(button);
    sample->testButton->Press();  // the third click destroys the button's object
    Step();
    EXPECT_FALSE(button);

    auto read = probe.SwitchToThreadPool();
    ASSERT_TRUE(HoldGameTimeUntil([&] { return read.IsCompleted(); }));
    EXPECT_TRUE(read.IsCompletedSuccessfully());
    EXPECT_EQ(sample->testText->text, "from a worker");
    auto computed = probe.SwitchToMainThread();
    ASSERT_TRUE(HoldGameTimeUntil([&] { return computed.IsCompleted(); }));
    EXPECT_EQ(sample->testText->text, "计算结束，当前结果是1");
    Step(120);  // Test's waits (1 s and some frames) end quietly
    EXPECT_TRUE(hookSink->empty()) << (hookSink->empty() ? "" : hookSink->front());
    EXPECT_TRUE(Logs(LogType::Exception).empty());
}

// The component is destroyed, and freed as far as the engine goes, while a thread switch waits for the pool:
// back on the main thread the switch must not read freed memory, and it ends without showing anything.
TEST_F(AsyncSampleTest, ThreadSwitchesHoldTheirComponentAcrossTheHop) {
    WriteAppFile("xxx/test.txt", "from a worker");
    struct Case {
        const char* name;
        std::function<task::Task<>(Probe&)> start;
    };
    const Case cases[] = {
        {"SwitchToThreadPool", [](Probe& p) { return p.SwitchToThreadPool(); }},
        {"SwitchToMainThread", [](Probe& p) { return p.SwitchToMainThread(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<AsyncTaskTest> sample = MakeSample();
        Step();
        Ref<ugui::Text> text = sample->testText;
        // Every pool thread busy: the hop waits in the queue behind them until they are let go.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        for (int i = 0; i < task::ThreadPoolSize(); ++i) task::PostToThreadPool([released] { released.wait(); });
        Probe probe{*sample};
        task::Task<> hop = c.start(probe);
        Object::DestroyImmediate(sample->GetSceneObject());
        sample = nullptr;
        Step(2);  // the engine lets go of what was destroyed at the end of a frame
        release.set_value();
        ASSERT_TRUE(HoldGameTimeUntil([&] { return hop.IsCompleted(); }));
        EXPECT_TRUE(hop.IsCompletedSuccessfully());
        EXPECT_EQ(text->text, "");
        EXPECT_TRUE(Logs(LogType::Error).empty()) << Logs(LogType::Error).front();
    }
}

TEST_F(AsyncSampleTest, BulletsFlyUntilTheyHitATaggedTargetOrTheirTimeIsUp) {
    auto sample = MakeSample();
    Step();
    Probe probe{*sample};
    auto target = MakeRef<SceneObject>("Target");
    target->SetTag("Target");
    auto wall = MakeRef<SceneObject>("Wall");

    auto hit = probe.OnFire();
    Step(30);
    auto bullet = SceneObject::Find("Bullet");
    ASSERT_TRUE(bullet);
    EXPECT_NEAR(bullet->GetTransform()->Position().z, 10 * 30 / 60.0f, 0.2f);  // forward, 10 a second
    Collisions::Inject(*bullet, *wall);                                        // not a target
    Step();
    EXPECT_TRUE(bullet);
    Collisions::Inject(*bullet, *target);
    Step(2);
    EXPECT_TRUE(hit.IsCompletedSuccessfully());
    EXPECT_FALSE(bullet);
    auto effect = SceneObject::Find("HitEffect(Clone)");
    ASSERT_TRUE(effect);
    Step(4 * 60 + 2);
    EXPECT_FALSE(effect);

    auto missed = probe.OnFire();
    Step(5 * 60 + 2);
    EXPECT_TRUE(missed.IsCompletedSuccessfully());
    EXPECT_FALSE(SceneObject::Find("Bullet"));

    probe.StartCheckInput();  // its stream never yields: nothing fires
    Step(10);
    Object::Destroy(SceneObject::Find("PlayerRoot"));
    Step(2);
    EXPECT_FALSE(SceneObject::Find("Bullet"));
    EXPECT_TRUE(hookSink->empty()) << (hookSink->empty() ? "" : hookSink->front());
}

}  // namespace
}  // namespace SampleTests
