/*
 * Runs queued functions and coroutine resumptions on a small set of worker threads. PostToPool and
 * PostToThreadPool both hand a function to the one static pool, whose workers take jobs in posting
 * order from a queue guarded by a mutex. Jobs run outside that mutex, so they may overlap and may
 * post more work.
 */
#include "platform/task/ThreadPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn::task {
namespace {

class ThreadPool {
public:
    explicit ThreadPool(int size) {
        threads_.reserve(size);
        for (int i = 0; i < size; ++i) threads_.emplace_back([this] { Work(); });
    }
    ~ThreadPool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
        }
        wake_.notify_one();
    }
    int Size() const noexcept { return static_cast<int>(threads_.size()); }

private:
    void Work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                // Tested before the queue is read, so a stop wins over waiting jobs; a job already
                // running still finishes, because the destructor joins.
                if (stopping_) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    // Coroutines to resume and detached jobs (a handle fits std::function's inline storage).
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

ThreadPool& Pool() {
    // hardware_concurrency may return 0 when the count is unknown, which becomes 2 threads; 6
    // stays 6 and 16 becomes 8.
    static ThreadPool pool(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)));
    return pool;
}

}  // namespace

void detail::PostToPool(std::coroutine_handle<> h) {
    Pool().Post([h] { h.resume(); });
}

void PostToThreadPool(std::function<void()> fn) {
    // An exception leaving a std::thread's function would end the process, so it is caught inside
    // the job.
    Pool().Post([fn = std::move(fn)] {
        try {
            fn();
        } catch (...) {
            ReportUnobservedException(std::current_exception());
        }
    });
}

int ThreadPoolSize() noexcept { return Pool().Size(); }

}  // namespace vorn::task
