// Frame timings, delays, cancellation, thread switches, platform operations
// and async streams.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/rt/Event.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"
#include "platform/task/ObservableValue.h"
#include "platform/task/Tasks.h"
#include "tests/task/FrameDriver.h"

using namespace vorn;
using namespace vorn::task;
using vorn::engine::Time;
using vorn::task::testing::StepFrame;
using vorn::task::testing::StepFrames;

namespace {

// Adds nothing to TaskFixture; the derived name only gathers these tests in a suite of their own.
class TimingTest : public vorn::task::testing::TaskFixture {};

// Label put after the frame number in the log, so a resume during Update of frame 2 reads
// "2update".
const char* Name(Timing t) {
    switch (t) {
        case Timing::EarlyUpdate:
            return "early";
        case Timing::Update:
            return "update";
        case Timing::LateUpdate:
            return "late";
        case Timing::EndOfFrame:
            return "end";
    }
    // Keeps a string coming back for a value outside the four cases; appending a null pointer to a
    // std::string would be undefined.
    return "?";
}

TEST_F(TimingTest, YieldResumesAtItsTimingAndWorkQueuedDuringARunWaitsAFrame) {
    std::vector<std::string> log;
    // The captures live in the lambda object, not in the coroutine frame, so `body` has to stay a
    // named local that outlives the task. Calling a temporary lambda with captures would leave the
    // resumed coroutine with dangling references.
    auto body = [&]() -> Task<> {
        for (auto t : {Timing::EarlyUpdate, Timing::Update, Timing::Update, Timing::LateUpdate, Timing::EndOfFrame}) {
            co_await Yield(t);
            log.push_back(std::to_string(Time::FrameCount()) + Name(t));
        }
    };
    auto task = body();
    EXPECT_TRUE(log.empty());
    StepFrame();
    // The second Update yield was queued during Update: it waits for frame 2.
    EXPECT_EQ(log, (std::vector<std::string>{"1early", "1update"}));
    StepFrame();
    // In frame 2 the waiting Update yield resumes first. LateUpdate and EndOfFrame are still ahead
    // at that point, so both follow in the same frame: three resumes in one step.
    EXPECT_EQ(log, (std::vector<std::string>{"1early", "1update", "2update", "2late", "2end"}));
    EXPECT_TRUE(task.IsCompletedSuccessfully());
}

TEST_F(TimingTest, PostedWorkRunsOnceAtItsTiming) {
    std::vector<std::string> log;
    PlayerLoop::Post(Timing::LateUpdate, [&] {
        log.push_back("late");
        // Posted from inside the LateUpdate run itself. If the loop drained its queue until it was
        // empty, this would run in frame 1 as well, and work that keeps posting itself would never
        // let the frame end.
        PlayerLoop::Post(Timing::LateUpdate, [&] { log.push_back("late again"); });
    });
    StepFrame();
    EXPECT_EQ(log, std::vector<std::string>{"late"});
    StepFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"late", "late again"}));
}

TEST_F(TimingTest, NextFrameAndDelayFrameCountFrames) {
    int resumedAt[3] = {};
    auto body = [&]() -> Task<> {
        co_await NextFrame();
        resumedAt[0] = Time::FrameCount();
        co_await DelayFrame(3);
        resumedAt[1] = Time::FrameCount();
        // Awaited during frame 5, yet it resumes in frame 6: unlike Yield, NextFrame never settles
        // for a timing still to come in the current frame.
        co_await NextFrame(Timing::EndOfFrame);
        resumedAt[2] = Time::FrameCount();
    };
    StepFrame();  // frame 1
    auto task = body();
    StepFrames(5);
    // The task starts after frame 1, so NextFrame gives 2, DelayFrame(3) gives 2 + 3 = 5, and the
    // last wait gives 6, the final frame of the five stepped.
    EXPECT_EQ(resumedAt[0], 2);
    EXPECT_EQ(resumedAt[1], 5);
    EXPECT_EQ(resumedAt[2], 6);
    EXPECT_TRUE(task.IsCompleted());
}

// One kind of delay at one time scale. `advancesWithFrames` tells whether stepping frames is
// enough to finish a one second delay; it is false when game time is frozen and when only the
// real-time clock counts.
struct DelayCase {
    const char* name;
    DelayType type;
    float timeScale;
    bool advancesWithFrames;
};

