/*
 * Drives the asset operations in time-limited slices and implements those for initialisation,
 * version request, manifest update and cache clean-up. Start queues an operation, Update calls its
 * OnUpdate once per slice until it is done, and UpdateNow turns exceptions into failures. Each
 * OnUpdate therefore does a bounded step and keeps its progress in members. The two network
 * operations poll a TextFetch, which tries its addresses one after another. All operations share
 * the single Runner, whose slice clock IsBusy reads.
 */
#include "platform/assets/Operations.h"

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <typeinfo>

#include "platform/assets/PlayModeImpl.h"
#include "platform/assets/SafeName.h"
#include "platform/assets/TextFetch.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"

namespace vorn::assets {

// ---- base and runner ----

void AssetOperation::Succeed() {
    // The first outcome stands; later calls to Succeed or Fail change nothing. Status and error
    // are set before Complete, so whatever completion sets off already sees them.
    if (IsDone()) return;
    status_ = EOperationStatus::Succeed;
    error_.clear();
    Complete();
}

void AssetOperation::Fail(std::string error) {
    if (IsDone()) return;
    status_ = EOperationStatus::Failed;
    // A failed operation always carries some text, so an empty Error() can be read as "not
    // failed".
    error_ = error.empty() ? std::string("failed") : std::move(error);
    Complete();
}

namespace {

// Operations wait in starting until the next slice, so a Start made from inside OnUpdate never
// grows running while Update walks it.
struct Runner {
    std::vector<Ref<AssetOperation>> running;
    std::vector<Ref<AssetOperation>> starting;
    int timeSliceMs = 30;
    std::chrono::steady_clock::time_point sliceStart{};
    bool inSlice = false;
};

Runner& R() {
    static Runner r;
    return r;
}

// Names the dynamic type for log messages. The demangled buffer is allocated with malloc, so it is
// copied into the string and released with free; on failure the raw type name is used.
std::string OperationName(const AssetOperation& op) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(op).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(op).name();
    std::free(name);
    return text;
}

}  // namespace

// Null and finished operations are ignored. The status changes at once, though the first OnUpdate
// comes only with a later slice.
void OperationSystem::Start(Ref<AssetOperation> op) {
    if (!op || op->IsDone()) return;
    op->status_ = EOperationStatus::Processing;
    R().starting.push_back(std::move(op));
}

void OperationSystem::UpdateNow(AssetOperation& op) {
    if (op.IsDone()) return;
    // Holds a reference of its own, so the operation outlives OnUpdate even if that drops the last
    // outside one.
    Ref<AssetOperation> hold(&op);
    try {
        op.OnUpdate();
    } catch (const Exception& e) {
        op.Fail(e.Message());
    } catch (const std::exception& e) {
        op.Fail(e.what());
    }
}

void OperationSystem::Update() {
    auto& r = R();
    r.sliceStart = std::chrono::steady_clock::now();
    r.inSlice = true;
    // Operations started during this slice wait for the next one.
    r.running.insert(r.running.end(), std::make_move_iterator(r.starting.begin()),
                     std::make_move_iterator(r.starting.end()));
    r.starting.clear();
    // Each slice begins at the front, so operations started earlier get time first and those past
    // the break wait for a later slice. The size is read again every round because an OnUpdate may
    // reach AbortAll, which empties the list.
    for (std::size_t i = 0; i < r.running.size(); ++i) {
        if (IsBusy()) break;
        Ref<AssetOperation> op = r.running[i];
        UpdateNow(*op);
    }
    // Finished operations are removed after the walk, so positions do not shift during it. This
    // also catches operations completed by something other than their own update.
    std::erase_if(r.running, [](const Ref<AssetOperation>& op) { return op->IsDone(); });
    r.inSlice = false;
}

void OperationSystem::AbortAll() {
    auto& r = R();
    // The lists are emptied before any callback runs. An operation started from OnAbort or on
    // completion lands in the fresh starting list and is not aborted by this call.
    std::vector<Ref<AssetOperation>> all = std::move(r.running);
    all.insert(all.end(), r.starting.begin(), r.starting.end());
    r.running.clear();
    r.starting.clear();
    for (auto& op : all) {
        // Aborting an earlier operation may already have completed this one.
        if (op->IsDone()) continue;
        try {
            op->OnAbort();
        } catch (const std::exception& e) {
            engine::Console::Warning("aborting " + OperationName(*op) + " failed: " + e.what());
        }
        // Runs even when OnAbort threw a standard exception, so the operation still ends.
        op->Fail("aborted");
    }
}

// With a budget of 0, IsBusy would be true from the start of each slice and no operation would
// ever get a turn, hence the minimum of 1 ms.
void OperationSystem::SetTimeSlice(int milliseconds) { R().timeSliceMs = std::max(1, milliseconds); }
int OperationSystem::TimeSlice() { return R().timeSliceMs; }

