/*
 * Keeps the process-wide table of packages and drives the operation system once it is initialised.
 * Initialize registers a frame hook that advances running operations, and has to come before
 * CreatePackage. The load functions here are shortcuts that go to the default package, which must
 * have been set first. DestroyAll returns the state to its start, after which Initialize can be
 * called again.
 */
#include "platform/assets/AssetSystem.h"

#include <map>

#include "platform/assets/PlayModeImpl.h"
#include "platform/assets/SafeName.h"
#include "platform/engine/FrameHooks.h"
#include "platform/rt/Exception.h"

namespace vorn::assets {

namespace {

// A hook of 0 means that none is registered. The default package is a second Ref beside the one in
// the map, so both must be dropped to let a package go.
struct SystemState {
    bool initialized = false;
    engine::FrameHooks::Token hook = 0;
    std::map<std::string, Ref<ResourcePackage>> packages;
    Ref<ResourcePackage> defaultPackage;
};

// Built on first use, so it does not depend on the order in which static objects of other files
// are initialised.
SystemState& S() {
    static SystemState s;
    return s;
}

Ref<ResourcePackage> RequireDefault() {
    if (!S().defaultPackage) throw InvalidOperationException("the asset system has no default package");
    return S().defaultPackage;
}

}  // namespace

// The time slice is set before the early return, so a later call can change it without adding a
// second hook.
void AssetSystem::Initialize(int operationSystemMaxTimeSliceMs) {
    OperationSystem::SetTimeSlice(operationSystemMaxTimeSliceMs);
    auto& s = S();
    if (s.initialized) return;
    s.initialized = true;
    s.hook = engine::FrameHooks::Add(engine::FramePhase::EarlyUpdate, 10, [] { OperationSystem::Update(); });
}

bool AssetSystem::IsInitialized() { return S().initialized; }

// The same step the frame hook runs, for advancing operations outside it.
void AssetSystem::Update() { OperationSystem::Update(); }

void AssetSystem::DestroyAll() {
    auto& s = S();
    // Operations are aborted while the packages still exist.
    OperationSystem::AbortAll();
    for (auto& [name, package] : s.packages) package->Destroy();
    s.packages.clear();
    s.defaultPackage.Reset();
    if (s.hook) engine::FrameHooks::Remove(s.hook);
    s.hook = 0;
    s.initialized = false;
}

Ref<ResourcePackage> AssetSystem::CreatePackage(const std::string& packageName) {
    auto& s = S();
    if (!s.initialized) throw InvalidOperationException("the asset system is not initialised");
    // Checked before the name becomes a key, so a refused name leaves the table unchanged.
    CheckSafeName("package name", packageName, SafeNameKind::Segment);
    if (s.packages.contains(packageName)) throw InvalidOperationException("package " + packageName + " already exists");
    auto package = MakeRef<ResourcePackage>(packageName);
    s.packages.emplace(packageName, package);
    return package;
}

Ref<ResourcePackage> AssetSystem::GetPackage(const std::string& packageName) {
    auto package = TryGetPackage(packageName);
    if (!package) throw KeyNotFoundException("package not found: " + packageName);
    return package;
}

Ref<ResourcePackage> AssetSystem::TryGetPackage(const std::string& packageName) {
    auto& packages = S().packages;
    auto it = packages.find(packageName);
    return it == packages.end() ? Ref<ResourcePackage>() : it->second;
}

bool AssetSystem::ContainsPackage(const std::string& packageName) { return S().packages.contains(packageName); }

void AssetSystem::DestroyPackage(const std::string& packageName) {
    auto& s = S();
    auto it = s.packages.find(packageName);
    if (it == s.packages.end()) return;
    // This Ref keeps the package alive once erase drops the one in the map. The package is out of
    // the table and no longer the default by the time Destroy runs, so a lookup made during it
    // does not find it.
    Ref<ResourcePackage> package = it->second;
    s.packages.erase(it);
    if (s.defaultPackage == package) s.defaultPackage.Reset();
    package->Destroy();
}

// Null is refused, so the default is cleared only by destroying its package or by DestroyAll.
void AssetSystem::SetDefaultPackage(const Ref<ResourcePackage>& package) {
    if (!package) throw ArgumentNullException("package");
    S().defaultPackage = package;
}

// Gives an empty Ref when no default is set, where the load functions below throw.
Ref<ResourcePackage> AssetSystem::DefaultPackage() { return S().defaultPackage; }

// Without a default package this throws at the call; no handle is returned that could carry the
// error.
Ref<AssetHandle> AssetSystem::LoadAssetAsync(const std::string& location, const rt::Type* type) {
    return RequireDefault()->LoadAssetAsync(location, type);
}

Ref<AssetHandle> AssetSystem::LoadAssetSync(const std::string& location, const rt::Type* type) {
    return RequireDefault()->LoadAssetSync(location, type);
}

Ref<SubAssetsHandle> AssetSystem::LoadSubAssetsAsync(const std::string& location, const rt::Type* type) {
    return RequireDefault()->LoadSubAssetsAsync(location, type);
}

Ref<AllAssetsHandle> AssetSystem::LoadAllAssetsAsync(const std::string& location, const rt::Type* type) {
    return RequireDefault()->LoadAllAssetsAsync(location, type);
}

void AssetSystem::SetWebFileCacheEnabled(bool enabled) { AssetSystemSettings::WebFileCacheEnabled() = enabled; }
bool AssetSystem::IsWebFileCacheEnabled() { return AssetSystemSettings::WebFileCacheEnabled(); }

void AssetSystem::SetDefaultDirectories(std::filesystem::path appDirectory, std::filesystem::path dataDirectory) {
    AssetSystemSettings::DefaultAppDirectory() = std::move(appDirectory);
    AssetSystemSettings::DefaultDataDirectory() = std::move(dataDirectory);
}

std::size_t AssetSystem::RunningOperationCount() { return OperationSystem::RunningCount(); }

}  // namespace vorn::assets
