#pragma once
// The resource downloader: fetches the bundles the package's manifest needs and the cache lacks, at most
// N at once, each failed file retried, a file failing when no byte arrives for the time-out. Each file is
// streamed to Temp/, its size and SHA-256 checked on the way, and only then renamed into the cache, so
// wrong bytes never reach it. Callbacks run on the main thread, inside the asset system's slice.
//
//   auto downloader = package->CreateResourceDownloader(10, 3, 60);
//   downloader->OnDownloadErrorCallback = [](const std::string& file, const std::string& error) {...};
//   downloader->BeginDownload();
//   co_await downloader;   // Status() Succeed when every file arrived

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Manifest.h"
#include "platform/assets/Operations.h"
#include "platform/http/Request.h"

namespace vorn::assets {

namespace detail {
class FileDownload;
}

class ResourceDownloader : public AssetOperation {
public:
    ResourceDownloader(Ref<PlayModeImpl> mode, std::vector<BundleInfo> files, int downloadingMaxNumber,
                       int failedTryAgain, int timeout);
    ~ResourceDownloader() override;

    int TotalDownloadCount() const { return static_cast<int>(files_.size()); }
    std::int64_t TotalDownloadBytes() const { return totalBytes_; }
    // Files finished successfully, and their bytes plus those of files still arriving.
    int CurrentDownloadCount() const { return doneCount_; }
    std::int64_t CurrentDownloadBytes() const;

    // (file name, error text): once for each file that failed all its attempts.
    std::function<void(const std::string& fileName, const std::string& error)> OnDownloadErrorCallback;
    // (total count, current count, total bytes, current bytes), whenever the numbers change.
    std::function<void(int, int, std::int64_t, std::int64_t)> OnDownloadProgressCallback;
    // (all files succeeded), once at the end.
    std::function<void(bool)> OnDownloadOverCallback;

    // Starts the downloads (once; later calls do nothing).
    void BeginDownload();
    // Stops every transfer; the downloader fails with "canceled".
    void CancelDownload();

protected:
    void OnUpdate() override;
    void OnAbort() override;

private:
    void Finish();
    void ReportProgress();

    Ref<PlayModeImpl> mode_;
    std::vector<BundleInfo> files_;
    int maxConcurrent_, retries_, timeout_;
    std::int64_t totalBytes_ = 0, doneBytes_ = 0;
    std::size_t next_ = 0;
    int doneCount_ = 0, failedCount_ = 0;
    std::string firstError_;
    std::vector<std::unique_ptr<detail::FileDownload>> active_;
    std::int64_t lastReportedBytes_ = -1;
    int lastReportedCount_ = -1;
    bool begun_ = false;
};

namespace detail {

// One bundle file from the delivery server, main and fallback address taking turns over the attempts.
// To the cache (Temp/<sha256>.part renamed to Bundles/<sha256>.bundle) or, for web play, into memory.
class FileDownload {
public:
    enum class Target { Cache, Memory };
    FileDownload(Ref<PlayModeImpl> mode, BundleInfo bundle, Target target, int retries, int timeout);
    ~FileDownload();
    FileDownload(const FileDownload&) = delete;
    FileDownload& operator=(const FileDownload&) = delete;

    // True once finished.
    bool Poll();
    bool Succeeded() const { return done_ && error_.empty(); }
    [[nodiscard]] const std::string& Error() const { return error_; }
    const BundleInfo& Bundle() const { return bundle_; }
    std::int64_t ReceivedBytes() const { return received_; }
    // The checked stored bytes (memory target).
    std::shared_ptr<const Bytes> TakeBytes() { return std::move(memory_); }
    void Abort();

private:
    void StartAttempt();
    [[nodiscard]] std::string CheckAndStore();
    void CloseTemp(bool remove);

    Ref<PlayModeImpl> mode_;
    BundleInfo bundle_;
    Target target_;
    int retries_, timeout_;
    int attempt_ = 0;
    Ref<http::Request> request_;
    struct Sink;
    std::unique_ptr<Sink> sink_;
    std::int64_t received_ = 0;
    std::shared_ptr<const Bytes> memory_;
    std::string error_;
    bool done_ = false;
};

}  // namespace detail

}  // namespace vorn::assets
