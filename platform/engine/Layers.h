#pragma once
// The layer name table: 32 layers, of which "Default" (0) and "UI" (5) are
// built in. app.json may name more: "layers": { "Unit": 8, "Map": 9 }.

#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorn::engine {

class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;
    static constexpr int kUI = 5;

    // -1 for a name no layer has.
    static int NameToLayer(std::string_view name);
    // "" for an unnamed layer or a number outside 0..31.
    static std::string LayerToName(int layer);
    // The bit mask of the named layers; names no layer has add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);

    // Names a layer. ArgumentException for a number outside 0..31, a built-in
    // layer, an empty name or a name another layer has.
    static void SetLayerName(int layer, std::string name);
    // The "layers" member of app.json; FormatException naming `where`.
    static void ReadTable(const nlohmann::json& table, const std::string& where);
    // Only the built-in names (tests, engine reset).
    static void Reset();
};

}  // namespace vorn::engine