// Outside a slice this is false, so an operation stepped through UpdateNow there runs its loops to
// the end. The steady clock keeps the budget independent of changes to the system time.
bool OperationSystem::IsBusy() {
    auto& r = R();
    if (!r.inSlice) return false;
    return std::chrono::steady_clock::now() - r.sliceStart >= std::chrono::milliseconds(r.timeSliceMs);
}

std::size_t OperationSystem::RunningCount() { return R().running.size() + R().starting.size(); }

// ---- text fetch ----

namespace detail {

// An empty result means success. Network errors come first, as there is then no useful response
// code; after that only 200 counts, so even a 204 is a failure.
std::string RequestFailure(http::Request& request) {
    if (request.IsNetworkError()) return request.Url() + ": " + (request.IsTimedOut() ? "timed out" : request.Error());
    if (request.ResponseCode() != 200) return request.Url() + ": HTTP " + std::to_string(request.ResponseCode());
    return {};
}

TextFetch::TextFetch(std::vector<std::string> urls, int timeoutSeconds, std::size_t maxBytes)
    : timeout_(timeoutSeconds), maxBytes_(maxBytes) {
    // Repeated addresses are dropped with the order kept, so a fallback equal to the main address
    // is not asked twice.
    for (auto& url : urls)
        if (std::find(urls_.begin(), urls_.end(), url) == urls_.end()) urls_.push_back(std::move(url));
    StartNext();
}

TextFetch::~TextFetch() { Abort(); }

// Moves on to the next address, or finishes with all failures joined, as in "first: HTTP 404;
// second: timed out". An empty address list finishes at once with an error.
void TextFetch::StartNext() {
    if (next_ >= urls_.size()) {
        done_ = true;
        error_ = failures_.empty() ? std::string("no address to fetch from") : failures_.front();
        for (std::size_t i = 1; i < failures_.size(); ++i) error_ += "; " + failures_[i];
        return;
    }
    // Part of a body from a failed address must not end up in front of the next answer.
    text_.clear();
    request_ = http::Request::Get(urls_[next_++]);
    if (timeout_ > 0) request_->SetTimeout(timeout_);
    // The sink captures this, which is why the destructor aborts a running request. Size is
    // checked before appending: with a limit of 4096 and 4000 bytes held, a chunk of 100 throws
    // and text_ stays within the limit.
    request_->SetBodySink([this](const char* data, std::size_t size) {
        if (text_.size() + size > maxBytes_)
            throw FormatException("answer larger than " + std::to_string(maxBytes_) + " bytes");
        text_.append(data, size);
    });
    request_->Send();
}

// Returns true once the fetch is over, whether it worked or not; callers then ask Succeeded. The
// loop lets a next request that is already done be handled in the same call.
bool TextFetch::Poll() {
    while (!done_ && request_ && request_->IsDone()) {
        std::string failure = RequestFailure(*request_);
        request_.Reset();
        if (failure.empty()) {
            done_ = true;
            return true;
        }
        failures_.push_back(std::move(failure));
        StartNext();
    }
    return done_;
}

// Can be called repeatedly, since the request is dropped after the first time; the destructor
// relies on that after an explicit abort.
void TextFetch::Abort() {
    if (request_ && !request_->IsDone()) request_->Abort();
    request_.Reset();
}

}  // namespace detail

// ---- initialisation ----

InitializationOperation::InitializationOperation(Ref<PlayModeImpl> mode) : mode_(std::move(mode)) {}
InitializationOperation::InitializationOperation(std::string refusal) : refusal_(std::move(refusal)) {}
InitializationOperation::~InitializationOperation() = default;

// Without a mode the operation was built from a refusal. Otherwise Initialize is called once per
// slice until it returns true; an exception from it fails the operation through UpdateNow.
void InitializationOperation::OnUpdate() {
    if (!mode_) {
        Fail(refusal_);
        return;
    }
    if (!mode_->Initialize()) return;
    Succeed();
}

// ---- version request ----

RequestPackageVersionOperation::RequestPackageVersionOperation(Ref<PlayModeImpl> mode, bool appendTimeTicks,
                                                               int timeout)
    : mode_(std::move(mode)), appendTimeTicks_(appendTimeTicks), timeout_(timeout) {}
// Defined here, where TextFetch is a complete type, because unique_ptr needs that to delete it.
RequestPackageVersionOperation::~RequestPackageVersionOperation() = default;

