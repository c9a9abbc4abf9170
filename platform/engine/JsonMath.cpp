/*
 * Converts colours to and from JSON arrays and holds the checked float reader that the vector and
 * rectangle readers share.
 */
#include "platform/engine/JsonMath.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/engine/Color.h"
#include "platform/rt/Exception.h"

namespace vorn::engine {

void detail::FloatsFromJson(const nlohmann::json& j, float* out, int n, const char* what) {
    if (!j.is_array() || j.size() != static_cast<size_t>(n))
        throw FormatException(std::string(what) + " needs an array of " + std::to_string(n) + " numbers");
    for (int i = 0; i < n; ++i) {
        const auto& v = j[static_cast<size_t>(i)];
        if (!v.is_number()) throw FormatException(std::string(what) + " needs numbers");
        double d = v.get<double>();
        // The negated form refuses NaN too. It stands before the cast because converting an
        // out-of-range double to float is undefined.
        if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
            throw FormatException(std::string(what) + " holds a number out of range");
        out[i] = static_cast<float>(d);
    }
}

void to_json(nlohmann::json& j, const Color& c) { j = nlohmann::json::array({c.r, c.g, c.b, c.a}); }

void from_json(const nlohmann::json& j, Color& c) {
    float f[4] = {0, 0, 0, 1};
    // Three numbers leave alpha at its preset 1; with any other count the reader insists on four.
    detail::FloatsFromJson(j, f, j.is_array() && j.size() == 3 ? 3 : 4, "a colour");
    c = Color{f[0], f[1], f[2], f[3]};
}

}  // namespace vorn::engine
