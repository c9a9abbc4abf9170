#pragma once
// Base of settings assets: objects whose registered public fields are filled
// from a JSON resource (see Resources.h).

#include "platform/engine/Object.h"

namespace vorn::engine {

class SettingsAsset : public Object {
    VORN_CLASS(SettingsAsset, Object)
public:
    SettingsAsset();
    ~SettingsAsset() override;
};

}  // namespace vorn::engine
