#pragma once
// Async streams: a sequence of values that arrive over time (button clicks,
// messages). A stream made by Create subscribes at once and buffers values
// until they are read, so nothing pushed after creation is lost. One reader
// at a time: MoveNextAsync, then Current(). The subscription ends (the
// unsubscribe function runs) when the stream is disposed, completes, or its
// last handle goes away.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/rt/Event.h"
#include "platform/rt/Exception.h"
#include "platform/task/Cancellation.h"
#include "platform/task/Task.h"

namespace vorn::task {

// The value of a stream whose events carry none.
struct Unit {
    friend bool operator==(Unit, Unit) noexcept { return true; }
};

template <class T>
class AsyncStream;

namespace detail {

template <class T>
class StreamSource {
public:
    virtual ~StreamSource() = default;
    virtual Task<bool> MoveNextAsync(CancellationToken token) = 0;
    virtual const T& Current() const = 0;
    virtual void Dispose() = 0;
};

template <class T>
class PushSource final : public StreamSource<T>, public std::enable_shared_from_this<PushSource<T>> {
public:
    ~PushSource() override { Unsubscribe(); }

    void Subscribe(std::function<void()> unsubscribe) {
        if (done_) {
            if (unsubscribe) unsubscribe();
        } else {
            unsubscribe_ = std::move(unsubscribe);
        }
    }

    void Push(T value) {
        if (done_) return;
        if (waiting_) {
            current_.emplace(std::move(value));
            Resolve(true);
        } else {
            buffer_.push_back(std::move(value));
        }
    }
    void Finish() {
        if (done_) return;
        done_ = true;
        Unsubscribe();
        if (waiting_) Resolve(false);
    }

    Task<bool> MoveNextAsync(CancellationToken token) override {
        if (waiting_) return Task<bool>::FromException(InvalidOperationException("The stream is already being read."));
        if (!buffer_.empty()) {
            current_.emplace(std::move(buffer_.front()));
            buffer_.pop_front();
            return Task<bool>::FromResult(true);
        }
        if (done_) return Task<bool>::FromResult(false);
        if (token.IsCancellationRequested()) return Task<bool>::FromCanceled();
        waiting_.emplace();
        auto task = waiting_->Task();
        if (token.CanBeCanceled())
            registration_ = token.Register([w = this->weak_from_this()] {
                if (auto self = w.lock()) {
                    auto source = std::move(*self->waiting_);
                    self->waiting_.reset();
                    source.TrySetCanceled();
                }
            });
        return task;
    }
    const T& Current() const override {
        if (!current_) throw InvalidOperationException("The stream has no current value.");
        return *current_;
    }
    void Dispose() override {
        buffer_.clear();
        Finish();
    }

private:
    void Resolve(bool hasValue) {
        registration_.Dispose();
        auto source = std::move(*waiting_);
        waiting_.reset();
        source.TrySetResult(hasValue);
    }
    void Unsubscribe() {
        if (auto fn = std::exchange(unsubscribe_, nullptr)) fn();
    }

    std::deque<T> buffer_;
    std::optional<T> current_;
    std::optional<CompletionSource<bool>> waiting_;
    CancellationTokenRegistration registration_;
    std::function<void()> unsubscribe_;
    bool done_ = false;
};

template <class T>
class TakeSource final : public StreamSource<T>, public std::enable_shared_from_this<TakeSource<T>> {
public:
    TakeSource(std::shared_ptr<StreamSource<T>> inner, std::size_t count) : inner_(std::move(inner)), left_(count) {
        if (left_ == 0) inner_->Dispose();
    }

