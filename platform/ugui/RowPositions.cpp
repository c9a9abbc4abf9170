#include "platform/ugui/RowPositions.h"

#include <bit>

namespace vorn::ugui {

namespace {
inline std::size_t LowBit(std::size_t i) { return i & (~i + 1); }
}  // namespace

void RowPositions::Assign(std::vector<float> sizes) {
    sizes_ = std::move(sizes);
    const std::size_t n = sizes_.size();
    tree_.assign(n + 1, 0.0);
    for (std::size_t i = 1; i <= n; ++i) {
        tree_[i] += sizes_[i - 1];
        const std::size_t parent = i + LowBit(i);
        if (parent <= n) tree_[parent] += tree_[i];
    }
}

void RowPositions::Fill(int count, float size) { Assign(std::vector<float>(static_cast<std::size_t>(count), size)); }

void RowPositions::Append(float size) {
    if (tree_.empty()) tree_.push_back(0.0);
    sizes_.push_back(size);
    const std::size_t i = sizes_.size();
    // Node i covers (i - lowbit(i), i]: the new row plus rows already summed.
    double sum = size;
    for (std::size_t j = i - 1, stop = i - LowBit(i); j > stop; j -= LowBit(j)) sum += tree_[j];
    tree_.push_back(sum);
}

void RowPositions::Truncate(int count) {
    if (count < 0) count = 0;
    if (static_cast<std::size_t>(count) >= sizes_.size()) return;
    // A node never covers rows after its own index, so the first nodes stay right.
    sizes_.resize(static_cast<std::size_t>(count));
    tree_.resize(static_cast<std::size_t>(count) + 1);
}

void RowPositions::Set(int row, float size) {
    const std::size_t r = static_cast<std::size_t>(row);
    const double delta = static_cast<double>(size) - sizes_[r];
    sizes_[r] = size;
    for (std::size_t i = r + 1; i < tree_.size(); i += LowBit(i)) tree_[i] += delta;
}

double RowPositions::Start(int row) const {
    double sum = 0;
    for (std::size_t i = static_cast<std::size_t>(row); i > 0; i -= LowBit(i)) sum += tree_[i];
    return sum;
}

int RowPositions::RowAt(double offset) const {
    const std::size_t n = sizes_.size();
    if (n == 0 || offset < 0) return 0;
    // Binary lifting: the largest prefix whose sum stays at or below the offset.
    std::size_t pos = 0;
    double left = offset;
    for (std::size_t step = std::bit_floor(n); step > 0; step >>= 1) {
        const std::size_t next = pos + step;
        if (next <= n && tree_[next] <= left) {
            pos = next;
            left -= tree_[next];
        }
    }
    return static_cast<int>(pos);
}

}  // namespace vorn::ugui
