#include "platform/assets/BundleFetch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/assets/Hashing.h"
#include "platform/assets/PlayModeImpl.h"
#include "platform/assets/TextFetch.h"
#include "platform/rt/Exception.h"
#include "platform/rt/SafeText.h"

namespace vorn::assets::detail {

// ---- store workers ----

// A few threads that hash and write downloads, so neither the network thread nor the main thread spends
// its time on SHA-256 or the disk. Each job runs on one worker at a time, so its chunks stay in order.
// The HTTP client owns the pool: the network thread, which feeds it from body sinks, stops before it goes.
class StoreWorkers {
public:
    // The pool, made on first use (main thread).
    static std::shared_ptr<StoreWorkers> Shared() {
        static std::weak_ptr<StoreWorkers> pool;
        if (auto workers = pool.lock()) return workers;
        std::shared_ptr<StoreWorkers> workers(new StoreWorkers);
        http::Client::KeepUntilExit(workers);
        pool = workers;
        return workers;
    }
    void Submit(std::shared_ptr<StoreJob> job);
    bool Stopping() const { return stopping_.load(std::memory_order_acquire); }
    ~StoreWorkers() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

private:
    StoreWorkers() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned count = std::clamp(cores / 2, 2u, 4u);
        for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Loop(); });
    }
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<StoreJob>> ready_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stopping_{false};
};

// One attempt's bytes: pushed on the network thread, stored by a worker, finished once the answer is
// complete, dropped when the attempt is given up.
class StoreJob : public std::enable_shared_from_this<StoreJob> {
public:
    enum class State { Receiving, Stored, Failed, Dropped };
    // More than this waiting for the worker holds the network thread back.
    static constexpr std::size_t MaxQueued = 16u << 20;

    StoreJob(std::filesystem::path temp, std::filesystem::path final, std::uint64_t expected, std::string sha256)
        : temp_(std::move(temp)),
          final_(std::move(final)),
          expected_(expected),
          sha256_(std::move(sha256)),
          workers_(StoreWorkers::Shared()) {}
    ~StoreJob() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Network thread. Throws the store's error, so the transfer stops at once.
    void Push(const char* data, std::size_t size) {
        if (received_.load(std::memory_order_relaxed) + size > expected_)
            throw FormatException("more bytes than the manifest's " + std::to_string(expected_));
        std::unique_lock lock(mutex_);
        while (queued_ >= MaxQueued && !failed_ && !dropRequested_) {
            if (auto workers = workers_.lock(); !workers || workers->Stopping()) throw IOException("shutting down");
            room_.wait_for(lock, std::chrono::milliseconds(100));
        }
        if (failed_) throw IOException(error_);
        if (dropRequested_) throw IOException("download given up");
        std::vector<char> chunk;
        if (!spare_.empty()) {
            chunk = std::move(spare_.back());
            spare_.pop_back();
        }
        chunk.assign(data, data + size);
        queued_ += size;
        chunks_.push_back(std::move(chunk));
        received_.fetch_add(size, std::memory_order_relaxed);
        ScheduleLocked(lock);
    }

    // The answer is complete with `status` (network thread at its end, or the main thread). Once.
    void Finish(long status) {
        std::unique_lock lock(mutex_);
        if (finishRequested_ || dropRequested_) return;
        finishRequested_ = true;
        status_ = status;
        ScheduleLocked(lock);
    }

    // The attempt is given up: its temp file is gone when this returns, so whoever sees the download
    // stopped finds nothing left behind. Harmless after it was stored. A worker writing a chunk of it
    // stops after that chunk; the wait is for that one write.
    void Drop() {
        std::unique_lock lock(mutex_);
        if (!dropRequested_) {
            dropRequested_ = true;
            dropping_.store(true, std::memory_order_release);
            room_.notify_all();
        }
        if (running_) {
            idle_.wait(lock, [this] { return !running_; });
            return;
        }
        // No worker holds the job (one that picks it up later finds nothing to do): the file goes here.
        chunks_.clear();
        queued_ = 0;
        CloseAndRemove();
        if (GetState() == State::Receiving) state_.store(State::Dropped, std::memory_order_release);
    }

