// Task, CompletionSource, combinators, fire-and-forget and the unobserved hook.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"
#include "platform/task/Tasks.h"
#include "tests/task/FrameDriver.h"

using namespace vorn;
using namespace vorn::task;
using vorn::task::testing::StepFrame;
using vorn::task::testing::StepFrames;

namespace {

class TaskTest : public vorn::task::testing::TaskFixture {};

// The source is taken by value, and copies share one state, so the caller can complete it from
// outside. The log is only referenced and must outlive the coroutine.
Task<int> AwaitSource(CompletionSource<int> source, std::vector<std::string>& log) {
    log.push_back("start");
    int v = co_await source.Task();
    log.push_back("resumed " + std::to_string(v));
    co_return v * 2;
}

// The unreachable co_return makes this function a coroutine. Without it the throw would leave the
// call directly and not be stored in the task.
Task<> ThrowBeforeSuspending() {
    throw std::runtime_error("boom");
    co_return;
}

Task<int> CancelBeforeSuspending() {
    throw OperationCanceledException("stop");
    co_return 0;
}

// Both handles may name the same task, since awaiting does not consume it.
Task<int> Add(Task<int> a, Task<int> b) { co_return (co_await a) + (co_await b); }

// The unnamed parameter lives in the coroutine frame, so its use count shows whether the frame
// still exists.
Task<> HoldWhileWaiting(std::shared_ptr<int> /*held*/, CompletionSource<> gate) { co_await gate.Task(); }

// Captures every console entry of one kind during a test.
class ConsoleCapture {
public:
    ConsoleCapture() {
        token_ = engine::Console::AddSink([this](engine::LogType type, const std::string& text) {
            if (type == engine::LogType::Exception) exceptions.push_back(text);
        });
    }
    // The sink refers to this object, so it must be removed before the object goes.
    ~ConsoleCapture() { engine::Console::RemoveSink(token_); }
    std::vector<std::string> exceptions;

private:
    engine::Console::SinkToken token_;
};

TEST_F(TaskTest, StartsEagerlyAndResumesInlineWhenTheAwaitedTaskCompletes) {
    std::vector<std::string> log;
    CompletionSource<int> source;
    auto task = AwaitSource(source, log);
    // Ran to its first suspension inside the call.
    EXPECT_EQ(log, std::vector<std::string>{"start"});
    EXPECT_EQ(task.Status(), TaskStatus::Pending);

    EXPECT_TRUE(source.TrySetResult(21));
    // Continued inside TrySetResult, no frame needed.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "resumed 21"}));
    EXPECT_EQ(task.Status(), TaskStatus::Succeeded);
    EXPECT_EQ(task.GetResult(), 42);

    // The first completion wins. Later attempts return false and leave the value 21 in place.
    EXPECT_FALSE(source.TrySetResult(5));
    EXPECT_FALSE(source.TrySetCanceled());
    EXPECT_EQ(source.Task().GetResult(), 21);
}

TEST_F(TaskTest, AwaitingACompletedTaskDoesNotSuspend) {
    bool finished = false;
    // Captures live in the closure and not in the coroutine frame, so a capturing lambda must stay
    // alive while its coroutine runs. Here it is a named local.
    auto body = [&]() -> Task<> {
        int seven = co_await Task<int>::FromResult(7);
        EXPECT_EQ(seven, 7);
        co_await Task<>::CompletedTask();
        // A default-constructed task counts as already completed.
        co_await Task<>();
        finished = true;
    };
    auto t = body();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(t.IsCompletedSuccessfully());
}

TEST_F(TaskTest, FaultIsStoredAndRethrownWhereAwaited) {
    Task<> task;
    // The exception is stored in the task, so the call itself returns normally; it comes out again
    // at GetResult or co_await.
    ASSERT_NO_THROW(task = ThrowBeforeSuspending());
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_THROW(task.GetResult(), std::runtime_error);

    std::string seen;
    // Takes what it needs as parameters, which are kept in the frame, so it does not depend on the
    // life of the closure.
    auto observer = [](Task<> t, std::string& out) -> Task<> {
        try {
            co_await t;
        } catch (const std::runtime_error& e) {
            out = e.what();
        }
    };
    auto o = observer(task, seen);
    EXPECT_EQ(seen, "boom");
    EXPECT_TRUE(o.IsCompletedSuccessfully());

    auto canceled = CancelBeforeSuspending();
    EXPECT_TRUE(canceled.IsCanceled());
    EXPECT_THROW(canceled.GetResult(), OperationCanceledException);
    EXPECT_TRUE(Task<int>::FromCanceled().IsCanceled());
    EXPECT_TRUE(Task<int>::FromException(std::logic_error("x")).IsFaulted());
}

TEST_F(TaskTest, PendingResultThrowsInvalidOperation) {
    CompletionSource<int> source;
    EXPECT_THROW(source.Task().GetResult(), InvalidOperationException);
    source.TrySetResult(0);
}

TEST_F(TaskTest, SeveralAwaitersShareOneTask) {
    CompletionSource<int> source;
    Task<int> shared = source.Task();
    // Both results wait on the one shared task: the first adds its value to itself (10 + 10), the
    // second adds 1.
    auto a = Add(shared, shared);
    auto b = Add(shared, Task<int>::FromResult(1));
    source.TrySetResult(10);
    EXPECT_EQ(a.GetResult(), 20);
    EXPECT_EQ(b.GetResult(), 11);
}

TEST_F(TaskTest, FrameIsFreedWhenTheBodyFinishesNotWhenTheHandleGoes) {
    auto held = std::make_shared<int>(1);
    CompletionSource<> gate;
    auto task = HoldWhileWaiting(held, gate);
    EXPECT_EQ(held.use_count(), 2);  // the by-value parameter lives in the frame
    // The body finishes inside this call, and its frame is freed before the call returns.
    gate.TrySetResult();
    EXPECT_EQ(held.use_count(), 1);  // frame gone although `task` is still held
    EXPECT_TRUE(task.IsCompleted());
}

TEST_F(TaskTest, CompletionSourceFaultsAndCancels) {
    CompletionSource<> faulted, canceled;
    EXPECT_TRUE(faulted.TrySetException(std::make_exception_ptr(std::runtime_error("bad"))));
    EXPECT_FALSE(faulted.TrySetResult());
    EXPECT_TRUE(faulted.Task().IsFaulted());
    EXPECT_TRUE(canceled.TrySetCanceled());
    EXPECT_FALSE(canceled.TrySetException(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_TRUE(canceled.Task().IsCanceled());
}

TEST_F(TaskTest, ForgottenFaultAndCancellationReachTheHook) {
    CompletionSource<> fault, cancel, ok;
    // The member and the free function are both used, each on a task that is still pending, so the
    // report comes only at completion.
    fault.Task().Forget();
    Forget(cancel.Task());
    ok.Task().Forget();
    fault.TrySetException(std::make_exception_ptr(std::runtime_error("lost")));
    cancel.TrySetCanceled();
    ok.TrySetResult();
    // Already-completed tasks report at once.
    Task<>::FromException(std::logic_error("late")).Forget();

    // Entries follow the order of completion: the fault, the cancellation, then the task that had
    // already failed. The success adds nothing.
    ASSERT_EQ(unobserved.size(), 3u);
    EXPECT_THROW(std::rethrow_exception(unobserved[0]), std::runtime_error);
    EXPECT_THROW(std::rethrow_exception(unobserved[1]), OperationCanceledException);
    EXPECT_THROW(std::rethrow_exception(unobserved[2]), std::logic_error);
}

TEST_F(TaskTest, DefaultHookAndAsyncVoidLogThroughTheConsole) {
    // Takes off the collecting handler of the fixture, which puts the default one in force; that
    // one writes to the console.
    SetUnobservedExceptionHandler(nullptr);
    ConsoleCapture console;
    Task<>::FromException(InvalidOperationException("forgotten fault")).Forget();

    CompletionSource<> gate;
    auto fireAndForget = [](CompletionSource<> g) -> AsyncVoid {
        co_await g.Task();
        throw InvalidOperationException("async void fault");
    };
    // Runs up to the gate and waits there, so the only entry so far is the forgotten fault.
    fireAndForget(gate);
    EXPECT_EQ(console.exceptions.size(), 1u);
    // The coroutine resumes and throws inside this call. An AsyncVoid has no task to hold the
    // exception, so it goes to the console and not to the caller of TrySetResult.
    gate.TrySetResult();

    ASSERT_EQ(console.exceptions.size(), 2u);
    EXPECT_NE(console.exceptions[0].find("forgotten fault"), std::string::npos);
    EXPECT_NE(console.exceptions[1].find("async void fault"), std::string::npos);
}

TEST_F(TaskTest, WhenAllKeepsArgumentOrderAndWaitsForEveryTask) {
    CompletionSource<int> a, b, c;
    auto all = WhenAll(std::vector<Task<int>>{a.Task(), b.Task(), c.Task()});
    // Completion order is c, a, b, while the results keep the argument order.
    c.TrySetResult(3);
    a.TrySetResult(1);
    EXPECT_FALSE(all.IsCompleted());
    b.TrySetResult(2);
    EXPECT_EQ(all.GetResult(), (std::vector<int>{1, 2, 3}));

    CompletionSource<> v;
    CompletionSource<std::string> s;
    auto mixed = WhenAll(Task<int>::FromResult(4), v.Task(), s.Task());
    s.TrySetResult("x");
    v.TrySetResult();
    // A void task still takes a slot in the tuple, filled with a placeholder value, so positions
    // match the arguments.
    auto [n, unit, text] = mixed.GetResult();
    EXPECT_EQ(n, 4);
    EXPECT_EQ(text, "x");
    (void)unit;

    auto voids = WhenAll(Task<>::CompletedTask(), Task<>::CompletedTask());
    EXPECT_TRUE(voids.IsCompletedSuccessfully());
}

TEST_F(TaskTest, WhenAllRethrowsTheFirstFaultInArgumentOrderAfterAllFinished) {
    CompletionSource<int> first, second, third;
    auto all = WhenAll(std::vector<Task<int>>{first.Task(), second.Task(), third.Task()});
    // The third task fails first in time, yet the second comes first among the arguments, so its
    // runtime_error is the one rethrown. Nothing is reported until the first task has finished
    // too.
    third.TrySetException(std::make_exception_ptr(std::logic_error("third")));
    second.TrySetException(std::make_exception_ptr(std::runtime_error("second")));
    EXPECT_FALSE(all.IsCompleted());
    first.TrySetResult(1);
    ASSERT_TRUE(all.IsFaulted());
    EXPECT_THROW(all.GetResult(), std::runtime_error);
}

TEST_F(TaskTest, WhenAnyTakesTheFirstToComplete) {
    CompletionSource<int> a, b;
    auto any = WhenAny(a.Task(), b.Task());
    EXPECT_FALSE(any.IsCompleted());
    b.TrySetResult(20);
    a.TrySetResult(10);
    // Task b sits at index 1 and finishes first; the later result of a changes nothing.
    EXPECT_EQ(any.GetResult().index, 1u);
    EXPECT_EQ(any.GetResult().result, 20);

    CompletionSource<> x, y;
    auto anyVoid = WhenAny(std::vector<Task<>>{x.Task(), y.Task()});
    // A failure counts as completing: the fault wins, and the later success of y is ignored.
    x.TrySetException(std::make_exception_ptr(std::runtime_error("first")));
    y.TrySetResult();
    EXPECT_THROW(anyVoid.GetResult(), std::runtime_error);

    // When several tasks are already complete, the lowest index is taken. An empty list faults,
    // since waiting on it could never end.
    EXPECT_EQ(WhenAny(Task<int>::FromResult(1), Task<int>::FromResult(2)).GetResult().index, 0u);
    EXPECT_TRUE(WhenAny(std::vector<Task<int>>{}).IsFaulted());
}

TEST_F(TaskTest, SuppressCancellationTurnsCancellationIntoAFlag) {
    EXPECT_TRUE(SuppressCancellation(Task<>::FromCanceled()).GetResult());
    EXPECT_FALSE(SuppressCancellation(Task<>::CompletedTask()).GetResult());
    // Only a cancellation becomes a flag; a real fault passes through.
    EXPECT_TRUE(SuppressCancellation(Task<>::FromException(std::runtime_error("x"))).IsFaulted());

    CompletionSource<int> source;
    auto flagged = SuppressCancellation(source.Task());
    source.TrySetResult(5);
    // With a value the result is a pair of flag and value. A canceled task has no value, so the
    // second part is a default one, 0 for int.
    EXPECT_EQ(flagged.GetResult(), std::make_pair(false, 5));
    EXPECT_EQ(SuppressCancellation(Task<int>::FromCanceled()).GetResult(), std::make_pair(true, 0));
}

// What a caller's co_await of `task` sees, with the task's status.
template <class T>
Task<> Observe(Task<T> task, std::string& seen) {
    // Writes what was caught, and a question mark if the status of the task disagrees with the
    // type of the exception. Nothing escapes the handlers, so the observer itself always ends in
    // success, which the test relies on.
    try {
        co_await task;
        seen = "succeeded";
    } catch (const OperationCanceledException& e) {
        seen = std::string(task.IsCanceled() ? "canceled" : "?") + ": " + e.Message() +
               (e.StackTrace().empty() ? "" : " (with stack)");
    } catch (const std::exception& e) {
        seen = std::string(task.IsFaulted() ? "faulted" : "?") + ": " + e.what();
    }
}

Task<int> Pass(Task<int> t) { co_return co_await t; }
// Throws the value away to get a task without a result, which the all-void form of WhenAll needs.
Task<> Drop(Task<int> t) { co_await t; }

// A cancellation keeps its kind (and its own exception, when it had one) through
// every combinator; one the library makes for the caller has no stack.
TEST_F(TaskTest, CancellationsAndFaultsKeepTheirKindThroughTheCombinators) {
    using Combine = std::function<Task<>(Task<int>, std::string&)>;
    // This source is never completed and the token source below is never canceled, so in WhenAny
    // and WithCancellation the tested task alone decides the outcome.
    CompletionSource<int> never;
    CancellationTokenSource live;
    const std::pair<const char*, Combine> combinators[] = {
        {"the task itself", [](Task<int> t, std::string& s) { return Observe(t, s); }},
        {"a coroutine", [](Task<int> t, std::string& s) { return Observe(Pass(t), s); }},
        {"WhenAll list",
         [](Task<int> t, std::string& s) {
             return Observe(WhenAll(std::vector{Task<int>::FromResult(1), t}), s);
         }},
        {"WhenAll mixed", [](Task<int> t, std::string& s) { return Observe(WhenAll(Task<>::CompletedTask(), t), s); }},
        {"WhenAll voids",
         [](Task<int> t, std::string& s) { return Observe(WhenAll(Task<>::CompletedTask(), Drop(t)), s); }},
        {"WhenAny", [&](Task<int> t, std::string& s) { return Observe(WhenAny(t, never.Task()), s); }},
        {"WithCancellation",
         [&](Task<int> t, std::string& s) { return Observe(WithCancellation(t, live.Token()), s); }},
    };
    // Three ways to end: a cancellation without an exception of its own gets the default message
    // and no stack, a supplied one keeps its message and stack, and any other exception is a
    // fault.
    const std::pair<std::function<void(CompletionSource<int>&)>, std::string> endings[] = {
        {[](auto& c) { c.TrySetCanceled(); }, "canceled: The operation was canceled."},
        {[](auto& c) { c.TrySetException(std::make_exception_ptr(OperationCanceledException("mine"))); },
         "canceled: mine (with stack)"},
        {[](auto& c) { c.TrySetException(std::make_exception_ptr(std::runtime_error("bad"))); }, "faulted: bad"},
    };
    for (const auto& [name, combine] : combinators) {
        for (const auto& [end, expected] : endings) {
            SCOPED_TRACE(std::string(name) + " -> " + expected);
            // A source completes only once, so each of the 21 pairs (7 combinators by 3 endings)
            // needs a new one.
            CompletionSource<int> source;
            std::string seen = "pending";
            auto observer = combine(source.Task(), seen);
            // The observer is already waiting, so the whole chain resumes inside this call, and
            // the text is final when it returns. No frame is stepped.
            end(source);
            EXPECT_EQ(seen, expected);
            EXPECT_TRUE(observer.IsCompletedSuccessfully());
        }
    }
}

struct CanceledScene : OperationCanceledException {
    using OperationCanceledException::OperationCanceledException;
};
// The cancellation is only the second base, so the sorting must look through the whole inheritance
// and not just at the first base.
struct CanceledTwice : std::logic_error, OperationCanceledException {
    CanceledTwice() : std::logic_error("twice"), OperationCanceledException("twice") {}
};

// The kind is read from the exception's type: derived cancellations cancel,
// everything else faults, whether stored by hand or thrown out of a body.
TEST_F(TaskTest, ExceptionsAreSortedIntoCancellationsAndFaultsByType) {
    const std::tuple<const char*, std::function<void()>, bool> cases[] = {
        {"OperationCanceledException", [] { throw OperationCanceledException("x"); }, true},
        {"derived", [] { throw CanceledScene("x"); }, true},
        {"derived with two bases", [] { throw CanceledTwice(); }, true},
        {"another vorn exception", [] { throw InvalidOperationException("x"); }, false},
        {"standard exception", [] { throw std::runtime_error("x"); }, false},
        {"not a class", [] { throw 42; }, false},
    };
    for (const auto& [name, raise, canceled] : cases) {
        SCOPED_TRACE(name);
        // Throwing and catching gives a pointer to the exception with its exact type, even for a
        // plain int.
        std::exception_ptr e;
        try {
            raise();
        } catch (...) {
            e = std::current_exception();
        }
        EXPECT_EQ(IsCancellation(e), canceled);
        const auto expected = canceled ? TaskStatus::Canceled : TaskStatus::Faulted;
        EXPECT_EQ(Task<>::FromException(e).Status(), expected);
        // The second route: the exception is thrown out of a coroutine body. Awaiting a completed
        // task makes this lambda a coroutine without suspending it, so the status is final as soon
        // as the call returns.
        auto body = [](std::function<void()> r) -> Task<> {
            co_await Task<>::CompletedTask();
            r();
        };
        EXPECT_EQ(body(raise).Status(), expected);
    }
    // An empty pointer holds no exception and so is no cancellation.
    EXPECT_FALSE(IsCancellation(nullptr));
}

}  // namespace