TEST_F(TimingTest, DelayCountsItsKindOfTime) {
    const DelayCase cases[] = {
        {"game time", DelayType::GameTime, 1, true},
        {"game time frozen", DelayType::GameTime, 0, false},
        {"game time half speed", DelayType::GameTime, 0.5f, true},
        {"unscaled at scale 0", DelayType::Unscaled, 0, true},
        {"realtime", DelayType::Realtime, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double clock = 0;
        // Stepping frames does not move `clock`, so a Realtime delay stays pending until the test
        // sets the variable itself.
        Time::SetRealtimeClock([&] { return clock; });
        Time::SetTimeScale(c.timeScale);
        auto task = Delay(1.0f, c.type).AsTask();
        // At scale 0.5 a frame adds 0.125 s of game time, so one second takes 8 frames instead of
        // 4. Checking after one frame less as well shows that the delay does not end early.
        const int frames = c.timeScale == 0.5f ? 8 : 4;  // 0.25 s of unscaled time each
        StepFrames(frames - 1);
        EXPECT_FALSE(task.IsCompleted());
        StepFrame();
        EXPECT_EQ(task.IsCompleted(), c.advancesWithFrames);
        if (c.type == DelayType::Realtime) {
            clock = 1.0;
            EXPECT_FALSE(task.IsCompleted());  // the clock is read at Update
            StepFrame();
            EXPECT_TRUE(task.IsCompleted());
        }
        // A hundred frozen frames must add nothing to the delay. Once the scale is back at 1 it
        // still needs its whole second, 4 frames of 0.25 s.
        if (c.type == DelayType::GameTime && c.timeScale == 0) {
            StepFrames(100);
            EXPECT_FALSE(task.IsCompleted());
            Time::SetTimeScale(1);
            StepFrames(4);
            EXPECT_TRUE(task.IsCompleted());
        }
        // EXPECT failures do not leave the loop, so a delay that failed to finish could still be
        // queued here; clearing keeps it out of the next case.
        PlayerLoop::Clear();
    }
}

TEST_F(TimingTest, WaitUntilAndWaitWhileAreTestedAtUpdate) {
    bool flag = false;
    int checks = 0;
    auto until = WaitUntil([&] {
                     ++checks;
                     return flag;
                 }).AsTask();
    auto whileTask = WaitWhile([&] { return !flag; }).AsTask();
    EXPECT_EQ(checks, 1);  // tested when awaited
    StepFrames(2);
    // One test when awaited plus one for each of the two frames makes 3.
    EXPECT_EQ(checks, 3);
    flag = true;
    // Changing the flag wakes nobody; the predicates are polled, so both waits end at the next
    // frame's Update.
    EXPECT_FALSE(until.IsCompleted());
    StepFrame();
    EXPECT_TRUE(until.IsCompleted());
    EXPECT_TRUE(whileTask.IsCompleted());
    // Already true: no suspension at all.
    EXPECT_TRUE(WaitUntil([] { return true; }).AsTask().IsCompleted());

    int calls = 0;
    auto throwing = WaitUntil([&]() -> bool {
                        // The first call happens when the wait is started and returns false; the
                        // second comes from the frame loop. The exception has to end up in the
                        // task instead of escaping through StepFrame.
                        if (++calls == 2) throw std::runtime_error("predicate");
                        return false;
                    }).AsTask();
    StepFrame();
    EXPECT_TRUE(throwing.IsFaulted());
}

// Every kind of wait, cancelled while it waits, wakes inside Cancel() with
// OperationCanceledException; with a token already cancelled it never waits.
TEST_F(TimingTest, CancellingATokenWakesEveryKindOfWaitAtOnce) {
    using MakeWait = std::function<Task<>(CancellationToken)>;
    // AsTask() brings the different awaitables to one Task<> type, so a single table covers them.
    // NextFrame and Yield would finish within a frame or so, which is why the loop below cancels
    // before it steps any frame.
    const std::pair<const char*, MakeWait> waits[] = {
        {"Delay", [](CancellationToken t) { return Delay(100, t).AsTask(); }},
        {"Delay realtime", [](CancellationToken t) { return Delay(100, DelayType::Realtime, t).AsTask(); }},
        {"WaitUntil", [](CancellationToken t) { return WaitUntil([] { return false; }, t).AsTask(); }},
        {"NextFrame", [](CancellationToken t) { return NextFrame(t).AsTask(); }},
        {"DelayFrame", [](CancellationToken t) { return DelayFrame(100, t).AsTask(); }},
        {"Yield", [](CancellationToken t) { return Yield(Timing::LateUpdate, t).AsTask(); }},
    };
    for (const auto& [name, make] : waits) {
        SCOPED_TRACE(name);
        CancellationTokenSource cts;
        std::string outcome = "pending";
        // The function and token are parameters, so copies live in the coroutine frame. `out` is a
        // reference, and the string it names is declared before the task and so outlives it.
        auto body = [](MakeWait m, CancellationToken token, std::string& out) -> Task<> {
            try {
                co_await m(token);
                out = "completed";
            } catch (const OperationCanceledException&) {
                out = "canceled";
            }
        };
        auto task = body(make, cts.Token(), outcome);
        EXPECT_EQ(outcome, "pending");
        cts.Cancel();
        // No frame is stepped between Cancel() and this check: the waiter has already been resumed
        // and has run its catch block inside that call.
        EXPECT_EQ(outcome, "canceled");
        StepFrames(2);  // the loop must not touch the woken waiter again
        // The body swallowed the exception, so its own task counts as successful even though the
        // wait inside it was canceled.
        EXPECT_TRUE(task.IsCompletedSuccessfully());

        auto early = make(cts.Token());
        EXPECT_TRUE(early.IsCanceled());
    }
}

TEST_F(TimingTest, CancelAfterCountsGameTime) {
    CancellationTokenSource cts;
    // Four frames of 0.25 s at scale 1 use up this second. The 20 frames at scale 0 add nothing,
    // three more reach 0.75 s, and the fourth cancels the source and with it the 100 s delay.
    cts.CancelAfter(1.0f);
    auto wait = Delay(100, cts.Token()).AsTask();
    Time::SetTimeScale(0);
    StepFrames(20);
    EXPECT_FALSE(cts.IsCancellationRequested());
    Time::SetTimeScale(1);
    StepFrames(3);
    EXPECT_FALSE(wait.IsCompleted());
    StepFrame();
    EXPECT_TRUE(cts.IsCancellationRequested());
    EXPECT_TRUE(wait.IsCanceled());
}

TEST_F(TimingTest, LinkedSourceFollowsEitherParentAndRegistrationsCanBeDisposed) {
    CancellationTokenSource a, b;
    auto linked = CancellationTokenSource::CreateLinkedTokenSource(a.Token(), b.Token());
    int fired = 0;
    auto kept = linked.Token().Register([&] { ++fired; });
    // The callbacks add 1, 100 and 10, so the sum shows which of them ran: 1 means the disposed
    // one stayed silent, and 11 adds the late one.
    auto dropped = linked.Token().Register([&] { fired += 100; });
    dropped.Dispose();
    b.Cancel();
    EXPECT_TRUE(linked.IsCancellationRequested());
    // Cancellation travels from parent to linked source only; the other parent is not affected.
    EXPECT_FALSE(a.IsCancellationRequested());
    EXPECT_EQ(fired, 1);
    EXPECT_THROW(linked.Token().ThrowIfCancellationRequested(), OperationCanceledException);
    // Registering on a cancelled token runs the callback at once.
    auto late = linked.Token().Register([&] { fired += 10; });
    EXPECT_EQ(fired, 11);

    EXPECT_FALSE(CancellationToken::None().CanBeCanceled());
    CancellationTokenSource disposed;
    disposed.Dispose();
    // Cancel() after Dispose() does nothing and does not throw.
    disposed.Cancel();
    EXPECT_FALSE(disposed.IsCancellationRequested());
}

TEST_F(TimingTest, AwaitingATaskWithCancellationGivesUpButTheTaskRunsOn) {
    CompletionSource<int> source;
    CancellationTokenSource cts;
    auto guarded = WithCancellation(source.Task(), cts.Token());
    cts.Cancel();
    // Only the wrapper gives up. The source's own task is still pending, so the result set next is
    // accepted and can be read from it.
    EXPECT_TRUE(guarded.IsCanceled());
    source.TrySetResult(3);
    EXPECT_EQ(source.Task().GetResult(), 3);

    // With a token that is never cancelled, the wrapper simply passes the result on.
    CancellationTokenSource unused;
    CompletionSource<int> later;
    auto passed = WithCancellation(later.Task(), unused.Token());
    later.TrySetResult(4);
    EXPECT_EQ(passed.GetResult(), 4);
}

TEST_F(TimingTest, ClearingTheLoopUnwindsWaiters) {
    bool unwound = false;
    auto body = [&]() -> Task<> {
        try {
            co_await Delay(100);
        } catch (const OperationCanceledException&) {
            unwound = true;
            // Without the rethrow the coroutine would end normally and its task would count as
            // completed, not canceled.
            throw;
        }
    };
    auto task = body();
    // Clearing is a reset: the forgotten task it cancels is not reported as unobserved.
    int reported = 0;
    // The handler is shared state and holds a reference to the local `reported`, so it is taken
    // off again before the test returns.
    SetUnobservedExceptionHandler([&](std::exception_ptr) { ++reported; });
    // Forget() comes before Clear() on purpose: a forgotten task that ends badly would otherwise
    // be reported, so the zero below tests the exception made for a reset.
    task.Forget();
    PlayerLoop::Clear();
    EXPECT_TRUE(unwound);
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_EQ(reported, 0);
    // A cancellation of the task's own still is.
    Task<>::FromCanceled().Forget();
    EXPECT_EQ(reported, 1);
    SetUnobservedExceptionHandler(nullptr);
}

// Steps frames until `done` holds or a generous deadline passes.
template <class Pred>
bool StepUntil(Pred done) {
    // The deadline turns a job that never finishes into a failed test instead of a hang.
    // steady_clock is used because it does not jump when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the time, so one that already holds returns true without
    // stepping a frame.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Continuations bound for the main thread run while frames are stepped. Merely sleeping
        // here would leave a task waiting to come back for ever.
        StepFrame();
        std::this_thread::yield();
    }
    return true;
}