    State GetState() const { return state_.load(std::memory_order_acquire); }
    // Set once the state is Failed or Dropped after a failed write.
    bool StoreFailed() const { return storeFailed_.load(std::memory_order_acquire); }
    // Why it failed; read after GetState() says Failed.
    const std::string& FailReason() const { return reason_; }
    std::int64_t Received() const { return static_cast<std::int64_t>(received_.load(std::memory_order_relaxed)); }
    Bytes TakeMemory() { return std::move(memory_); }

    // Worker: stores what is queued, then finishes or drops.
    void Run() {
        std::unique_lock lock(mutex_);
        running_ = true;
        while (true) {
            if (dropRequested_) {
                chunks_.clear();
                queued_ = 0;
                room_.notify_all();
                lock.unlock();
                CloseAndRemove();
                if (GetState() == State::Receiving) state_.store(State::Dropped, std::memory_order_release);
                lock.lock();
                break;
            }
            if (chunks_.empty()) {
                if (finishRequested_ && !finished_) {
                    finished_ = true;
                    lock.unlock();
                    Complete();
                    lock.lock();
                    continue;
                }
                break;
            }
            std::deque<std::vector<char>> batch;
            batch.swap(chunks_);
            const bool skip = failed_;  // after a failed write nothing more is stored
            lock.unlock();
            std::size_t bytes = 0;
            std::string error;
            for (auto& chunk : batch) {
                bytes += chunk.size();
                if (!skip && error.empty() && !dropping_.load(std::memory_order_acquire)) error = Store(chunk);
            }
            lock.lock();
            queued_ -= bytes;
            for (auto& chunk : batch)
                if (spare_.size() < 2) spare_.push_back(std::move(chunk));
            if (!error.empty() && !failed_) {
                failed_ = true;
                error_ = error;
                storeFailed_.store(true, std::memory_order_release);
            }
            room_.notify_all();
        }
        scheduled_ = false;
        running_ = false;
        idle_.notify_all();
    }

private:
    void ScheduleLocked(std::unique_lock<std::mutex>& lock) {
        if (scheduled_) return;
        scheduled_ = true;
        lock.unlock();
        // No pool any more only once the process is ending: nothing is stored then.
        if (auto workers = workers_.lock()) workers->Submit(shared_from_this());
    }

    // Worker: hashes and writes one chunk; the error text, empty when it went well.
    std::string Store(const std::vector<char>& chunk) {
        sha_.Update(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()));
        written_ += chunk.size();
        if (temp_.empty()) {
            memory_.insert(memory_.end(), chunk.begin(), chunk.end());
            return {};
        }
        if (std::string error = Open(); !error.empty()) return error;
        std::size_t done = 0;
        while (done < chunk.size()) {
            const ssize_t n = ::write(fd_, chunk.data() + done, chunk.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return "cannot write " + temp_.string() + ": " + ErrnoText(errno);
            done += static_cast<std::size_t>(n);
        }
        return {};
    }

