#pragma once
// A colour with red, green, blue and alpha from 0 to 1. In descriptions it is
// an array of three or four numbers ([r, g, b] means alpha 1).

#include <nlohmann/json.hpp>

namespace vorn::engine {

struct Color {
    float r = 0, g = 0, b = 0, a = 0;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    friend bool operator==(const Color&, const Color&) = default;
};

void to_json(nlohmann::json& j, const Color& c);
// Throws FormatException for anything but three or four numbers in float range.
void from_json(const nlohmann::json& j, Color& c);

}  // namespace vorn::engine
