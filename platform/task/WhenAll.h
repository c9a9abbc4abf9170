#pragma once
// Combining tasks. WhenAll completes once every task has completed; results
// keep the order of the arguments; if any failed, the fault of the first
// failing task in argument order is rethrown (after all have finished).
// WhenAny completes with the first task to complete: its index and result,
// or its fault.

#include <concepts>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/task/Task.h"

namespace vorn::task {

namespace detail {

template <class T>
using ResultOrMonostate = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
Task<ResultOrMonostate<T>> AsValueTask(Task<T> task) {
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        co_return std::monostate{};
    } else {
        co_return co_await std::move(task);
    }
}

template <class T>
Task<> IgnoreResult(Task<T> task) {
    co_await Settle(task);
    if (auto f = FailureOf(task)) co_await Fail{std::move(f)};
}

// Awaits every task in turn (all run already), ending as the first that did
// not succeed.
template <class T>
Task<> AwaitAll(std::vector<Task<T>> tasks) {
    const Task<T>* first = nullptr;
    for (auto& t : tasks) {
        co_await Settle(t);
        if (!first && !t.IsCompletedSuccessfully()) first = &t;
    }
    if (first) co_await Fail{FailureOf(*first)};
}

// Coroutine parameters must not be packs (the compiler cannot copy them
// into the frame): the variadic form comes here with a tuple.
template <class... Ts>
Task<std::tuple<ResultOrMonostate<Ts>...>> WhenAllTuple(std::tuple<Task<Ts>...> tasks) {
    auto all = AwaitAll(std::apply([](auto&... t) { return std::vector<Task<>>{IgnoreResult(t)...}; }, tasks));
    co_await Settle(all);
    if (auto f = FailureOf(all)) co_return Fail{std::move(f)};
    co_return std::apply([](auto&... t) { return std::tuple<ResultOrMonostate<Ts>...>(AsValueTask(t).GetResult()...); },
                         tasks);
}

}  // namespace detail

template <class T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
    auto all = detail::AwaitAll(tasks);
    co_await detail::Settle(all);
    if (auto f = detail::FailureOf(all)) co_return detail::Fail{std::move(f)};
    std::vector<T> results;
    results.reserve(tasks.size());
    for (auto& t : tasks) results.push_back(t.GetResult());
    co_return results;
}

inline Task<> WhenAll(std::vector<Task<>> tasks) { return detail::AwaitAll(std::move(tasks)); }

// All void: a Task<>; otherwise a tuple of the results, std::monostate
// standing for a void task.
template <class... Ts>
auto WhenAll(Task<Ts>... tasks) {
    if constexpr ((std::is_void_v<Ts> && ...))
        return detail::AwaitAll(std::vector<Task<>>{std::move(tasks)...});
    else
        return detail::WhenAllTuple(std::tuple<Task<Ts>...>(std::move(tasks)...));
}

template <class T>
struct WhenAnyResult {
    std::size_t index;
    T result;
};

// The first task to complete. For Task<> the result is just its index.
template <class T>
auto WhenAny(std::vector<Task<T>> tasks) {
    using R = std::conditional_t<std::is_void_v<T>, std::size_t, WhenAnyResult<T>>;
    if (tasks.empty()) return Task<R>::FromException(ArgumentException("WhenAny needs at least one task."));
    CompletionSource<R> source;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        tasks[i].ContinueWith([source, i](const Task<T>& t) {
            if (!t.IsCompletedSuccessfully())
                detail::TrySetFailure(source, detail::FailureOf(t));
            else if constexpr (std::is_void_v<T>)
                source.TrySetResult(i);
            else
                source.TrySetResult(R{i, t.GetResult()});
        });
    }
    return source.Task();
}

template <class T, std::same_as<T>... Ts>
auto WhenAny(Task<T> first, Task<Ts>... rest) {
    return WhenAny(std::vector<Task<T>>{std::move(first), std::move(rest)...});
}

}  // namespace vorn::task