    std::string Open() {
        if (fd_ >= 0 || opened_) return {};
        opened_ = true;
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0 && errno == ENOENT && MakeParent(temp_))
            fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0) return "cannot create " + temp_.string() + ": " + ErrnoText(errno);
        return {};
    }

    // Errno is kept for the caller's message when it fails.
    static bool MakeParent(const std::filesystem::path& file) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) errno = ec.value();
        return !ec;
    }

    void CloseAndRemove() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (opened_ && !temp_.empty()) ::unlink(temp_.c_str());
    }

    void Fail(std::string reason, bool storeError) {
        CloseAndRemove();
        reason_ = std::move(reason);
        if (storeError) storeFailed_.store(true, std::memory_order_release);
        state_.store(State::Failed, std::memory_order_release);
    }

    // Worker: the answer is complete; check it and put it in place.
    void Complete() {
        {
            std::lock_guard lock(mutex_);
            if (failed_) {
                Fail(error_, true);
                return;
            }
        }
        if (status_ != 200) return Fail("HTTP " + std::to_string(status_), false);
        if (written_ != expected_)
            return Fail("received " + std::to_string(written_) + " bytes, expected " + std::to_string(expected_),
                        false);
        if (sha_.FinalHex() != sha256_) return Fail("SHA-256 does not match the manifest", false);
        if (temp_.empty()) {
            state_.store(State::Stored, std::memory_order_release);
            return;
        }
        if (std::string error = Open(); !error.empty()) return Fail(error, true);
        // No fsync: every load checks size and SHA-256 again, so a file torn by a power loss is
        // refused and fetched anew, and the flush would halve throughput.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return Fail("cannot write " + temp_.string() + ": " + ErrnoText(errno), true);
        // The cache folders may have been removed under a running player: made again.
        int renamed = ::rename(temp_.c_str(), final_.c_str());
        if (renamed != 0 && errno == ENOENT && MakeParent(final_)) renamed = ::rename(temp_.c_str(), final_.c_str());
        if (renamed != 0) return Fail("cannot move " + temp_.string() + " into the cache: " + ErrnoText(errno), true);
        state_.store(State::Stored, std::memory_order_release);
    }

    const std::filesystem::path temp_, final_;  // temp_ empty: into memory
    const std::uint64_t expected_;
    const std::string sha256_;
    const std::weak_ptr<StoreWorkers> workers_;  // the HTTP client owns the pool

    std::mutex mutex_;
    std::condition_variable room_;
    std::condition_variable idle_;  // a worker left Run
    std::deque<std::vector<char>> chunks_;
    std::vector<std::vector<char>> spare_;
    std::size_t queued_ = 0;
    bool scheduled_ = false, finishRequested_ = false, finished_ = false, dropRequested_ = false;
    bool running_ = false;               // a worker is in Run: only it touches the file then
    std::atomic<bool> dropping_{false};  // dropRequested_, for the worker between chunks
    bool failed_ = false;                // a write failed; error_ says why
    std::string error_;
    long status_ = 0;
    std::atomic<std::uint64_t> received_{0};

    // The worker's.
    int fd_ = -1;
    bool opened_ = false;
    Sha256 sha_;
    std::uint64_t written_ = 0;
    Bytes memory_;
    std::string reason_;

    std::atomic<State> state_{State::Receiving};
    std::atomic<bool> storeFailed_{false};
};

void StoreWorkers::Submit(std::shared_ptr<StoreJob> job) {
    {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void StoreWorkers::Loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return !ready_.empty() || stopping_; });
        if (stopping_) return;
        std::shared_ptr<StoreJob> job = std::move(ready_.front());
        ready_.pop_front();
        lock.unlock();
        job->Run();
        job.reset();
        lock.lock();
    }
}

// ---- registry ----

namespace {

struct Registry {
    std::unordered_map<std::string, BundleFetch*> byPath;
    std::set<std::filesystem::path> liveTemps;
    std::uint64_t sequence = 0;
};

// Never destroyed: fetches held by other statics end at process exit and unregister then.
Registry& Reg() {
    static Registry& r = *new Registry;
    return r;
}

}  // namespace

Ref<BundleFetch> BundleFetch::Join(const Ref<PlayModeImpl>& mode, const BundleInfo& bundle, const Options& options) {
    const std::string key = mode->Cache().BundlePath(bundle).string();
    auto& r = Reg();
    if (auto it = r.byPath.find(key); it != r.byPath.end() && !it->second->IsDone())
        return Ref<BundleFetch>(it->second);
    Ref<BundleFetch> fetch = AdoptRef(new BundleFetch(mode, bundle, options, false));
    fetch->key_ = key;
    r.byPath[key] = fetch.Get();
    fetch->StartAttempt();
    return fetch;
}

Ref<BundleFetch> BundleFetch::ToMemory(const Ref<PlayModeImpl>& mode, const BundleInfo& bundle,
                                       const Options& options) {
    Ref<BundleFetch> fetch = AdoptRef(new BundleFetch(mode, bundle, options, true));
    fetch->StartAttempt();
    return fetch;
}

BundleFetch::BundleFetch(Ref<PlayModeImpl> mode, BundleInfo bundle, Options options, bool toMemory)
    : mode_(std::move(mode)), bundle_(std::move(bundle)), options_(std::move(options)), toMemory_(toMemory) {
    options_.retries = std::max(0, options_.retries);
}

BundleFetch::~BundleFetch() {
    Abort();
    auto& r = Reg();
    if (auto it = r.byPath.find(key_); !key_.empty() && it != r.byPath.end() && it->second == this) r.byPath.erase(it);
}

