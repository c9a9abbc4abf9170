#pragma once
// What the entity patch window and the scene-placed one share: the message
// table apart from PatchStatesChange and ChangeToGameScene, the listener
// order, and strict widget look-ups (a missing child fails the binding step).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "boot/GlobalSetting.h"
#include "platform/bus/MessageBus.h"
#include "platform/rt/Exception.h"
#include "platform/ui/Component.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Object.h"
#include "platform/ui/Widgets.h"

namespace VornGame::Loader {

namespace PatchWindowText {
// Bytes as megabytes with one decimal ("f1").
std::string MB(std::int64_t bytes, bool atLeastOneTenth);
std::string FoundUpdateFiles(std::int32_t totalCount, std::int64_t totalSizeBytes);
std::string DownloadProgress(std::int32_t current, std::int32_t total, std::int64_t currentBytes,
                             std::int64_t totalBytes);
// "v <app version>.<package version>", or "v <app version>" without a readable package version.
std::string VersionLabel();
}  // namespace PatchWindowText

}  // namespace VornGame::Loader

namespace VornGame::Loader::detail {

struct PatchWindowWidgets {
    vorn::ui::ProgressBar* progressBar = nullptr;
    vorn::ui::TextField* tips = nullptr;
    vorn::ui::Controller* ctrlLoading = nullptr;
    std::function<void(std::string, std::function<void()>)> showMessageBox;
    std::function<void()> updateVersion;
};

// False for a message the shared table does not know.
bool HandleSharedMessage(PatchWindowWidgets widgets, vorn::bus::Message& message);
// The eleven listeners, in their fixed order.
void AddPatchWindowListeners(vorn::bus::ListenerGroup& group, const vorn::bus::Listener& listener);
void SelectChannelPage(vorn::ui::Controller* ctrlChannel);

template <class T>
vorn::Ref<T> ChildAs(const vorn::ui::Component& view, std::string_view name) {
    vorn::Ref<T> child = view.GetChild<T>(name);
    if (!child)
        throw vorn::NullReferenceException("PatchWindow has no " + vorn::rt::TypeOf<T>()->Name() + " " +
                                           std::string(name));
    return child;
}

inline vorn::Ref<vorn::ui::Controller> ControllerOf(const vorn::ui::Component& view, std::string_view name) {
    vorn::Ref<vorn::ui::Controller> c = view.GetController(name);
    if (!c) throw vorn::NullReferenceException("PatchWindow has no controller " + std::string(name));
    return c;
}

inline bool IsEnglish() {
    auto setting = GlobalSetting::Instance();
    if (!setting) throw vorn::NullReferenceException("GlobalSetting is missing from the built-in resources");
    return setting->isEnglish;
}

}  // namespace VornGame::Loader::detail