// Inside a coroutine the thread is asked of the task library, never read with
// std::this_thread::get_id(): a compiler may keep an id read before a resume
// on another thread (the C library's thread query counts as constant).
TEST_F(TimingTest, ThreadPoolRoundTripComesBackToTheMainThread) {
    const auto mainId = std::this_thread::get_id();
    bool ranOnWorker = false;
    bool resumedOnMain = false;
    auto body = [&]() -> Task<int> {
        co_await SwitchToThreadPool();
        ranOnWorker = !PlayerLoop::IsMainThread();
        co_await SwitchToMainThread();
        resumedOnMain = PlayerLoop::IsMainThread();
        // This inner lambda is a plain function that stays on one thread, so it may read the
        // thread id itself. A result of -1 would mean that the job ran on the main thread.
        co_return co_await RunOnThreadPool([&] { return std::this_thread::get_id() == mainId ? -1 : 42; });
    };
    auto task = body();
    // ASSERT, not EXPECT: GetResult() below needs a finished task.
    ASSERT_TRUE(StepUntil([&] { return task.IsCompleted(); }));
    EXPECT_TRUE(ranOnWorker);
    EXPECT_TRUE(resumedOnMain);
    EXPECT_EQ(task.GetResult(), 42);

    bool faultSeenOnMain = false;
    auto failing = [&]() -> Task<> {
        try {
            // The exception is thrown on a worker, carried over in the task and rethrown at this
            // co_await, by then back on the main thread.
            co_await RunOnThreadPool([] { throw std::runtime_error("worker"); });
        } catch (const std::runtime_error&) {
            faultSeenOnMain = PlayerLoop::IsMainThread();
        }
    };
    auto f = failing();
    ASSERT_TRUE(StepUntil([&] { return f.IsCompleted(); }));
    EXPECT_TRUE(faultSeenOnMain);
}