bool BundleFetch::IsLiveTempFile(const std::filesystem::path& path) { return Reg().liveTemps.contains(path); }

std::size_t BundleFetch::InFlightCount() { return Reg().byPath.size(); }

std::int64_t BundleFetch::ReceivedBytes() const {
    if (Succeeded()) return static_cast<std::int64_t>(bundle_.size);
    return job_ ? job_->Received() : 0;
}

std::shared_ptr<const Bytes> BundleFetch::TakeBytes() { return std::move(memory_); }

void BundleFetch::StartAttempt() {
    EndAttempt();
    const bool fallback = attempt_ % 2 == 1;
    ++attempt_;
    std::string url;
    try {
        url = fallback ? mode_->FallbackUrl(bundle_.file) : mode_->MainUrl(bundle_.file);
        if (!toMemory_) {
            const CacheLayout& cache = mode_->Cache();
            tempPath_ = cache.TempPath(bundle_, std::to_string(::getpid()) + "-" + std::to_string(++Reg().sequence));
            Reg().liveTemps.insert(tempPath_);
            job_ = std::make_shared<StoreJob>(tempPath_, cache.BundlePath(bundle_), bundle_.size, bundle_.sha256);
        } else {
            job_ = std::make_shared<StoreJob>(std::filesystem::path(), std::filesystem::path(), bundle_.size,
                                              bundle_.sha256);
        }
    } catch (const std::exception& e) {
        // No address or no place to put it: another attempt would fare no better.
        EndAttempt();
        error_ = EscapeControl(e.what(), false);
        over_ = true;
        return;
    }
    request_ = http::Request::Get(url);
    if (options_.timeout > 0) {
        request_->SetNoBytesTimeout(options_.timeout);
        request_->SetLowSpeedLimit(LowSpeedFloorBytesPerSecond, options_.timeout);
    }
    request_->SetMaxBodyBytes(static_cast<std::int64_t>(bundle_.size));
    std::shared_ptr<StoreJob> job = job_;
    request_->SetBodySink([job](const char* data, std::size_t size) { job->Push(data, size); },
                          [job](long status) { job->Finish(status); });
    // A retry goes ahead of the files still waiting for their first attempt.
    if (options_.limiter) request_->SetLimiter(options_.limiter, attempt_ > 1);
    request_->Send();
}

void BundleFetch::EndAttempt() {
    if (request_ && !request_->IsDone()) request_->Abort();
    request_.Reset();
    if (job_ && job_->GetState() != StoreJob::State::Stored) job_->Drop();
    job_.reset();
    if (!tempPath_.empty()) Reg().liveTemps.erase(tempPath_);
    tempPath_.clear();
}

void BundleFetch::Abort() {
    if (done_) return;
    EndAttempt();
    done_ = over_ = true;
    if (error_.empty()) error_ = "aborted";
}

bool BundleFetch::Poll() {
    while (!done_ && !over_ && request_ && request_->IsDone()) {
        std::string failure = RequestFailure(*request_);
        if (failure.empty()) {
            // The worker may still be storing the last bytes: look again later rather than wait.
            job_->Finish(request_->ResponseCode());
            const StoreJob::State state = job_->GetState();
            if (state == StoreJob::State::Receiving) return false;
            if (state == StoreJob::State::Stored) {
                if (toMemory_) memory_ = std::make_shared<const Bytes>(job_->TakeMemory());
                request_.Reset();
                job_.reset();
                Reg().liveTemps.erase(tempPath_);
                tempPath_.clear();
                over_ = true;
                break;
            }
            failure = job_->FailReason();
        }
        const bool final = job_->StoreFailed() || attempt_ > options_.retries;
        if (!final) {
            StartAttempt();
            continue;
        }
        EndAttempt();
        error_ = EscapeControl(failure, false);
        over_ = true;
    }
    // Given-up attempts removed their files as they ended, so a fetch over leaves nothing behind.
    if (over_) done_ = true;
    if (done_ && !key_.empty()) {
        auto& r = Reg();
        if (auto it = r.byPath.find(key_); it != r.byPath.end() && it->second == this) r.byPath.erase(it);
    }
    return done_;
}

}  // namespace vorn::assets::detail
