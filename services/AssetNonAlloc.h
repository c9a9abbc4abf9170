#pragma once
// A settings asset whose name is read from the engine object once and then cached (see ComponentNonAlloc.h).

#include <string>

#include "platform/engine/SettingsAsset.h"

class AssetNonAlloc : public vorn::engine::SettingsAsset {
    VORN_CLASS(AssetNonAlloc, vorn::engine::SettingsAsset)
public:
    const std::string& Name() const override;

protected:
    AssetNonAlloc() = default;

private:
    mutable std::string _cachedName;
};
