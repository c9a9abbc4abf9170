#pragma once
// UI packages and string tables from the content. A package is the text
// asset PackageFolder + name + DescriptionSuffix; each resource the toolkit
// asks for (name = package name + "_" + file stem, with the file's extension)
// is the asset PackageFolder + name + extension. The string table of a branch
// is StringsFolder + branch + StringsSuffix. The registered packages are the
// toolkit's; the manager keeps none.

#include <string>

#include "kernel/Singleton.h"
#include "platform/rt/Ref.h"
#include "platform/task/Task.h"
#include "platform/ui/PackageItem.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/UITypes.h"

namespace VornGame::Loader {

class PUIManager : public Singleton<PUIManager>, public ISingletonAwake {
    VORN_CLASS(PUIManager, Singleton<PUIManager>)
public:
    static constexpr const char* PackageFolder = "Assets/Bundles/UI/";
    static constexpr const char* DescriptionSuffix = ".uipkg";
    static constexpr const char* StringsFolder = "Assets/Bundles/Strings/";
    static constexpr const char* StringsSuffix = ".xml";
    // Below the toolkit's built-in root (UIConfig::builtinRoot; unset, <app>/Resources).
    static constexpr const char* BuiltinPackageFolder = "UI/";

    PUIManager() = default;
    ~PUIManager() override;

    // Installs PUITextureLoader as the toolkit's loader extension.
    void Awake() override;

    // Loads the description of package `type` and registers it with its
    // resource loader. NullReferenceException (through the task) when the
    // description is missing; nothing is registered then.
    vorn::task::Task<vorn::Ref<vorn::ui::UIPackage>> AddPackageAsync(std::string type);
    // Removes the package of that name; an unknown name does nothing.
    void RemovePackage(const std::string& type);
    // A package of the built-in resources, at BuiltinPackageFolder + name.
    vorn::Ref<vorn::ui::UIPackage> AddPackage(const std::string& name);
    // Installs the string table of the current branch as the string source.
    // A table the content cannot give yet (missing, or the package not
    // initialised) installs nothing and logs a warning: the boot sequence loads
    // again once the patch is done.
    vorn::task::Task<> LoadLocalization();

    static std::string PackageLocation(const std::string& type);
    static std::string ResourceLocation(const std::string& name, const std::string& extension);
    static std::string StringsLocation(const std::string& branch);

private:
    // The toolkit's resource loader; nothing awaits it, a fault goes to the
    // engine's unhandled-error report.
    static vorn::task::AsyncVoid LoadPackageInternalAsync(std::string pn, std::string extension,
                                                          vorn::ui::AssetKind type,
                                                          vorn::Ref<vorn::ui::PackageItem> item);
};

}  // namespace VornGame::Loader

extern template class VornGame::Singleton<VornGame::Loader::PUIManager>;
