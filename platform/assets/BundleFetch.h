#pragma once
// Internal: fetching one bundle file from the delivery server.
//
// A fetch makes attempts (main and fallback address taking turns). Each attempt has a StoreJob: the HTTP
// body sink hands it the bytes on the network thread, one worker of a small shared pool hashes and
// writes them in arrival order to the attempt's own temp file (Temp/<sha256>.<pid>-<n>.part), and when
// the answer is complete the worker checks size and SHA-256 and only then renames that very file into
// Bundles/. A failed, aborted or wrong attempt deletes its own temp file and nothing else, before the
// attempt counts as ended: a fetch that is over or aborted has left nothing in Temp/.
//
// Fetches into the cache are registered by the cache path of their bundle: the downloader and an
// on-demand load asking for the same bundle share one fetch (BundleFetch::Join), which goes on while
// anyone holds it and is aborted when the last holder lets go.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Manifest.h"
#include "platform/http/Request.h"
#include "platform/rt/Ref.h"

namespace vorn::assets {

class PlayModeImpl;

// A transfer that averages less than this over the time-out window fails like a stall.
inline constexpr long LowSpeedFloorBytesPerSecond = 1024;

namespace detail {

class StoreJob;

class BundleFetch : public RefCounted {
public:
    struct Options {
        int retries = 3;   // further attempts after the first
        int timeout = 60;  // seconds without bytes, and the window of the low-speed floor
        std::shared_ptr<http::Limiter> limiter;
    };

    // The fetch of `bundle` into the cache of `mode` that is in flight, or a new one.
    static Ref<BundleFetch> Join(const Ref<PlayModeImpl>& mode, const BundleInfo& bundle, const Options& options);
    // A fetch into memory (web play), never shared.
    static Ref<BundleFetch> ToMemory(const Ref<PlayModeImpl>& mode, const BundleInfo& bundle, const Options& options);
    ~BundleFetch() override;

    // Advances the fetch; true once it is over. Any holder may call it, any number of times a frame.
    bool Poll();
    bool IsDone() const { return done_; }
    bool Succeeded() const { return done_ && error_.empty(); }
    // Why the last attempt failed (its text escaped).
    [[nodiscard]] const std::string& Error() const { return error_; }
    const BundleInfo& Bundle() const { return bundle_; }
    // Body bytes of the current attempt received so far (the whole size once succeeded).
    std::int64_t ReceivedBytes() const;
    // The checked stored bytes (memory target), once.
    std::shared_ptr<const Bytes> TakeBytes();

    // Temp files of attempts still running in this process (the clean-up of Temp/ keeps them).
    static bool IsLiveTempFile(const std::filesystem::path& path);
    // Fetches in flight into caches (diagnostics, tests).
    static std::size_t InFlightCount();

private:
    BundleFetch(Ref<PlayModeImpl> mode, BundleInfo bundle, Options options, bool toMemory);
    void StartAttempt();
    void EndAttempt();
    void Abort();

    Ref<PlayModeImpl> mode_;
    BundleInfo bundle_;
    Options options_;
    bool toMemory_;
    std::string key_;  // registry key (cache path), empty for memory fetches
    int attempt_ = 0;
    Ref<http::Request> request_;
    std::shared_ptr<StoreJob> job_;
    std::filesystem::path tempPath_;
    std::shared_ptr<const Bytes> memory_;
    std::string error_;
    bool over_ = false;  // no further attempt; done_ once settled
    bool done_ = false;
};

}  // namespace detail
}  // namespace vorn::assets