void RequestPackageVersionOperation::OnUpdate() {
    if (!mode_->IsInitialized()) throw InvalidOperationException("the package is not initialised");
    // These two modes answer from the active version and make no request.
    if (mode_->Mode() == EPlayMode::EditorSimulate || mode_->Mode() == EPlayMode::Offline) {
        packageVersion_ = mode_->ActiveVersion();
        Succeed();
        return;
    }
    // The fetch is created on the first pass only; later slices go straight to Poll.
    if (!fetch_) {
        const std::string file = VersionFileName(mode_->PackageName());
        std::string suffix;
        // The time makes the URL differ from request to request, so a cache keyed by URL does not
        // answer with an old version. Both addresses get the same stamp and can still be
        // recognised as equal by TextFetch.
        if (appendTimeTicks_) {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            suffix = "t=" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        }
        auto withStamp = [&](std::string url) {
            // An address that already has a query, such as "v?x=1", gets "&t=..." and one without
            // gets "?t=...".
            if (!suffix.empty()) url += (url.find('?') == std::string::npos ? "?" : "&") + suffix;
            return url;
        };
        fetch_ = std::make_unique<detail::TextFetch>(
            std::vector<std::string>{withStamp(mode_->MainUrl(file)), withStamp(mode_->FallbackUrl(file))}, timeout_,
            4096);
    }
    if (!fetch_->Poll()) return;
    if (!fetch_->Succeeded()) {
        Fail("package version request failed: " + fetch_->Error());
        return;
    }
    // Caught here only to put the context in front of the message; UpdateNow would fail the
    // operation with the bare text.
    try {
        packageVersion_ = ParseVersionText(fetch_->Text());
    } catch (const std::exception& e) {
        Fail(std::string("package version request failed: ") + e.what());
        return;
    }
    Succeed();
}

void RequestPackageVersionOperation::OnAbort() {
    if (fetch_) fetch_->Abort();
}

// ---- manifest update ----

UpdatePackageManifestOperation::UpdatePackageManifestOperation(Ref<PlayModeImpl> mode, std::string packageVersion,
                                                               bool autoSaveVersion, int timeout)
    : mode_(std::move(mode)), version_(std::move(packageVersion)), autoSave_(autoSaveVersion), timeout_(timeout) {}
UpdatePackageManifestOperation::~UpdatePackageManifestOperation() = default;

// Replacing fetch_ destroys the previous fetch along with its text, so anything needed from it
// must be copied out first.
void UpdatePackageManifestOperation::StartFetch(const std::string& fileName, std::size_t maxBytes) {
    fetch_ = std::make_unique<detail::TextFetch>(
        std::vector<std::string>{mode_->MainUrl(fileName), mode_->FallbackUrl(fileName)}, timeout_, maxBytes);
}

// Fetches hash, signature and manifest in that order, one at a time, with step_ naming the file
// being waited for. The active manifest is replaced only after the last one has passed its checks.
void UpdatePackageManifestOperation::OnUpdate() {
    const std::string& package = mode_->PackageName();
    if (step_ == Step::Begin) {
        if (!mode_->IsInitialized()) throw InvalidOperationException("the package is not initialised");
        // The version becomes part of file names and addresses, so it is checked before either is
        // built.
        if (auto error = SafeNameError(version_, SafeNameKind::Segment)) {
            Fail("package manifest update failed: unsafe version \"" + version_ + "\": " + *error);
            return;
        }
        if (version_.size() > MaxVersionLength) {
            Fail("package manifest update failed: version longer than " + std::to_string(MaxVersionLength));
            return;
        }
        const EPlayMode mode = mode_->Mode();
        // There is nothing to load for the active version, and editor simulation accepts any
        // version. Host mode may still have to record the version, for instance when it became
        // active earlier without autoSave_.
        if (mode == EPlayMode::EditorSimulate || version_ == mode_->ActiveVersion()) {
            if (mode == EPlayMode::Host && autoSave_) {
                mode_->Cache().CreateDirectories();
                WriteFileIfChanged(mode_->Cache().ManifestFile(VersionFileName(package)), version_ + "\n");
            }
            Succeed();
            return;
        }
        if (mode == EPlayMode::Offline) {
            Fail("package manifest update failed: the offline package has only version " + mode_->ActiveVersion());
            return;
        }
        if (mode == EPlayMode::Host) {
            // A version already in the cache becomes active without any network request.
            if (auto cached = mode_->LoadCachedManifest(version_)) {
                mode_->SetActiveManifest(std::move(cached));
                if (autoSave_) {
                    mode_->Cache().CreateDirectories();
                    WriteFileIfChanged(mode_->Cache().ManifestFile(VersionFileName(package)), version_ + "\n");
                }
                Succeed();
                return;
            }
        }
        step_ = Step::Hash;
        StartFetch(HashFileName(package, version_), 4096);
    }
    if (!fetch_->Poll()) return;
    if (!fetch_->Succeeded()) {
        Fail("package manifest update failed: " + fetch_->Error());
        return;
    }
    // Hash and signature texts are stored before StartFetch discards the fetch they came from.
    // Only the manifest step goes on past the switch.
    switch (step_) {
        case Step::Hash:
            hashText_ = fetch_->Text();
            step_ = Step::Signature;
            StartFetch(SignatureFileName(package, version_), 4096);
            return;
        case Step::Signature:
            signatureText_ = fetch_->Text();
            step_ = Step::Manifest;
            StartFetch(ManifestFileName(package, version_), MaxManifestBytes);
            return;
        case Step::Manifest:
            break;
        // step_ has left Begin by this point; the case is listed so that the switch covers every
        // enumerator.
        case Step::Begin:
            return;
    }
    const std::string manifestText = fetch_->Text();
    Manifest manifest;
    try {
        // Nothing of the answer is used before hash and signature are checked.
        manifest = VerifyManifest(AsBytes(manifestText), hashText_, signatureText_, mode_->PublicKey());
        // Ties the content to what was asked for: a manifest of another package or version is
        // refused even if its hash and signature match.
        if (manifest.package != package || manifest.version != version_)
            throw FormatException("manifest names package \"" + manifest.package + "\" version \"" + manifest.version +
                                  "\", expected \"" + package + "\" version \"" + version_ + "\"");
    } catch (const std::exception& e) {
        Fail(std::string("package manifest update failed: ") + e.what());
        return;
    }
    // Saving comes before activation, so if it throws, the operation fails and the previous
    // manifest stays active. Modes other than Host save nothing.
    if (mode_->Mode() == EPlayMode::Host)
        mode_->SaveManifestFiles(version_, manifestText, hashText_, signatureText_, autoSave_);
    mode_->SetActiveManifest(std::make_shared<const Manifest>(std::move(manifest)));
    Succeed();
}

