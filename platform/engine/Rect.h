#pragma once
// An axis-aligned rectangle: x, y of its minimum corner, then its size.

namespace vorn::engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace vorn::engine
