#include "platform/assets/ResourceDownloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/assets/Hashing.h"
#include "platform/assets/PlayModeImpl.h"
#include "platform/assets/TextFetch.h"
#include "platform/rt/Exception.h"

namespace vorn::assets {

namespace detail {

// The body goes through a writer thread that hashes and stores it, so SHA-256 and the file write overlap
// the next reads instead of taking main-thread time between them. Chunks are handled in arrival order.
struct FileDownload::Sink {
    // Above this much queued the main thread waits, as it did on its own writes before.
    static constexpr std::size_t MaxQueued = 4 * 1024 * 1024;

    int fd = -1;
    std::filesystem::path tempPath;
    std::uint64_t expected = 0;
    std::uint64_t received = 0;  // main thread
    // The writer's until it is joined.
    Sha256 sha;
    Bytes memory;

    std::mutex mutex;
    std::condition_variable wake, room;
    std::deque<std::vector<char>> queue;
    std::vector<std::vector<char>> spare;  // emptied chunks, reused
    std::size_t queuedBytes = 0;
    bool closing = false;   // no more chunks: store what is queued, then end
    bool dropping = false;  // abandoned: skip what is queued
    std::atomic<bool> finished{false};
    std::string writeError;
    std::thread writer;

    ~Sink() { Join(true); }

    void Start() {
        writer = std::thread([this] { Loop(); });
    }

    // Main thread. Throws the writer's error so the transfer stops early.
    void Push(const char* data, std::size_t size) {
        std::vector<char> chunk;
        {
            std::unique_lock lock(mutex);
            room.wait(lock, [&] { return queuedBytes < MaxQueued || finished; });
            if (!writeError.empty()) throw IOException(writeError);
            if (!spare.empty()) {
                chunk = std::move(spare.back());
                spare.pop_back();
            }
        }
        chunk.assign(data, data + size);
        {
            std::lock_guard lock(mutex);
            queuedBytes += size;
            queue.push_back(std::move(chunk));
        }
        wake.notify_one();
    }

    // No more chunks; `finished` turns true once the queue is stored.
    void Close() {
        {
            std::lock_guard lock(mutex);
            closing = true;
        }
        wake.notify_one();
    }

    void Join(bool drop) {
        if (!writer.joinable()) return;
        {
            std::lock_guard lock(mutex);
            (drop ? dropping : closing) = true;
        }
        wake.notify_one();
        writer.join();
    }

    void Loop() {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [&] { return !queue.empty() || closing || dropping; });
            if (dropping || queue.empty()) break;
            std::vector<char> chunk = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            std::string error = Store(chunk);
            lock.lock();
            queuedBytes -= chunk.size();
            if (spare.size() < 2) spare.push_back(std::move(chunk));
            room.notify_one();
            if (!error.empty()) {
                writeError = std::move(error);
                break;
            }
        }
        finished = true;
        room.notify_all();
    }

    std::string Store(const std::vector<char>& chunk) {
        sha.Update(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()));
        if (fd < 0) {
            memory.insert(memory.end(), chunk.begin(), chunk.end());
            return {};
        }
        std::size_t done = 0;
        while (done < chunk.size()) {
            const ssize_t n = ::write(fd, chunk.data() + done, chunk.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::string("cannot write download: ") + std::strerror(errno);
            done += static_cast<std::size_t>(n);
        }
        return {};
    }
};

FileDownload::FileDownload(Ref<PlayModeImpl> mode, BundleInfo bundle, Target target, int retries, int timeout)
    : mode_(std::move(mode)),
      bundle_(std::move(bundle)),
      target_(target),
      retries_(retries < 0 ? 0 : retries),
      timeout_(timeout) {
    StartAttempt();
}

FileDownload::~FileDownload() { Abort(); }

void FileDownload::CloseTemp(bool remove) {
    if (!sink_) return;
    sink_->Join(true);
    if (sink_->fd >= 0) ::close(sink_->fd);
    sink_->fd = -1;
    if (remove && !sink_->tempPath.empty()) {
        std::error_code ec;
        std::filesystem::remove(sink_->tempPath, ec);
    }
}