void UpdatePackageManifestOperation::OnAbort() {
    if (fetch_) fetch_->Abort();
}

// ---- cache clean-up ----

ClearUnusedCacheFilesOperation::ClearUnusedCacheFilesOperation(Ref<PlayModeImpl> mode) : mode_(std::move(mode)) {}
ClearUnusedCacheFilesOperation::~ClearUnusedCacheFilesOperation() = default;

// Lists the files once, then deletes them over as many slices as needed. Outside Host mode, or
// without an active manifest to compare with, it succeeds and removes nothing.
void ClearUnusedCacheFilesOperation::OnUpdate() {
    if (!mode_->IsInitialized()) throw InvalidOperationException("the package is not initialised");
    if (mode_->Mode() != EPlayMode::Host || !mode_->ActiveManifest()) {
        Succeed();
        return;
    }
    const CacheLayout& cache = mode_->Cache();
    if (!listed_) {
        listed_ = true;
        for (const auto& path : FindUnusedCacheFiles(*mode_->ActiveManifest(), cache.BundlesDir()))
            files_.push_back(path.string());
        // Package files of versions that are neither active nor named by the saved version file.
        const std::string& package = mode_->PackageName();
        std::set<std::string> keep{VersionFileName(package)};
        // The active version and the saved one can differ, for instance after an update without
        // autoSave_, so the files of both are kept.
        std::vector<std::string> versions{mode_->ActiveVersion()};
        // A version file that is missing or cannot be read is no error; then only the active
        // version protects its files.
        try {
            versions.push_back(ParseVersionText(ReadFileText(cache.ManifestDir() / VersionFileName(package), 4096)));
        } catch (const std::exception&) {
        }
        for (const auto& v : versions) {
            // The version text is about to become part of file names, so one that fails the name
            // check adds nothing to keep.
            if (!IsSafeName(v, SafeNameKind::Segment)) continue;
            keep.insert({ManifestFileName(package, v), HashFileName(package, v), SignatureFileName(package, v)});
        }
        std::error_code ec;
        // With the error code a missing directory gives an empty range instead of an exception.
        // Subdirectories are left alone.
        for (const auto& entry : std::filesystem::directory_iterator(cache.ManifestDir(), ec))
            if (entry.is_regular_file() && !keep.contains(entry.path().filename().string()))
                files_.push_back(entry.path().string());
    }
    // next_ survives between slices and moves on before the result is known, so a file that cannot
    // be deleted is passed over, not counted and not retried. With an empty list the loop is
    // skipped and the division never happens.
    while (next_ < files_.size()) {
        std::error_code ec;
        if (std::filesystem::remove(files_[next_++], ec)) ++removed_;
        SetOperationProgress(static_cast<float>(next_) / static_cast<float>(files_.size()));
        // Asked after a deletion, so every slice that gets here handles at least one file.
        if (OperationSystem::IsBusy()) return;
    }
    Succeed();
}

}  // namespace vorn::assets
