#include "boot/CodeLoader.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <span>
#include <vector>

#include "boot/AssemblyHelper.h"
#include "boot/AssetServices.h"
#include "kernel/BaseAttribute.h"
#include "kernel/EventSystem.h"
#include "kernel/World.h"
#include "platform/assets/AssetSystem.h"
#include "platform/assets/Hashing.h"
#include "platform/assets/PackageLayout.h"
#include "platform/assets/ResourcePackage.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/rt/Console.h"
#include "platform/rt/Format.h"
#include "platform/rt/HotUpdate.h"
#include "services/Define.h"
#include "windows/PUIEventSystem.h"
#include "windows/UIEvent.h"

namespace VornGame::Loader {

namespace {

std::span<const std::byte> AsByteSpan(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()};
}

// Stored bytes of a code bundle checked against its entry of the signed manifest, then decoded: code runs
// only from bytes that passed this check.
vorn::assets::BundleReader CheckedCodeBundle(const vorn::assets::BundleInfo& bundle,
                                             std::span<const std::uint8_t> stored) {
    using namespace vorn::assets;
    if (stored.size() != bundle.size || Sha256Hex(stored) != bundle.sha256)
        throw vorn::FormatException("code bundle " + bundle.file +
                                    " does not match its manifest entry (size or SHA-256); it is not loaded");
    return BundleReader::FromBytes(DecodeStoredBundle(stored, bundle.scramble, GameDecryptionServices::ContentKeys()));
}

vorn::Ref<vorn::assets::ResourcePackage> CodePackage() {
    vorn::Ref<vorn::assets::ResourcePackage> package = vorn::assets::AssetSystem::DefaultPackage();
    if (!package) throw vorn::InvalidOperationException("code loading needs the default package");
    return package;
}

// Offline, Host: the bundle holding `location` read again from its file and checked against the signed
// manifest of the default package's active version, read and verified again: the asset system's check, done
// once more where code is taken from it.
vorn::assets::BundleReader ReadVerifiedLocalBundle(const vorn::assets::ResourcePackage& package,
                                                   const std::string& location) {
    using namespace vorn::assets;
    const std::string version = package.GetPackageVersion();
    const BuiltinLayout builtin = package.BuiltinFolder();
    const CacheLayout cache = package.CacheFolder();
    const auto publicKey = LoadPublicKeyFile(builtin.PublicKey());

    const bool cached = std::filesystem::exists(cache.ManifestDir() / ManifestFileName(package.PackageName(), version));
    const PackageFiles files = LoadVerifiedPackageFiles(cached ? cache.ManifestDir() : builtin.root,
                                                        package.PackageName(), publicKey, version);
    const BundleInfo* bundle = files.manifest.BundleOfAsset(location);
    if (bundle == nullptr) throw vorn::KeyNotFoundException("the manifest holds no asset " + location);

    std::error_code ec;
    const auto cachedFile = cache.BundlePath(*bundle);
    const auto path = std::filesystem::exists(cachedFile, ec) ? cachedFile : builtin.File(bundle->file);
    return CheckedCodeBundle(*bundle, ReadFileBytes(path, bundle->size));
}

// What the module brought to the framework's registries. A class without VORN_TYPE, or a handler without its
// attribute, registers nothing and raises no error: this count is where it shows.
std::string RegistrationLine(const vorn::rt::Module& module) {
    int systems = 0, events = 0, invokes = 0, windows = 0;
    for (const vorn::rt::Type* type : module.Types()) {
        if (type->IsAbstract()) continue;
        if (!type->GetAttributes(vorn::rt::TypeOf<ObjectSystemAttribute>(), true).empty()) ++systems;
        for (const auto& attribute : type->OwnAttributes()) {
            events += dynamic_cast<const EventAttribute*>(attribute.Get()) != nullptr;
            invokes += dynamic_cast<const InvokeAttribute*>(attribute.Get()) != nullptr;
        }
        if (!type->GetAttributes(vorn::rt::TypeOf<PUIEventAttribute>(), false).empty() ||
            !type->GetAttributes(vorn::rt::TypeOf<UIEventAttribute>(), false).empty())
            ++windows;
    }
    return vorn::Format("{0} registered {1} systems, {2} event handlers, {3} invoke handlers, {4} window events",
                        module.Name(), systems, events, invokes, windows);
}

}  // namespace

vorn::task::Task<> CodeLoader::LoadCodeAsync() {
    if (Core::Define::IsEditor) co_return;
    Core::AssetManager* assets = Core::AssetManager::Instance();
    if (assets == nullptr) throw vorn::NullReferenceException("AssetManager is not added");
    TextAssets hotfix = co_await assets->LoadAllAsync<vorn::assets::TextAsset>(HotfixLocation);
    hotfixDlls = std::move(hotfix);
    // Web play has no file to read again at Start: the bytes the bundle was loaded from are taken now, while
    // it is surely loaded (without the web file cache nothing else keeps them), and checked at Start.
    hotfixStored.reset();
    if (vorn::Ref<vorn::assets::ResourcePackage> package = vorn::assets::AssetSystem::DefaultPackage();
        package && package->PlayMode() == vorn::assets::EPlayMode::Web)
        hotfixStored = package->GetStoredBundle(HotfixLocation);
    TextAssets aot = co_await assets->LoadAllAsync<vorn::assets::TextAsset>(MetadataLocation);
    aotDlls = std::move(aot);
}

