#pragma once
// Engine layer names used by windows, and the marker of a layer root in a scene.

#include <string>
#include <string_view>

#include "platform/engine/Behaviour.h"
#include "windows/UIEvent.h"

namespace VornGame::Loader {

class LayerNames {
public:
    LayerNames() = delete;

    static constexpr const char* UI = "UI";
    static constexpr const char* UNIT = "Unit";
    static constexpr const char* MAP = "Map";
    static constexpr const char* DEFAULT = "Default";
    static constexpr const char* HIDDEN = "Hidden";

    // As the engine answers: -1 for a name no layer has.
    static int GetLayerInt(std::string_view name);
    // As the engine answers: "" for an unnamed layer.
    static std::string GetLayerStr(int name);
};

// Set in a scene on a layer root; nothing in the framework reads it.
class UILayerScript : public vorn::engine::Behaviour {
    VORN_CLASS(UILayerScript, vorn::engine::Behaviour)
public:
    ::VornGame::Loader::UILayer UILayer = ::VornGame::Loader::UILayer::Hidden;
};

}  // namespace VornGame::Loader
