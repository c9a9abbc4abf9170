/*
 * Lets the patch window be driven by messages alone: PatchEventDefine and SceneEventDefine report
 * to it, and UserEventDefine carries the player's answer back. HandleSharedMessage pairs each
 * failure, and the found-files report, with one user message, which the message box sends when OK
 * is clicked. Handlers choose their branch by exact run-time type, so a class derived from one of
 * these would match no branch. CreatePatchWindow stands apart: it is a plain kernel event, not a
 * bus message.
 */
#pragma once
// The patch messages on the message bus, and the kernel event that opens the
// patch window. Every message class has one static SendEventMessage that
// sends a new instance and returns after every listener has run.

#include <cstdint>
#include <string>

#include "platform/bus/MessageBus.h"

class PatchEventDefine {
public:
    // Makes the window read its version label again, because an initialised package can report a
    // version.
    class InitializeSuccess : public vorn::bus::Message {
        VORN_CLASS(InitializeSuccess, vorn::bus::Message)
        static void SendEventMessage();
    };
    class InitializeFailed : public vorn::bus::Message {
        VORN_CLASS(InitializeFailed, vorn::bus::Message)
        static void SendEventMessage();
    };
    class PatchStatesChange : public vorn::bus::Message {
        VORN_CLASS(PatchStatesChange, vorn::bus::Message)
        std::string Tips;
        static void SendEventMessage(std::string tips);
    };
    // The window asks the player first: OK on its box sends UserBeginDownloadWebFiles.
    class FoundUpdateFiles : public vorn::bus::Message {
        VORN_CLASS(FoundUpdateFiles, vorn::bus::Message)
        std::int32_t TotalCount = 0;
        // 64 bits wide because a byte total beyond 2147483647 would overflow the 32-bit type used
        // for the count.
        std::int64_t TotalSizeBytes = 0;
        static void SendEventMessage(std::int32_t totalCount, std::int64_t totalSizeBytes);
    };
    // The two counts drive the progress bar; the two byte sizes appear only in the text beside it.
    class DownloadProgressUpdate : public vorn::bus::Message {
        VORN_CLASS(DownloadProgressUpdate, vorn::bus::Message)
        std::int32_t TotalDownloadCount = 0;
        std::int32_t CurrentDownloadCount = 0;
        std::int64_t TotalDownloadSizeBytes = 0;
        std::int64_t CurrentDownloadSizeBytes = 0;
        static void SendEventMessage(std::int32_t totalDownloadCount, std::int32_t currentDownloadCount,
                                     std::int64_t totalDownloadSizeBytes, std::int64_t currentDownloadSizeBytes);
    };
    class PackageVersionUpdateFailed : public vorn::bus::Message {
        VORN_CLASS(PackageVersionUpdateFailed, vorn::bus::Message)
        static void SendEventMessage();
    };
    class PatchManifestUpdateFailed : public vorn::bus::Message {
        VORN_CLASS(PatchManifestUpdateFailed, vorn::bus::Message)
        static void SendEventMessage();
    };
    // FileName is put into the box's text, and OK answers with UserTryDownloadWebFiles.
    class WebFileDownloadFailed : public vorn::bus::Message {
        VORN_CLASS(WebFileDownloadFailed, vorn::bus::Message)
        std::string FileName;
        std::string Error;
        static void SendEventMessage(std::string fileName, std::string error);
    };
    // Fills the bar and refreshes the version but leaves the window open; ChangeToGameScene closes
    // it.
    class PatchDone : public vorn::bus::Message {
        VORN_CLASS(PatchDone, vorn::bus::Message)
        static void SendEventMessage();
    };
};

class SceneEventDefine {
public:
    // Progress runs from 0 to 1; from 1 upwards the window also switches its loading controller to
    // page 0.
    class LoadSceneProgressUpdate : public vorn::bus::Message {
        VORN_CLASS(LoadSceneProgressUpdate, vorn::bus::Message)
        float progress = 0;
        static void SendEventMessage(float p);
    };
    // Sent by the window's own button "n72" and handled by the same window, which then closes
    // itself.
    class ChangeToGameScene : public vorn::bus::Message {
        VORN_CLASS(ChangeToGameScene, vorn::bus::Message)
        static void SendEventMessage();
    };
};

class UserEventDefine {
public:
    class UserTryInitialize : public vorn::bus::Message {
        VORN_CLASS(UserTryInitialize, vorn::bus::Message)
        static void SendEventMessage();
    };
    class UserBeginDownloadWebFiles : public vorn::bus::Message {
        VORN_CLASS(UserBeginDownloadWebFiles, vorn::bus::Message)
        static void SendEventMessage();
    };
    class UserTryUpdatePackageVersion : public vorn::bus::Message {
        VORN_CLASS(UserTryUpdatePackageVersion, vorn::bus::Message)
        static void SendEventMessage();
    };
    class UserTryUpdatePatchManifest : public vorn::bus::Message {
        VORN_CLASS(UserTryUpdatePatchManifest, vorn::bus::Message)
        static void SendEventMessage();
    };
    class UserTryDownloadWebFiles : public vorn::bus::Message {
        VORN_CLASS(UserTryDownloadWebFiles, vorn::bus::Message)
        static void SendEventMessage();
    };
};

namespace VornGame::Loader::EventType {
// Published on Root.Scene to open the patch window.
struct CreatePatchWindow {};
}  // namespace VornGame::Loader::EventType
