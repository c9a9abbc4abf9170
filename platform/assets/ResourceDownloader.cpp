/*
 * Runs a batch of bundle fetches as one operation that the asset system updates. BeginDownload
 * only queues the object; the first OnUpdate calls Start, which counts files already in the cache
 * and joins a fetch for each of the others. Later updates poll those fetches, move finished ones
 * into the counters, report progress and call Finish once none is left. A callback may cancel in
 * the middle of an update, so IsDone is asked again before the next step.
 */
#include "platform/assets/ResourceDownloader.h"

#include <filesystem>
#include <system_error>

#include "platform/assets/PlayModeImpl.h"
#include "platform/rt/Console.h"

namespace vorn::assets {

ResourceDownloader::ResourceDownloader(Ref<PlayModeImpl> mode, std::vector<BundleInfo> files, int downloadingMaxNumber,
                                       int failedTryAgain, int timeout)
    : mode_(std::move(mode)),
      files_(std::move(files)),
      maxConcurrent_(downloadingMaxNumber < 1 ? 1 : downloadingMaxNumber),
      retries_(failedTryAgain < 0 ? 0 : failedTryAgain),
      timeout_(timeout) {
    // Includes files that are already cached; Start adds their sizes to doneBytes_, so progress
    // can still reach the total.
    for (const auto& f : files_) totalBytes_ += static_cast<std::int64_t>(f.size);
}

ResourceDownloader::~ResourceDownloader() = default;

std::int64_t ResourceDownloader::CurrentDownloadBytes() const {
    // A failed fetch leaves active_ without adding to doneBytes_, so the sum can fall: 100
    // finished bytes plus 40 arriving give 140, then 100 after the failure.
    std::int64_t bytes = doneBytes_;
    for (const auto& fetch : active_) bytes += fetch->ReceivedBytes();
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
    // A fetch that an on-demand load also holds goes on for it.
    active_.clear();
}

void ResourceDownloader::Start() {
    started_ = true;
    limiter_ = http::Limiter::Create(maxConcurrent_);
    detail::BundleFetch::Options options{retries_, timeout_, limiter_};
    for (const BundleInfo& bundle : files_) {
        // Fetched meanwhile (by another downloader or an on-demand load): nothing to do.
        std::error_code ec;
        // A missing file sets ec and is fetched. The call stands left of &&, so ec is set before
        // it is read.
        if (std::filesystem::file_size(mode_->Cache().BundlePath(bundle), ec) == bundle.size && !ec) {
            ++doneCount_;
            doneBytes_ += static_cast<std::int64_t>(bundle.size);
            continue;
        }
        active_.push_back(detail::BundleFetch::Join(mode_, bundle, options));
    }
}

void ResourceDownloader::ReportProgress() {
    const std::int64_t bytes = CurrentDownloadBytes();
    if (totalBytes_ > 0) SetOperationProgress(static_cast<float>(static_cast<double>(bytes) / totalBytes_));
    // Both last values start at -1, so the first report goes out even at zero. The count is
    // compared too, since a file can finish without changing the byte sum.
    if (bytes == lastReportedBytes_ && doneCount_ == lastReportedCount_) return;
    lastReportedBytes_ = bytes;
    lastReportedCount_ = doneCount_;
    if (OnDownloadProgressCallback) OnDownloadProgressCallback(TotalDownloadCount(), doneCount_, totalBytes_, bytes);
}

void ResourceDownloader::OnUpdate() {
    if (!started_) Start();
    // Finished files leave the list in manifest order; a callback may cancel the download meanwhile.
    for (std::size_t i = 0; i < active_.size() && !IsDone();) {
        // Keeps the fetch, and the file name referenced below, alive after the erase and through a
        // callback that cancels.
        Ref<detail::BundleFetch> fetch = active_[i];
        if (!fetch->Poll()) {
            ++i;
            continue;
        }
        // i stays put, as the next fetch slides into this slot.
        active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
        if (fetch->Succeeded()) {
            ++doneCount_;
            doneBytes_ += static_cast<std::int64_t>(fetch->Bundle().size);
        } else {
            ++failedCount_;
            const std::string& file = fetch->Bundle().file;
            const std::string error = fetch->Error();
            if (firstError_.empty()) firstError_ = file + ": " + error;
            engine::Console::Warning("download of " + file + " failed: " + error);
            if (OnDownloadErrorCallback) OnDownloadErrorCallback(file, error);
        }
    }
    // A callback may have canceled the download: report nothing more.
    if (IsDone()) return;
    ReportProgress();
    if (IsDone()) return;
    // An empty or fully cached batch gets here on its first update.
    if (active_.empty()) Finish();
}

void ResourceDownloader::Finish() {
    const bool ok = failedCount_ == 0;
    // The callback first: whoever awaits the downloader resumes after it has run.
    Ref<ResourceDownloader> self(this);
    if (OnDownloadOverCallback) OnDownloadOverCallback(ok);
    if (ok)
        Succeed();
    else
        Fail(std::to_string(failedCount_) + " file(s) failed to download; first: " + firstError_);
}

}  // namespace vorn::assets
