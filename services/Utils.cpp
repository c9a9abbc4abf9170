#include "services/Utils.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/engine/Random.h"

namespace VornGame::Core {

std::vector<std::string> Utils::numberSymbols = Utils::GetCombineSymbols();

std::vector<std::string> Utils::GetCombineSymbols() {
    std::vector<std::string> symbols{"", "K", "M", "B", "T"};
    symbols.reserve(5 + 26 * 26);
    for (char i = 'A'; i <= 'Z'; ++i)
        for (char j = 'A'; j <= 'Z'; ++j) symbols.push_back(std::string{i, j});
    return symbols;
}

std::string Utils::ConvertToSymbol(double data, int /*decimalPlaces*/) {
    // The scale search below never ends for these: no power of 1000 is above them.
    if (std::isnan(data)) return "NaN";
    if (std::isinf(data)) return data > 0 ? "Infinity" : "-Infinity";

    const double magnitude = std::fabs(data);
    std::size_t n = 0;
    // Ends for every finite number: the power overflows to infinity by n = 102.
    while (!(magnitude < 10 * MathExt::Pow(1000, static_cast<int>(n) + 1))) ++n;
    if (n >= numberSymbols.size())
        throw vorn::ArgumentOutOfRangeException("ConvertToSymbol: no suffix for magnitude " + std::to_string(n));

    const double q = data / MathExt::Pow(1000, static_cast<int>(n));
    int decimals = 0;
    if (n > 0) {
        const int whole = static_cast<int>(q);  // |q| < 10,000 here
        decimals = std::max(0, 4 - static_cast<int>(std::to_string(whole).size()));
    }
    const double scale = MathExt::Pow(10, decimals);
    // nearbyint rounds halves to even; + 0.0 turns -0 into 0.
    const double rounded = std::nearbyint(q * scale) / scale + 0.0;
    return fmt::format("{}", rounded) + numberSymbols[n];
}

std::string Utils::GetRandomNumberString(int length) {
    std::string digits;
    if (length <= 0) return digits;
    digits.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) digits.push_back(static_cast<char>('0' + vorn::engine::Random::Range(0, 10)));
    return digits;
}

double MathExt::Pow(double f, int p) {
    double result = 1;
    for (int i = 0; i < p; ++i) result *= f;
    return result;
}

}  // namespace VornGame::Core