    Task<bool> MoveNextAsync(CancellationToken token) override {
        return Next(this->shared_from_this(), std::move(token));
    }
    const T& Current() const override { return inner_->Current(); }
    void Dispose() override { inner_->Dispose(); }

private:
    static Task<bool> Next(std::shared_ptr<TakeSource> self, CancellationToken token) {
        if (self->left_ == 0) co_return false;
        auto next = self->inner_->MoveNextAsync(std::move(token));
        co_await Settle(next);
        if (auto f = FailureOf(next)) co_return Fail{std::move(f)};
        const bool has = next.GetResult();
        if (has && --self->left_ == 0) self->inner_->Dispose();
        co_return has;
    }

    std::shared_ptr<StreamSource<T>> inner_;
    std::size_t left_;
};

}  // namespace detail

// What a producer gets to feed a stream: call it (or Push) with each value,
// Complete when no more will come.
template <class T>
class StreamWriter {
public:
    void Push(T value) const {
        if (auto s = source_.lock()) s->Push(std::move(value));
    }
    void operator()(T value) const { Push(std::move(value)); }
    void Complete() const {
        if (auto s = source_.lock()) s->Finish();
    }

private:
    friend class AsyncStream<T>;
    explicit StreamWriter(std::weak_ptr<detail::PushSource<T>> s) : source_(std::move(s)) {}
    std::weak_ptr<detail::PushSource<T>> source_;
};

template <class T>
class AsyncStream {
public:
    // An empty, completed stream.
    AsyncStream() = default;

    // `subscribe` installs a listener that feeds the writer and returns the
    // function that removes it.
    static AsyncStream Create(std::function<std::function<void()>(StreamWriter<T>)> subscribe) {
        auto source = std::make_shared<detail::PushSource<T>>();
        source->Subscribe(subscribe(StreamWriter<T>(source)));
        return AsyncStream(std::move(source));
    }

    // Values raised by `event`, which must outlive the subscription.
    template <class... Args>
    static AsyncStream FromEvent(vorn::Event<Args...>& event) {
        return Create([&event](StreamWriter<T> writer) -> std::function<void()> {
            auto token = event.Add([writer](Args... args) {
                if constexpr (sizeof...(Args) == 0)
                    writer.Push(T{});
                else
                    writer.Push(T(args...));
            });
            return [&event, token] { event.Remove(token); };
        });
    }

    // Waits for the next value: true when Current() holds one, false once the
    // stream has ended. A cancellation fails only this wait.
    Task<bool> MoveNextAsync(CancellationToken token = {}) {
        return source_ ? source_->MoveNextAsync(std::move(token)) : Task<bool>::FromResult(false);
    }
    const T& Current() const {
        if (!source_) throw InvalidOperationException("The stream has no current value.");
        return source_->Current();
    }
    void Dispose() {
        if (source_) source_->Dispose();
    }

    // The first `count` values of this stream, which it consumes: this one is
    // disposed (unsubscribed) after the last of them.
    AsyncStream Take(std::size_t count) const {
        if (!source_) return {};
        return AsyncStream(std::make_shared<detail::TakeSource<T>>(source_, count));
    }

    // Calls `fn` with every value until the stream ends, then disposes it.
    Task<> ForEachAsync(std::function<void(const T&)> fn, CancellationToken token = {}) const {
        return ForEach(*this, std::move(fn), std::move(token));
    }

private:
    explicit AsyncStream(std::shared_ptr<detail::StreamSource<T>> s) : source_(std::move(s)) {}

    static Task<> ForEach(AsyncStream stream, std::function<void(const T&)> fn, CancellationToken token) {
        for (;;) {
            // Not a loop condition: the compiler mishandles co_await there.
            auto next = stream.MoveNextAsync(token);
            co_await detail::Settle(next);
            if (auto f = detail::FailureOf(next)) {
                stream.Dispose();
                co_await detail::Fail{std::move(f)};
                co_return;
            }
            if (!next.GetResult()) break;
            try {
                fn(stream.Current());
            } catch (...) {
                stream.Dispose();
                throw;
            }
        }
        stream.Dispose();
    }

    std::shared_ptr<detail::StreamSource<T>> source_;
};

}  // namespace vorn::task
