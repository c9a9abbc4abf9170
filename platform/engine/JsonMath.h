#pragma once
// JSON forms of the math types that public fields hold: vectors are arrays of
// numbers ([x, y], [x, y, z]), a Rect is [x, y, width, height]. Reading refuses
// a wrong count and numbers outside the float range.

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/Rect.h"

namespace vorn::engine::detail {
// Fills n floats from a JSON array of exactly n numbers; FormatException otherwise.
void FloatsFromJson(const nlohmann::json& j, float* out, int n, const char* what);
}  // namespace vorn::engine::detail

namespace nlohmann {
template <glm::length_t N, glm::qualifier Q>
struct adl_serializer<glm::vec<N, float, Q>> {
    static void to_json(json& j, const glm::vec<N, float, Q>& v) {
        j = json::array();
        for (glm::length_t i = 0; i < N; ++i) j.push_back(v[i]);
    }
    static void from_json(const json& j, glm::vec<N, float, Q>& v) {
        float f[N];
        vorn::engine::detail::FloatsFromJson(j, f, static_cast<int>(N), "a vector");
        for (glm::length_t i = 0; i < N; ++i) v[i] = f[i];
    }
};
}  // namespace nlohmann

namespace vorn::engine {
inline void to_json(nlohmann::json& j, const Rect& r) { j = nlohmann::json::array({r.x, r.y, r.width, r.height}); }
inline void from_json(const nlohmann::json& j, Rect& r) {
    float f[4];
    detail::FloatsFromJson(j, f, 4, "a rectangle");
    r = Rect{f[0], f[1], f[2], f[3]};
}
}  // namespace vorn::engine
