#pragma once
// The resource downloader: fetches the bundles the package's manifest needs and the cache lacks, at most
// N at once, each failed file retried, a file failing when no byte arrives for the time-out or the
// transfer stays below a low-speed floor for that long. Every file is handed to the network thread at
// the start, behind a limiter of N slots, so the next file starts the moment a slot frees. Each attempt
// streams to its own file in Temp/, is checked (size, SHA-256) off the main thread and only then renamed
// into the cache, so wrong bytes never reach it. A file another downloader or an on-demand load is
// already fetching is joined, not fetched twice. Callbacks run on the main thread, inside the asset
// system's slice; the over callback runs before the downloader completes.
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

#include "platform/assets/BundleFetch.h"
#include "platform/assets/Manifest.h"
#include "platform/assets/Operations.h"

namespace vorn::assets {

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

    // (file name, error text): once for each file that failed all its attempts. The error text is also
    // written to the console as a warning.
    std::function<void(const std::string& fileName, const std::string& error)> OnDownloadErrorCallback;
    // (total count, current count, total bytes, current bytes), whenever the numbers change.
    std::function<void(int, int, std::int64_t, std::int64_t)> OnDownloadProgressCallback;
    // (all files succeeded), once at the end, before the downloader completes.
    std::function<void(bool)> OnDownloadOverCallback;

    // Starts the downloads (once; later calls do nothing).
    void BeginDownload();
    // Stops every transfer; the downloader fails with "canceled".
    void CancelDownload();

protected:
    void OnUpdate() override;
    void OnAbort() override;

private:
    void Start();
    void Finish();
    void ReportProgress();

    Ref<PlayModeImpl> mode_;
    std::vector<BundleInfo> files_;
    int maxConcurrent_, retries_, timeout_;
    std::shared_ptr<http::Limiter> limiter_;
    std::int64_t totalBytes_ = 0, doneBytes_ = 0;
    int doneCount_ = 0, failedCount_ = 0;
    std::string firstError_;
    std::vector<Ref<detail::BundleFetch>> active_;  // in manifest order
    std::int64_t lastReportedBytes_ = -1;
    int lastReportedCount_ = -1;
    bool begun_ = false, started_ = false;
};

}  // namespace vorn::assets
