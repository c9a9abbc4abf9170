#pragma once
// Returns the UI toolkit's process-wide state to that of a fresh process, for
// suites that drive the toolkit through the framework.

#include "platform/ui/Loader.h"
#include "platform/ui/Root.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/UITypes.h"

namespace vorn::test {

inline void ResetUiToolkit() {
    ui::UIPackage::RemoveAllPackages();
    ui::UIPackage::SetBranch("");
    ui::UIPackage::ClearStringsSource();
    ui::UIObjectFactory::SetLoaderExtension(nullptr);
    ui::UIConfig::Reset();
    ui::Root::Shutdown();
}

}  // namespace vorn::test
