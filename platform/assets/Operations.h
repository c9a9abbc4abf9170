#pragma once
// Operations of the asset system: ref-counted, awaitable (`co_await op`), with a status, an error text and
// a progress. Running operations advance in the asset system's per-frame slice (AssetSystem::Update), which
// stops starting work once its time budget is spent; the rest continues next frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rt/Enum.h"
#include "platform/rt/Ref.h"
#include "platform/task/AsyncOperation.h"

namespace vorn::assets {

enum class EOperationStatus { None, Processing, Succeed, Failed };
VORN_ENUM(EOperationStatus, None, Processing, Succeed, Failed)

class PlayModeImpl;
class ResourcePackage;

class AssetOperation : public task::AsyncOperation {
public:
    EOperationStatus Status() const { return status_; }
    // Empty unless failed.
    [[nodiscard]] const std::string& Error() const { return error_; }

protected:
    // Called by the slice while the operation runs; an exception fails the operation with its text.
    virtual void OnUpdate() {}
    // The system shuts down while the operation runs (it then fails with "aborted").
    virtual void OnAbort() {}

    void Succeed();
    void Fail(std::string error);
    // For operations completed by others (handles): Processing until then.
    void MarkProcessing() { status_ = EOperationStatus::Processing; }
    void SetOperationProgress(float p) { SetProgress(p); }

private:
    friend class OperationSystem;
    EOperationStatus status_ = EOperationStatus::None;
    std::string error_;
};

// Runs the operations. Internal to the asset system; tests reach it through AssetSystem.
class OperationSystem {
public:
    // Marks the operation Processing and runs it from the next slice on.
    static void Start(Ref<AssetOperation> op);
    static void Update();
    // Fails every running operation with "aborted" and forgets them.
    static void AbortAll();
    static void SetTimeSlice(int milliseconds);
    static int TimeSlice();
    // Whether the current slice has used its budget (operations with loops stop early).
    static bool IsBusy();
    static std::size_t RunningCount();
    // Runs one update step of `op` now, as the slice would (used when a result is already at hand).
    static void UpdateNow(AssetOperation& op);
};

class InitializationOperation : public AssetOperation {
public:
    explicit InitializationOperation(Ref<PlayModeImpl> mode);
    // An initialisation that is refused: it fails with `refusal` in its first slice.
    explicit InitializationOperation(std::string refusal);
    ~InitializationOperation() override;

protected:
    void OnUpdate() override;

private:
    Ref<PlayModeImpl> mode_;
    std::string refusal_;
};

namespace detail {
class TextFetch;
}

class RequestPackageVersionOperation : public AssetOperation {
public:
    RequestPackageVersionOperation(Ref<PlayModeImpl> mode, bool appendTimeTicks, int timeout);
    ~RequestPackageVersionOperation() override;
    // The version the delivery server (or the built-in package, offline) reports; empty until success.
    const std::string& PackageVersion() const { return packageVersion_; }

protected:
    void OnUpdate() override;
    void OnAbort() override;

private:
    Ref<PlayModeImpl> mode_;
    bool appendTimeTicks_;
    int timeout_;
    std::unique_ptr<detail::TextFetch> fetch_;
    std::string packageVersion_;
};

class UpdatePackageManifestOperation : public AssetOperation {
public:
    UpdatePackageManifestOperation(Ref<PlayModeImpl> mode, std::string packageVersion, bool autoSaveVersion,
                                   int timeout);
    ~UpdatePackageManifestOperation() override;

protected:
    void OnUpdate() override;
    void OnAbort() override;

private:
    enum class Step { Begin, Hash, Signature, Manifest };
    void StartFetch(const std::string& fileName, std::size_t maxBytes);
    Ref<PlayModeImpl> mode_;
    std::string version_;
    bool autoSave_;
    int timeout_;
    Step step_ = Step::Begin;
    std::unique_ptr<detail::TextFetch> fetch_;
    std::string hashText_, signatureText_;
};

class ClearUnusedCacheFilesOperation : public AssetOperation {
public:
    explicit ClearUnusedCacheFilesOperation(Ref<PlayModeImpl> mode);
    ~ClearUnusedCacheFilesOperation() override;
    std::size_t RemovedCount() const { return removed_; }

protected:
    void OnUpdate() override;

private:
    Ref<PlayModeImpl> mode_;
    bool listed_ = false;
    std::vector<std::string> files_;
    std::size_t next_ = 0, removed_ = 0;
};

}  // namespace vorn::assets