TEST_F(TimingTest, DetachedPoolJobsRunOffTheMainThreadAndReportAThrow) {
    // Written by a worker and polled by the main thread, hence atomic. 0 means not run yet, 1 off
    // the main thread, -1 on it.
    std::atomic<int> ranOffMain{0};
    std::vector<std::string> reported;
    SetUnobservedExceptionHandler([&](std::exception_ptr e) { reported.push_back(ExceptionText(e)); });
    PostToThreadPool([&] { ranOffMain = PlayerLoop::IsMainThread() ? -1 : 1; });
    PostToThreadPool([] { throw InvalidOperationException("from the pool"); });
    // The two jobs may end in either order, so the wait covers both the flag and the report.
    ASSERT_TRUE(StepUntil([&] { return ranOffMain.load() != 0 && !reported.empty(); }));
    EXPECT_EQ(ranOffMain.load(), 1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("from the pool"), std::string::npos);
    SetUnobservedExceptionHandler(nullptr);
}

TEST_F(TimingTest, ManyPoolTasksAllReturn) {
    std::vector<Task<int>> tasks;
    // `i` is captured by value because the jobs may run after the loop has moved on.
    for (int i = 0; i < 64; ++i) tasks.push_back(RunOnThreadPool([i] { return i * i; }));
    auto all = WhenAll(tasks);
    ASSERT_TRUE(StepUntil([&] { return all.IsCompleted(); }));
    int sum = 0;
    for (int v : all.GetResult()) sum += v;
    // The squares of 0 to 63 add up to 63 * 64 * 127 / 6 = 85344. A lost or repeated result would
    // change the sum; the order of the results would not.
    EXPECT_EQ(sum, 85344);
}

