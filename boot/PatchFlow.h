#pragma once
// Brings the content up to date before the game code loads: initialises "DefaultPackage" in the play
// mode of GlobalSetting, asks the delivery server for the newest version, updates the manifest,
// downloads what the cache lacks and reports PatchDone. Each step is started by a message and ends by
// sending the message of the next step or its failure message; the patch window answers a failure with
// the retry message.

#include <optional>
#include <string>

#include "kernel/Singleton.h"
#include "platform/assets/Operations.h"
#include "platform/assets/ResourceDownloader.h"
#include "platform/assets/ResourcePackage.h"
#include "platform/bus/MessageBus.h"
#include "platform/rt/Ref.h"
#include "platform/task/Task.h"

namespace VornGame::Loader {

class PatchFlow : public Singleton<PatchFlow>, public ISingletonAwake {
    VORN_CLASS(PatchFlow, Singleton<PatchFlow>)
public:
    static inline const std::string packageName = "DefaultPackage";

    PatchFlow() = default;
    ~PatchFlow() override;

    void Awake() override;
    void Dispose() override;

    // Starts the flow once; completes when the first initialisation has been reported.
    vorn::task::Task<> Run();

    // The version the delivery server reported last; none before the first successful request.
    const std::optional<std::string>& PackageVersion() const { return packageVersion_; }
    void SetPackageVersion(std::optional<std::string> version) { packageVersion_ = std::move(version); }

    bool isDone = false;

    // Test only: the time-out of the version request, the manifest update and each file download
    // (60 seconds otherwise).
    static void SetTimeoutForTests(int seconds) { timeout_ = seconds; }

private:
    friend struct PatchFlowTestAccess;

    vorn::task::Task<> Prepare();
    vorn::task::Task<vorn::Ref<vorn::assets::InitializationOperation>> InitPackage();
    vorn::task::Task<> RetryInitialize();
    void ReportInitialize(vorn::assets::InitializationOperation& operation);
    vorn::task::Task<> UpdateVersion();
    vorn::task::Task<> UpdateManifest();
    vorn::task::Task<> CreateDownloader();
    vorn::task::Task<> BeginDownload();
    void OnHandleEventMessage(vorn::bus::Message& message);
    std::string GetHostServerURL() const;
    vorn::assets::ResourcePackage& Package() const;

    static inline int timeout_ = 60;

    vorn::Ref<vorn::assets::ResourcePackage> package;
    std::optional<std::string> packageVersion_;
    vorn::Ref<vorn::assets::ResourceDownloader> downloader;
    vorn::bus::ListenerGroup _eventGroup;
    bool _isRun = false;
};

}  // namespace VornGame::Loader

extern template class VornGame::Singleton<VornGame::Loader::PatchFlow>;