// The code bundle, checked: read again from its file in Offline and Host play, the bytes taken at
// LoadCodeAsync in Web play.
vorn::assets::BundleReader CodeLoader::ReadVerifiedBundle() {
    const vorn::Ref<vorn::assets::ResourcePackage> package = CodePackage();
    switch (package->PlayMode()) {
        case vorn::assets::EPlayMode::Offline:
        case vorn::assets::EPlayMode::Host:
            return ReadVerifiedLocalBundle(*package, HotfixLocation);
        case vorn::assets::EPlayMode::Web: {
            if (!hotfixStored)
                throw vorn::InvalidOperationException("the code bundle's bytes were not taken when it was loaded");
            // Held only until they are loaded.
            const vorn::assets::ResourcePackage::StoredBundle stored = std::move(*hotfixStored);
            hotfixStored.reset();
            return CheckedCodeBundle(stored.bundle, *stored.bytes);
        }
        default:
            throw vorn::InvalidOperationException("code is loaded only from checked bundles, not in " +
                                                  vorn::rt::EnumName(package->PlayMode()) + " mode");
    }
}

void CodeLoader::Start() {
    if (Core::Define::IsEditor) {
        assembly = nullptr;
        for (const vorn::rt::Module* module : vorn::rt::LoadedModules())
            if (module->Name() == HotfixModuleName) {
                assembly = module;
                break;
            }
        if (assembly == nullptr)
            throw vorn::InvalidOperationException(std::string("no loaded module is named ") + HotfixModuleName);
    } else {
        for (const auto& [name, asset] : aotDlls) {
            const auto mode = vorn::rt::HomologousImageMode::SuperSet;
            const auto code = vorn::rt::LoadMetadataForAOTAssembly(AsByteSpan(asset->GetBytes()), mode);
            vorn::engine::Console::Log(vorn::Format("LoadMetadataForAOTAssembly:{0}. mode:{1} ret:{2}", name,
                                                    vorn::rt::EnumName(mode), vorn::rt::EnumName(code)));
        }
        std::string found;
        if (!hotfixDlls.empty()) {
            const vorn::assets::BundleReader verified = ReadVerifiedBundle();
            // Every image is checked against the verified bundle, and no two may be one module, before any is
            // loaded: the runtime describes a module's types from its first image only, so a later image of a
            // loaded name could never run.
            std::vector<std::span<const std::uint8_t>> images;
            std::map<std::string, std::string> entryOfModule;
            for (const auto& [name, asset] : hotfixDlls) {
                const vorn::assets::BundleEntry* entry = verified.FindByName(name);
                if (entry == nullptr)
                    throw vorn::FormatException("code image " + name + " is not in the verified code bundle");
                const auto bytes = verified.Payload(*entry);
                const auto& held = asset->GetBytes();
                if (!std::equal(bytes.begin(), bytes.end(), held.begin(), held.end()))
                    throw vorn::FormatException("code image " + name + " differs from its verified bundle");
                images.push_back(bytes);
                std::string module;
                try {
                    module = vorn::rt::ReadModuleStamp(AsByteSpan(bytes)).name;
                } catch (const vorn::BadImageFormatException&) {
                    break;  // its load reports the runtime's error, at this entry
                }
                if (auto [it, added] = entryOfModule.emplace(module, name); !added)
                    throw vorn::BadImageFormatException("code images " + it->second + " and " + name +
                                                        " are both the module " + module +
                                                        "; a module can be loaded from one image only");
            }
            for (const auto& image : images) {
                const vorn::rt::Module& module = vorn::rt::LoadModuleFromBytes(AsByteSpan(image));
                if (module.Name() == HotfixModuleName) assembly = &module;
                found += (found.empty() ? "" : ", ") + module.Name();
            }
        }
        if (assembly == nullptr)
            throw vorn::InvalidOperationException(
                std::string("no code image of the content is the module ") + HotfixModuleName +
                (found.empty() ? std::string(" (the code bundle holds no code image)")
                               : " (found the module " + found + "; the module's name is fixed)"));
    }

    EventSystem* events = EventSystem::Instance();
    if (events == nullptr) throw vorn::NullReferenceException("EventSystem is not added");
    events->Add(AssemblyHelper::GetAssemblyTypes({assembly}));

    if (PUIEventSystem::Instance() == nullptr) World::AddSingleton<PUIEventSystem>();
    PUIEventSystem::Instance()->CollectPUIEvents();

    const vorn::rt::Type* entry = assembly->GetType(EntryTypeName);
    if (entry == nullptr)
        throw vorn::InvalidOperationException(std::string("module ") + HotfixModuleName + " has no class " +
                                              EntryTypeName);
    if (vorn::rt::StaticMethod start = entry->GetStaticMethod("Start")) start();
    vorn::engine::Console::Log(RegistrationLine(*assembly));
}

void CodeLoader::ShowPrivacyPolicy() {
    if (assembly == nullptr) return;
    const vorn::rt::Type* entry = assembly->GetType(EntryTypeName);
    if (entry == nullptr) return;
    if (vorn::rt::StaticMethod show = entry->GetStaticMethod("ShowPrivacyPolicy")) show();
}

const vorn::engine::ResetHook CodeLoader::resetHook_([] {
    assembly = nullptr;
    hotfixStored.reset();
    hotfixDlls.clear();
    aotDlls.clear();
});

}  // namespace VornGame::Loader