// Puts the progress and completion calls of AsyncOperation in the test's hands, so an operation
// ends exactly when Finish() is called. `value` shows that an awaiter gets the derived object
// back.
class TestOperation : public AsyncOperation {
public:
    void Report(float p) { SetProgress(p); }
    void Finish() { Complete(); }
    int value = 0;
};

TEST_F(TimingTest, AwaitingAnOperationResumesOnCompletion) {
    auto op = MakeRef<TestOperation>();
    op->value = 9;
    int got = 0;
    auto body = [](Ref<TestOperation> o, int& out) -> Task<> {
        Ref<TestOperation> same = co_await o;
        out = same->value;
    };
    auto task = body(op, got);
    EXPECT_FALSE(task.IsCompleted());
    op->Finish();
    EXPECT_EQ(got, 9);
    // Resuming the awaiter must leave no handler behind on the operation.
    EXPECT_TRUE(op->Completed().Empty());

    // Already done: continues inline.
    got = 0;
    auto again = body(op, got);
    EXPECT_EQ(got, 9);
    EXPECT_TRUE(again.IsCompletedSuccessfully());
}

TEST_F(TimingTest, CompletionHandlerRemovedByAnEarlierOneDoesNotRun) {
    // Two handles on one load: the first one's continuation drops the second, which takes its handler off.
    auto op = MakeRef<TestOperation>();
    auto second = std::make_unique<int>(0);
    // Declared ahead of the first handler, which captures it by reference; the real token is known
    // only after the second Add and is read when Finish() runs.
    Event<AsyncOperation&>::Token secondToken = 0;
    int late = 0;
    op->Completed().Add([&](AsyncOperation&) {
        op->Completed().Remove(secondToken);
        // Had the second handler still been called, it would increment through this emptied
        // pointer.
        second.reset();
        // A handler added while completion is being raised is neither called nor kept, as `late`
        // and Empty() show below.
        op->Completed().Add([&](AsyncOperation&) { ++late; });
    });
    secondToken = op->Completed().Add([&](AsyncOperation&) { ++*second; });
    op->Finish();
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(late, 0);
    EXPECT_TRUE(op->Completed().Empty());
}

TEST_F(TimingTest, OperationWaitsCanBeCancelledAndReportProgress) {
    auto op = MakeRef<TestOperation>();
    CancellationTokenSource cts;
    // The lambda is a temporary, gone after this statement. That works because it captures nothing
    // and its arguments are copied into the coroutine frame.
    auto waiting = [](Ref<TestOperation> o, CancellationToken t) -> Task<> { co_await WithCancellation(o, t); }(
                                                                     op, cts.Token());
    cts.Cancel();
    EXPECT_TRUE(waiting.IsCanceled());
    EXPECT_TRUE(op->Completed().Empty());

    std::vector<float> progress;
    auto task = ToTask(op, [&](float p) { progress.push_back(p); });
    op->Report(0.5f);
    StepFrame();
    op->Finish();
    StepFrame();
    // 0 arrives before anything was reported, 0.5 after Report() and 1 at the end, each value
    // once.
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(task.GetResult(), op);
    // A null operation gives a faulted task; the call itself does not throw.
    EXPECT_TRUE(ToTask(Ref<TestOperation>()).IsFaulted());
}