void FileDownload::StartAttempt() {
    received_ = 0;
    sink_ = std::make_unique<Sink>();
    sink_->expected = bundle_.size;
    std::string url;
    try {
        url = attempt_ % 2 == 0 ? mode_->MainUrl(bundle_.file) : mode_->FallbackUrl(bundle_.file);
        if (target_ == Target::Cache) {
            const CacheLayout& cache = mode_->Cache();
            cache.CreateDirectories();
            sink_->tempPath = cache.TempPath(bundle_);
            sink_->fd = ::open(sink_->tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (sink_->fd < 0)
                throw IOException("cannot create " + sink_->tempPath.string() + ": " + std::strerror(errno));
        }
        sink_->Start();
    } catch (const std::exception& e) {
        // Counts as a failed attempt like any transfer error.
        CloseTemp(true);
        error_ = e.what();
        ++attempt_;
        if (attempt_ > retries_) {
            done_ = true;
        } else {
            error_.clear();
            StartAttempt();
        }
        return;
    }
    ++attempt_;
    request_ = http::Request::Get(url);
    if (timeout_ > 0) request_->SetNoBytesTimeout(timeout_);
    Sink* sink = sink_.get();
    request_->SetBodySink([this, sink](const char* data, std::size_t size) {
        if (sink->received + size > sink->expected)
            throw FormatException("more bytes than the manifest's " + std::to_string(sink->expected));
        sink->Push(data, size);
        sink->received += size;
        received_ = static_cast<std::int64_t>(sink->received);
    });
    request_->Send();
}

std::string FileDownload::CheckAndStore() {
    sink_->Join(false);
    if (!sink_->writeError.empty()) return sink_->writeError;
    if (sink_->received != bundle_.size)
        return "received " + std::to_string(sink_->received) + " bytes, expected " + std::to_string(bundle_.size);
    if (sink_->sha.FinalHex() != bundle_.sha256) return "SHA-256 does not match the manifest";
    if (target_ == Target::Memory) {
        memory_ = std::make_shared<const Bytes>(std::move(sink_->memory));
        return {};
    }
    // No fsync: every load checks size and SHA-256 again, so a file torn by a
    // power loss is refused and fetched anew, and the flush would halve throughput.
    if (::close(sink_->fd) != 0) {
        sink_->fd = -1;
        return std::string("cannot write download: ") + std::strerror(errno);
    }
    sink_->fd = -1;
    std::error_code ec;
    std::filesystem::rename(sink_->tempPath, mode_->Cache().BundlePath(bundle_), ec);
    if (ec) return "cannot move download into the cache: " + ec.message();
    return {};
}

bool FileDownload::Poll() {
    while (!done_ && request_ && request_->IsDone()) {
        std::string failure = RequestFailure(*request_);
        if (failure.empty()) {
            // The writer may still be storing the last chunks: look again next frame rather than wait.
            sink_->Close();
            if (!sink_->finished) return false;
        }
        request_.Reset();
        if (failure.empty()) failure = CheckAndStore();
        if (failure.empty()) {
            CloseTemp(false);
            done_ = true;
            break;
        }
        CloseTemp(true);
        if (attempt_ > retries_) {
            error_ = failure;
            done_ = true;
            break;
        }
        StartAttempt();
    }
    return done_;
}

void FileDownload::Abort() {
    if (request_ && !request_->IsDone()) request_->Abort();
    request_.Reset();
    if (!Succeeded()) CloseTemp(true);
}

}  // namespace detail

ResourceDownloader::ResourceDownloader(Ref<PlayModeImpl> mode, std::vector<BundleInfo> files, int downloadingMaxNumber,
                                       int failedTryAgain, int timeout)
    : mode_(std::move(mode)),
      files_(std::move(files)),
      maxConcurrent_(downloadingMaxNumber < 1 ? 1 : downloadingMaxNumber),
      retries_(failedTryAgain < 0 ? 0 : failedTryAgain),
      timeout_(timeout) {
    for (const auto& f : files_) totalBytes_ += static_cast<std::int64_t>(f.size);
}

ResourceDownloader::~ResourceDownloader() = default;

std::int64_t ResourceDownloader::CurrentDownloadBytes() const {
    std::int64_t bytes = doneBytes_;
    for (const auto& d : active_) bytes += d->ReceivedBytes();
    return bytes;
}

void ResourceDownloader::BeginDownload() {
    if (begun_ || IsDone()) return;
    begun_ = true;
    OperationSystem::Start(Ref<AssetOperation>(this));
}

void ResourceDownloader::CancelDownload() {
    if (IsDone()) return;
    OnAbort();
    Fail("canceled");
}

void ResourceDownloader::OnAbort() {
    for (auto& d : active_) d->Abort();
    active_.clear();
}

void ResourceDownloader::ReportProgress() {
    const std::int64_t bytes = CurrentDownloadBytes();
    if (totalBytes_ > 0) SetOperationProgress(static_cast<float>(static_cast<double>(bytes) / totalBytes_));
    if (bytes == lastReportedBytes_ && doneCount_ == lastReportedCount_) return;
    lastReportedBytes_ = bytes;
    lastReportedCount_ = doneCount_;
    if (OnDownloadProgressCallback) OnDownloadProgressCallback(TotalDownloadCount(), doneCount_, totalBytes_, bytes);
}

void ResourceDownloader::OnUpdate() {
    for (std::size_t i = 0; i < active_.size();) {
        auto& d = active_[i];
        if (!d->Poll()) {
            ++i;
            continue;
        }
        std::unique_ptr<detail::FileDownload> finished = std::move(d);
        active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
        if (finished->Succeeded()) {
            ++doneCount_;
            doneBytes_ += static_cast<std::int64_t>(finished->Bundle().size);
        } else {
            ++failedCount_;
            const std::string error = finished->Error();
            if (firstError_.empty()) firstError_ = finished->Bundle().file + ": " + error;
            if (OnDownloadErrorCallback) OnDownloadErrorCallback(finished->Bundle().file, error);
        }
    }
    // A callback may have canceled the download: start nothing more and report nothing more.
    if (IsDone()) return;
    while (static_cast<int>(active_.size()) < maxConcurrent_ && next_ < files_.size()) {
        const BundleInfo& bundle = files_[next_++];
        // Fetched meanwhile (by another downloader or an on-demand load): nothing to do.
        std::error_code ec;
        const auto cached = mode_->Cache().BundlePath(bundle);
        if (std::filesystem::file_size(cached, ec) == bundle.size && !ec) {
            ++doneCount_;
            doneBytes_ += static_cast<std::int64_t>(bundle.size);
            continue;
        }
        active_.push_back(std::make_unique<detail::FileDownload>(mode_, bundle, detail::FileDownload::Target::Cache,
                                                                 retries_, timeout_));
    }
    ReportProgress();
    if (IsDone()) return;
    if (active_.empty() && next_ >= files_.size()) Finish();
}

void ResourceDownloader::Finish() {
    const bool ok = failedCount_ == 0;
    if (ok)
        Succeed();
    else
        Fail(std::to_string(failedCount_) + " file(s) failed to download; first: " + firstError_);
    if (OnDownloadOverCallback) OnDownloadOverCallback(ok);
}

}  // namespace vorn::assets
