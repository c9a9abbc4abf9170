#include "platform/assets/ResourceDownloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/assets/Hashing.h"
#include "platform/assets/PlayModeImpl.h"
#include "platform/assets/TextFetch.h"
#include "platform/rt/Exception.h"

namespace vorn::assets {

namespace detail {

struct FileDownload::Sink {
    int fd = -1;
    std::filesystem::path tempPath;
    Sha256 sha;
    Bytes memory;
    std::uint64_t expected = 0;
    std::uint64_t received = 0;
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
        auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data), size);
        sink->sha.Update(bytes);
        if (sink->fd >= 0) {
            std::size_t done = 0;
            while (done < size) {
                const ssize_t n = ::write(sink->fd, data + done, size - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) throw IOException(std::string("cannot write download: ") + std::strerror(errno));
                done += static_cast<std::size_t>(n);
            }
        } else {
            sink->memory.insert(sink->memory.end(), bytes.begin(), bytes.end());
        }
        sink->received += size;
        received_ = static_cast<std::int64_t>(sink->received);
    });
    request_->Send();
}

std::string FileDownload::CheckAndStore() {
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
