/*
 * Keeps a table of 32 names indexed by layer number and scans it to turn names into numbers and
 * bit masks. New names enter through SetLayerName, and ReadTable sends its JSON entries the same
 * way, so names stay unique and the built-in ones fixed.
 */
#include "platform/engine/Layers.h"

#include <array>

#include "platform/rt/Exception.h"

namespace vorn::engine {
namespace {

std::array<std::string, Layers::kCount>& Names() {
    static auto* names = [] {
        auto* n = new std::array<std::string, Layers::kCount>();
        (*n)[Layers::kDefault] = "Default";
        (*n)[Layers::kUI] = "UI";
        return n;
    }();
    return *names;
}

}  // namespace

int Layers::NameToLayer(std::string_view name) {
    // Unnamed layers hold an empty string, so an empty name would otherwise match the first of
    // them.
    if (name.empty()) return -1;
    auto& names = Names();
    for (int i = 0; i < kCount; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) return {};
    return Names()[static_cast<size_t>(layer)];
}

int Layers::GetMask(std::initializer_list<std::string_view> names) {
    // Unsigned because layer 31 sets the top bit. "Default" and "UI" together give 1 | 32 = 33.
    unsigned mask = 0;
    for (auto n : names)
        if (int l = NameToLayer(n); l >= 0) mask |= 1u << l;
    return static_cast<int>(mask);
}

void Layers::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kCount)
        throw ArgumentException("Layer " + std::to_string(layer) + " is outside 0 to 31.");
    if (layer == kDefault || layer == kUI)
        throw ArgumentException("Layer " + std::to_string(layer) + " is built in and cannot be renamed.");
    if (name.empty()) throw ArgumentException("A layer name cannot be empty.");
    // Giving a layer the name it already has is allowed.
    if (int other = NameToLayer(name); other >= 0 && other != layer)
        throw ArgumentException("The layer name '" + name + "' is already used by layer " + std::to_string(other) +
                                ".");
    Names()[static_cast<size_t>(layer)] = std::move(name);
}

void Layers::ReadTable(const nlohmann::json& table, const std::string& where) {
    if (!table.is_object()) throw FormatException(where + ": 'layers' must be an object of name: number");
    // Entries are applied in turn; when one throws, those before it stay in the table.
    for (auto& [name, number] : table.items()) {
        if (!number.is_number_integer()) throw FormatException(where + ": layer '" + name + "' needs a whole number");
        try {
            SetLayerName(number.get<int>(), name);
        } catch (const ArgumentException& e) {
            throw FormatException(where + ": " + e.Message());
        }
    }
}

void Layers::Reset() {
    for (auto& n : Names()) n.clear();
    Names()[kDefault] = "Default";
    Names()[kUI] = "UI";
}

}  // namespace vorn::engine
