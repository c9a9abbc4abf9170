/*
 * Connects the toolkit's packages to the asset system. A package description is loaded first and
 * registered with a callback; through that callback the toolkit asks for the resources of single
 * items, which are loaded in the background and set on the item when they arrive. The string table
 * of the current branch is loaded separately, and its absence is only logged.
 */
#include "windows/PUIManager.h"

#include "kernel/Log.h"
#include "platform/assets/AssetObjects.h"
#include "platform/engine/Object.h"
#include "platform/rt/Exception.h"
#include "platform/ui/Loader.h"
#include "services/AssetManager.h"
#include "windows/PUITextureLoader.h"

template class VornGame::Singleton<VornGame::Loader::PUIManager>;

namespace VornGame::Loader {

VORN_TYPE(PUIManager);

namespace {
// Looks the singleton up on each call, so a missing AssetManager surfaces as an exception at the
// point of use and not as a null pointer.
Core::AssetManager& Assets() {
    Core::AssetManager* assets = Core::AssetManager::Instance();
    if (assets == nullptr) throw vorn::NullReferenceException("AssetManager is not added");
    return *assets;
}
}  // namespace

PUIManager::~PUIManager() = default;

// Loaders the toolkit creates from here on are PUITextureLoader objects, so this has to run before
// windows that contain loaders are built.
void PUIManager::Awake() { vorn::ui::UIObjectFactory::SetLoaderExtension<PUITextureLoader>(); }

// The parts are joined without a separator: type "Shop" gives PackageFolder, then Shop, then
// DescriptionSuffix, so the constants must bring any slash or dot themselves.
std::string PUIManager::PackageLocation(const std::string& type) {
    return std::string(PackageFolder) + type + DescriptionSuffix;
}

std::string PUIManager::ResourceLocation(const std::string& name, const std::string& extension) {
    // Asset locations are file paths: the toolkit's extension completes the name.
    return std::string(PackageFolder) + name + extension;
}

std::string PUIManager::StringsLocation(const std::string& branch) {
    return std::string(StringsFolder) + branch + StringsSuffix;
}

vorn::task::Task<vorn::Ref<vorn::ui::UIPackage>> PUIManager::AddPackageAsync(std::string type) {
    const std::string location = PackageLocation(type);
    vorn::Ref<vorn::assets::TextAsset> description = co_await Assets().LoadAsync<vorn::assets::TextAsset>(location);
    // A load can end without an asset; this check keeps the Text call below from going through an
    // empty reference.
    if (!description) throw vorn::NullReferenceException("no UI package description at " + location);
    co_return vorn::ui::UIPackage::AddPackage(description->Text(), type,
                                              [](const std::string& name, const std::string& extension,
                                                 vorn::ui::AssetKind kind, vorn::ui::PackageItem& item) {
                                                  // Only starts the load and returns at its first
                                                  // await. The item comes in as a plain reference, so
                                                  // it is wrapped in a Ref that keeps it alive until
                                                  // the load ends.
                                                  LoadPackageInternalAsync(name, extension, kind,
                                                                           vorn::Ref<vorn::ui::PackageItem>(&item));
                                              });
}

// AsyncVoid gives the caller nothing to await: the result is the asset set on the item. The
// strings are taken by value because the load outlives the callback that started it.
vorn::task::AsyncVoid PUIManager::LoadPackageInternalAsync(std::string pn, std::string extension,
                                                           vorn::ui::AssetKind type,
                                                           vorn::Ref<vorn::ui::PackageItem> item) {
    const std::string location = ResourceLocation(pn, extension);
    const vorn::rt::Type* assetType =
        type == vorn::ui::AssetKind::Texture     ? vorn::rt::TypeOf<vorn::assets::Texture>()
        : type == vorn::ui::AssetKind::AudioClip ? vorn::rt::TypeOf<vorn::assets::AudioClip>()
        : type == vorn::ui::AssetKind::Skeleton  ? vorn::rt::TypeOf<vorn::assets::SkeletonData>()
                                                 : nullptr;
    // Any kind other than the three above is skipped without an error, and its item stays without
    // an asset.
    if (assetType == nullptr) co_return;
    // The handle itself, not AssetManager::LoadAsync: a failed load must keep its reason.
    struct Held {
        vorn::Ref<vorn::assets::AssetHandle> handle;
        // Runs on leaving the coroutine's scope, so an exception out of the await releases the
        // handle as well.
        ~Held() { handle->ReleaseHandle(); }
    } held{vorn::assets::AssetSystem::LoadAssetAsync(location, assetType)};
    co_await held.handle;
    // Taken before the handle is released, so the asset has a reference of its own from here on.
    vorn::Ref<vorn::engine::Object> asset = held.handle->AssetObject();
    held.handle->ReleaseHandle();
    if (!asset) {
        // A resource the content lacks leaves the item without it; one it holds but cannot load is an error.
        vorn::Ref<vorn::assets::ResourcePackage> content = vorn::assets::AssetSystem::DefaultPackage();
        if (held.handle->Status() == vorn::assets::EOperationStatus::Failed && content &&
            content->CheckLocationValid(location))
            throw vorn::FormatException("UI package item " + item->Name() + " did not load: " + held.handle->Error());
        co_return;
    }
    // Checked before the item gets the asset: for AssetKind::Texture, a subclass of Texture passes
    // and an AudioClip throws.
    if (!asset->GetType()->IsAssignableTo(assetType))
        throw vorn::InvalidCastException("Unable to cast object of type '" + asset->GetType()->FullName() +
                                         "' to type '" + assetType->FullName() + "'.");
    // The package may be gone by now; a removed package releases the asset at once.
    vorn::ui::UIPackage* package = item->Owner();
    // The Ref holds the item but not its package, which is why the owner is read after the await
    // and not before it.
    if (package == nullptr) co_return;
    package->SetItemAsset(*item, asset, vorn::ui::ReleaseMode::Unload);
}

// An unknown name does nothing. The package is looked up by type but removed under the name it
// reports itself.
void PUIManager::RemovePackage(const std::string& type) {
    vorn::Ref<vorn::ui::UIPackage> package = vorn::ui::UIPackage::GetByName(type);
    if (package.Get() == nullptr) return;
    vorn::ui::UIPackage::RemovePackage(package->Name());
}

// Unlike AddPackageAsync, this bypasses the AssetManager and gives the toolkit just a path, with
// no callback for the item resources.
vorn::Ref<vorn::ui::UIPackage> PUIManager::AddPackage(const std::string& name) {
    return vorn::ui::UIPackage::AddPackage(std::string(BuiltinPackageFolder) + name);
}

vorn::task::Task<> PUIManager::LoadLocalization() {
    // The branch is read at the time of the call, so after a change of branch this has to run
    // again to bring in the matching table.
    const std::string location = StringsLocation(vorn::ui::UIPackage::Branch());
    vorn::Ref<vorn::assets::TextAsset> table;
    // Stays "missing" when the load ends without an asset and without an exception; the catch
    // below replaces it with the exception's message.
    std::string reason = "missing";
    try {
        vorn::task::Task<vorn::Ref<vorn::assets::TextAsset>> load =
            Assets().LoadAsync<vorn::assets::TextAsset>(location);
        table = co_await std::move(load);
    } catch (const vorn::InvalidOperationException& e) {
        // No default package at all (a package not initialised yet gives no asset).
        reason = e.Message();
    }
    if (!table) {
        Log::Warning("string table not loaded: " + location + " (" + reason + ")");
        co_return;
    }
    // Stands outside the try, so an exception from Parse fails the task, whereas a missing table
    // only logs a warning and leaves the strings source as it was.
    vorn::ui::UIPackage::SetStringsSource(vorn::ui::XmlDocument::Parse(table->Text()));
}

}  // namespace VornGame::Loader