// The library's own coroutines end canceled by the token they were given,
// letting go of what they waited on.
TEST_F(TimingTest, LibraryWaitsEndCanceledByTheirToken) {
    auto op = MakeRef<TestOperation>();
    Event<int> values;
    ObservableValue<int> hp(100);
    using Start = std::function<std::function<TaskStatus()>(CancellationToken)>;
    // Hides the differing result types behind one function that returns the status. The inner
    // lambda holds a copy of the task, so it can still be asked after `start` has returned.
    auto status = [](auto task) { return [task] { return task.Status(); }; };
    // Nothing waited on here ever comes: the operation is not finished, the event is not raised
    // and `hp` stays at 100. Only the token can end these waits.
    const std::pair<const char*, Start> waits[] = {
        {"ToTask", [&](CancellationToken t) { return status(ToTask(op, t)); }},
        {"ToTask with progress",
         [&](CancellationToken t) {
             return status(ToTask(
                 op, [](float) {}, t));
         }},
        {"ForEachAsync",
         [&](CancellationToken t) {
             // The stream objects are temporaries that go away with this statement, yet the loop
             // must still be pending a frame later.
             return status(AsyncStream<int>::FromEvent(values).Take(3).ForEachAsync([](const int&) {}, t));
         }},
        {"Take MoveNextAsync",
         [&](CancellationToken t) { return status(AsyncStream<int>::FromEvent(values).Take(2).MoveNextAsync(t)); }},
        {"FirstAsync", [&](CancellationToken t) { return status(hp.FirstAsync([](int v) { return v < 40; }, t)); }},
    };
    for (const auto& [name, start] : waits) {
        SCOPED_TRACE(name);
        CancellationTokenSource cts;
        auto current = start(cts.Token());
        StepFrame();
        EXPECT_EQ(current(), TaskStatus::Pending);
        cts.Cancel();
        EXPECT_EQ(current(), TaskStatus::Canceled);
        EXPECT_EQ(start(cts.Token())(), TaskStatus::Canceled);
    }
    EXPECT_TRUE(op->Completed().Empty());
    EXPECT_TRUE(values.Empty());
}

TEST_F(TimingTest, StreamTakeDeliversTheFirstValuesThenUnsubscribes) {
    Event<int> clicks;
    auto stream = AsyncStream<int>::FromEvent(clicks);
    // The stream subscribes when it is created, not when first read; otherwise the click raised
    // next would be lost.
    EXPECT_EQ(clicks.Count(), 1u);
    clicks.Raise(1);  // buffered until read
    std::vector<int> seen;
    auto loop = stream.Take(3).ForEachAsync([&](const int& v) { seen.push_back(v); });
    EXPECT_EQ(seen, std::vector<int>{1});
    clicks.Raise(2);
    clicks.Raise(3);
    // The third value ends the loop inside Raise(), with no frame stepped, and the subscription
    // goes with it, so the fourth click reaches nobody.
    EXPECT_TRUE(loop.IsCompletedSuccessfully());
    EXPECT_TRUE(clicks.Empty());
    clicks.Raise(4);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(TimingTest, StreamWaitCanBeCancelledAndDisposeEndsTheStream) {
    Event<> clicked;
    auto stream = AsyncStream<Unit>::FromEvent(clicked);
    CancellationTokenSource cts;
    auto next = stream.MoveNextAsync(cts.Token());
    cts.Cancel();
    EXPECT_TRUE(next.IsCanceled());

    // A canceled wait does not end the stream; a new one can follow and gets the next event.
    auto again = stream.MoveNextAsync();
    clicked.Raise();
    EXPECT_TRUE(again.GetResult());

    auto last = stream.MoveNextAsync();
    stream.Dispose();
    // Disposing answers the pending wait with false, the normal end of a stream, not with a
    // cancellation.
    EXPECT_FALSE(last.GetResult());
    EXPECT_TRUE(clicked.Empty());

    bool ended = false;
    auto written = AsyncStream<std::string>::Create([&](StreamWriter<std::string> w) -> std::function<void()> {
        w("a");
        // The stream completes before the cleanup function has even been returned, so Create has
        // to call it afterwards; `ended` is already true when Create returns.
        w.Complete();
        return [&] { ended = true; };
    });
    EXPECT_TRUE(ended);
    // A value written before Complete() is still delivered; the end shows only at the following
    // MoveNextAsync.
    EXPECT_TRUE(written.MoveNextAsync().GetResult());
    EXPECT_EQ(written.Current(), "a");
    EXPECT_FALSE(written.MoveNextAsync().GetResult());
}

}  // namespace
