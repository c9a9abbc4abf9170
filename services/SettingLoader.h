#pragma once
// The settings table: every settings asset of the bundle that holds a content location, by asset name,
// filled in one step by LoadAllAsync and read by name (by default the short name of the requested type).
//
// The table holds the load handle of its assets until it is replaced, so unloading unused assets never
// destroys settings that the table (and the singletons that took their instance from it) still hand out.
// When loads overlap, only the latest call's result is installed; an earlier one that finishes later, or a
// later one that fails, leaves the table as it is.

#include <string>
#include <string_view>

#include "platform/engine/SettingsAsset.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Ref.h"
#include "platform/rt/Type.h"
#include "platform/task/Task.h"
#include "services/AssetManager.h"

namespace VornGame::Core {

class SettingLoader {
public:
    using Table = AssetManager::AssetMap<vorn::engine::SettingsAsset>;

    // Loads all settings assets of the bundle that holds `location` and makes them the table. A failed load
    // fails the task and keeps the previous table.
    static vorn::task::Task<> LoadAllAsync(std::string location);

    // The entry of that name (empty: the short name of TSetting) as a TSetting, none when it is of another
    // class; KeyNotFoundException "not find <name>.asset" when the table has no such entry.
    template <class TSetting>
    static vorn::Ref<TSetting> LoadSettingData(std::string_view name = {}) {
        return vorn::RefCast<TSetting>(
            Find(name.empty() ? std::string_view(vorn::rt::TypeOf<TSetting>()->Name()) : name));
    }

    // The table as it stands, in the bundle's order.
    static const Table& configs();

private:
    static const vorn::Ref<vorn::engine::SettingsAsset>& Find(std::string_view name);
};

}  // namespace VornGame::Core
