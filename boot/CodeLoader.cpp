#include "boot/CodeLoader.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <span>

#include "boot/AssemblyHelper.h"
#include "boot/AssetServices.h"
#include "kernel/BaseAttribute.h"
#include "kernel/EventSystem.h"
#include "kernel/World.h"
#include "platform/assets/AssetSystem.h"
#include "platform/assets/PackageLayout.h"
#include "platform/engine/Application.h"
#include "platform/rt/Console.h"
#include "platform/engine/Engine.h"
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

// The bundle holding `location`, read again from its file and checked against the signed manifest of the
// default package's active version: the asset system's check, done once more where code is taken from it.
// Code runs only from the bytes checked here.
vorn::assets::BundleReader ReadVerifiedBundle(const std::string& location) {
    using namespace vorn::assets;
    vorn::Ref<ResourcePackage> package = AssetSystem::DefaultPackage();
    if (!package) throw vorn::InvalidOperationException("code loading needs the default package");
    if (package->PlayMode() != EPlayMode::Offline && package->PlayMode() != EPlayMode::Host)
        throw vorn::InvalidOperationException("code is loaded only from verified local bundles, not in " +
                                              vorn::rt::EnumName(package->PlayMode()) + " mode");
    const std::string version = package->GetPackageVersion();
    const BuiltinLayout builtin = package->BuiltinFolder();
    const CacheLayout cache = package->CacheFolder();
    const auto publicKey = LoadPublicKeyFile(builtin.PublicKey());

    const bool cached =
        std::filesystem::exists(cache.ManifestDir() / ManifestFileName(package->PackageName(), version));
    const PackageFiles files = LoadVerifiedPackageFiles(cached ? cache.ManifestDir() : builtin.root,
                                                        package->PackageName(), publicKey, version);
    const BundleInfo* bundle = files.manifest.BundleOfAsset(location);
    if (bundle == nullptr) throw vorn::KeyNotFoundException("the manifest holds no asset " + location);

    std::error_code ec;
    const auto cachedFile = cache.BundlePath(*bundle);
    const auto path = std::filesystem::exists(cachedFile, ec) ? cachedFile : builtin.File(bundle->file);
    const Bytes stored = ReadFileBytes(path, bundle->size);
    if (stored.size() != bundle->size || Sha256Hex(stored) != bundle->sha256)
        throw vorn::FormatException("code bundle " + bundle->file +
                                    " does not match its manifest entry (size or SHA-256); it is not loaded");
    return BundleReader::FromBytes(DecodeStoredBundle(stored, bundle->scramble, GameDecryptionServices::ContentKeys()));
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
    TextAssets aot = co_await assets->LoadAllAsync<vorn::assets::TextAsset>(MetadataLocation);
    aotDlls = std::move(aot);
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
            const vorn::assets::BundleReader verified = ReadVerifiedBundle(HotfixLocation);
            for (const auto& [name, asset] : hotfixDlls) {
                const vorn::assets::BundleEntry* entry = verified.FindByName(name);
                if (entry == nullptr)
                    throw vorn::FormatException("code image " + name + " is not in the verified code bundle");
                const auto bytes = verified.Payload(*entry);
                const auto& held = asset->GetBytes();
                if (!std::equal(bytes.begin(), bytes.end(), held.begin(), held.end()))
                    throw vorn::FormatException("code image " + name + " differs from its verified bundle");
                const vorn::rt::Module& module = vorn::rt::LoadModuleFromBytes(AsByteSpan(bytes));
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
    hotfixDlls.clear();
    aotDlls.clear();
});

}  // namespace VornGame::Loader
