/*
 * Forwards layer lookups by name and by number to the engine's Layers, and registers UILayerScript
 * with its UILayer field.
 */
#include "windows/LayerNames.h"

#include "platform/engine/Layers.h"

namespace VornGame::Loader {

VORN_TYPE(UILayerScript).Field("UILayer", &UILayerScript::UILayer);

int LayerNames::GetLayerInt(std::string_view name) { return vorn::engine::Layers::NameToLayer(name); }

std::string LayerNames::GetLayerStr(int name) { return vorn::engine::Layers::LayerToName(name); }

}  // namespace VornGame::Loader
