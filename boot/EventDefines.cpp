/*
 * Turns patch, scene and user events into messages on the message bus. A SendEventMessage makes a
 * new message object, fills its fields from the arguments and passes it through Send; events
 * without data go through SendEmpty instead. The registrations at the end make the message types
 * known to the type system and tie field names to members, so a new event needs both a sender and
 * a registration.
 */
#include "boot/EventDefines.h"

namespace {

// Takes its own reference and moves it into the bus. A sender that passes its local m gives up
// that last reference on returning.
template <class M>
void Send(vorn::Ref<M> m) {
    vorn::bus::MessageBus::Send(std::move(m));
}

// M cannot be deduced without an argument, so callers name it. Every call makes a fresh object;
// none is reused between sends.
template <class M>
void SendEmpty() {
    Send(vorn::MakeRef<M>());
}

}  // namespace

using P = PatchEventDefine;
using S = SceneEventDefine;
using U = UserEventDefine;

void P::InitializeSuccess::SendEventMessage() { SendEmpty<InitializeSuccess>(); }
void P::InitializeFailed::SendEventMessage() { SendEmpty<InitializeFailed>(); }
// The fields are filled before Send, because receivers may see the object from then on.
void P::PatchStatesChange::SendEventMessage(std::string tips) {
    auto m = vorn::MakeRef<PatchStatesChange>();
    m->Tips = std::move(tips);
    Send(m);
}
// The size is 64-bit because a 32-bit count of bytes would end at 2,147,483,647, just under 2 GiB.
void P::FoundUpdateFiles::SendEventMessage(std::int32_t totalCount, std::int64_t totalSizeBytes) {
    auto m = vorn::MakeRef<FoundUpdateFiles>();
    m->TotalCount = totalCount;
    m->TotalSizeBytes = totalSizeBytes;
    Send(m);
}
// Totals come before current values in both pairs, and the compiler does not notice two swapped
// counts: (10, 3, 5000, 1200) means 3 of 10 files and 1200 of 5000 bytes. The numbers are passed
// on unchecked, so a receiver that divides must allow for a total of 0.
void P::DownloadProgressUpdate::SendEventMessage(std::int32_t totalDownloadCount, std::int32_t currentDownloadCount,
                                                 std::int64_t totalDownloadSizeBytes,
                                                 std::int64_t currentDownloadSizeBytes) {
    auto m = vorn::MakeRef<DownloadProgressUpdate>();
    m->TotalDownloadCount = totalDownloadCount;
    m->CurrentDownloadCount = currentDownloadCount;
    m->TotalDownloadSizeBytes = totalDownloadSizeBytes;
    m->CurrentDownloadSizeBytes = currentDownloadSizeBytes;
    Send(m);
}
void P::PackageVersionUpdateFailed::SendEventMessage() { SendEmpty<PackageVersionUpdateFailed>(); }
void P::PatchManifestUpdateFailed::SendEventMessage() { SendEmpty<PatchManifestUpdateFailed>(); }
void P::WebFileDownloadFailed::SendEventMessage(std::string fileName, std::string error) {
    auto m = vorn::MakeRef<WebFileDownloadFailed>();
    m->FileName = std::move(fileName);
    m->Error = std::move(error);
    Send(m);
}
void P::PatchDone::SendEventMessage() { SendEmpty<PatchDone>(); }

// The value is passed on as given, without clamping or scaling.
void S::LoadSceneProgressUpdate::SendEventMessage(float p) {
    auto m = vorn::MakeRef<LoadSceneProgressUpdate>();
    m->progress = p;
    Send(m);
}
void S::ChangeToGameScene::SendEventMessage() { SendEmpty<ChangeToGameScene>(); }

// The user events carry no data: a receiver learns only which type was sent.
void U::UserTryInitialize::SendEventMessage() { SendEmpty<UserTryInitialize>(); }
void U::UserBeginDownloadWebFiles::SendEventMessage() { SendEmpty<UserBeginDownloadWebFiles>(); }
void U::UserTryUpdatePackageVersion::SendEventMessage() { SendEmpty<UserTryUpdatePackageVersion>(); }
void U::UserTryUpdatePatchManifest::SendEventMessage() { SendEmpty<UserTryUpdatePatchManifest>(); }
void U::UserTryDownloadWebFiles::SendEventMessage() { SendEmpty<UserTryDownloadWebFiles>(); }

VORN_TYPE(PatchEventDefine::InitializeSuccess);
VORN_TYPE(PatchEventDefine::InitializeFailed);
// The name is a plain string, separate from the member pointer: renaming the member does not
// change it, so the two have to be kept in step by hand.
VORN_TYPE(PatchEventDefine::PatchStatesChange).Field("Tips", &P::PatchStatesChange::Tips);
VORN_TYPE(PatchEventDefine::FoundUpdateFiles)
    .Field("TotalCount", &P::FoundUpdateFiles::TotalCount)
    .Field("TotalSizeBytes", &P::FoundUpdateFiles::TotalSizeBytes);
VORN_TYPE(PatchEventDefine::DownloadProgressUpdate)
    .Field("TotalDownloadCount", &P::DownloadProgressUpdate::TotalDownloadCount)
    .Field("CurrentDownloadCount", &P::DownloadProgressUpdate::CurrentDownloadCount)
    .Field("TotalDownloadSizeBytes", &P::DownloadProgressUpdate::TotalDownloadSizeBytes)
    .Field("CurrentDownloadSizeBytes", &P::DownloadProgressUpdate::CurrentDownloadSizeBytes);
VORN_TYPE(PatchEventDefine::PackageVersionUpdateFailed);
VORN_TYPE(PatchEventDefine::PatchManifestUpdateFailed);
VORN_TYPE(PatchEventDefine::WebFileDownloadFailed)
    .Field("FileName", &P::WebFileDownloadFailed::FileName)
    .Field("Error", &P::WebFileDownloadFailed::Error);
VORN_TYPE(PatchEventDefine::PatchDone);
VORN_TYPE(SceneEventDefine::LoadSceneProgressUpdate).Field("progress", &S::LoadSceneProgressUpdate::progress);
VORN_TYPE(SceneEventDefine::ChangeToGameScene);
VORN_TYPE(UserEventDefine::UserTryInitialize);
VORN_TYPE(UserEventDefine::UserBeginDownloadWebFiles);
VORN_TYPE(UserEventDefine::UserTryUpdatePackageVersion);
VORN_TYPE(UserEventDefine::UserTryUpdatePatchManifest);
VORN_TYPE(UserEventDefine::UserTryDownloadWebFiles);
