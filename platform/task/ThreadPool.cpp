#include "platform/task/ThreadPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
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

    void Post(std::coroutine_handle<> h) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(h);
        }
        wake_.notify_one();
    }
    int Size() const noexcept { return static_cast<int>(threads_.size()); }

private:
    void Work() {
        for (;;) {
            std::coroutine_handle<> h;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                h = queue_.front();
                queue_.pop_front();
            }
            h.resume();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::coroutine_handle<>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

ThreadPool& Pool() {
    static ThreadPool pool(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)));
    return pool;
}

}  // namespace

void detail::PostToPool(std::coroutine_handle<> h) { Pool().Post(h); }

int ThreadPoolSize() noexcept { return Pool().Size(); }

}  // namespace vorn::task
