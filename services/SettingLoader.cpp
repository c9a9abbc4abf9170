/*
 * Keeps one process-wide settings table and swaps it whole when a load finishes. Each load takes a
 * number before it starts waiting and compares it afterwards, so a load overtaken by another call
 * or by an engine reset gives its handle back and installs nothing. Find reads whatever table is
 * installed at that moment.
 */
#include "services/SettingLoader.h"

#include <cstdint>

#include "platform/assets/AssetSystem.h"
#include "platform/engine/Engine.h"

namespace VornGame::Core {
namespace {

struct State {
    SettingLoader::Table configs;
    // Keeps the table's assets loaded while it is installed.
    vorn::Ref<vorn::assets::AllAssetsHandle> handle;
    std::uint64_t latest = 0;
};

// The state is never deleted, so a reference to it stays valid across a co_await and during
// process exit.
State& S() {
    static auto* state = new State();
    return *state;
}

void ReleaseHandle(vorn::Ref<vorn::assets::AllAssetsHandle>& handle) {
    if (handle) handle->ReleaseHandle();
    handle = nullptr;
}

const vorn::engine::ResetHook reset([] {
    State& s = S();
    s.configs.clear();
    ReleaseHandle(s.handle);
    ++s.latest;  // a load still running installs nothing
});

}  // namespace

vorn::task::Task<> SettingLoader::LoadAllAsync(std::string location) {
    State& s = S();
    // Taken before the manager check: even a call that throws there makes earlier running loads
    // stale.
    const std::uint64_t call = ++s.latest;
    AssetManager* manager = AssetManager::Instance();
    if (!manager) throw vorn::NullReferenceException("AssetManager has not been added to World");
    vorn::Ref<vorn::assets::AllAssetsHandle> hold =
        vorn::assets::AssetSystem::LoadAllAssetsAsync(location, vorn::rt::TypeOf<vorn::engine::SettingsAsset>());
    Table table;
    try {
        table = co_await manager->LoadAllAsync<vorn::engine::SettingsAsset>(location);
    } catch (...) {
        ReleaseHandle(hold);
        throw;
    }
    if (call != s.latest) {
        // A later call owns the table now.
        ReleaseHandle(hold);
        co_return;
    }
    // The new handle is already held here, so assets in both tables stay held through the swap.
    ReleaseHandle(s.handle);
    s.handle = std::move(hold);
    s.configs = std::move(table);
}

const SettingLoader::Table& SettingLoader::configs() { return S().configs; }

const vorn::Ref<vorn::engine::SettingsAsset>& SettingLoader::Find(std::string_view name) {
    const Table& table = S().configs;
    auto it = table.find(std::string(name));
    if (it == table.end()) throw vorn::KeyNotFoundException("not find " + std::string(name) + ".asset");
    return it->second;
}

}  // namespace VornGame::Core
