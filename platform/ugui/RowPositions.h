#pragma once
// Row sizes along a list's scroll axis and their prefix sums in a Fenwick
// tree: the start of a row, the row at an offset, changing one size and
// appending a row cost O(log N); building from N sizes and truncating cost
// O(N) and O(1). Sums are kept in double, so a million rows add up exactly
// enough for float positions.

#include <cstddef>
#include <vector>

namespace vorn::ugui {

class RowPositions {
public:
    int Count() const { return static_cast<int>(sizes_.size()); }
    // Replaces every row (O(N)).
    void Assign(std::vector<float> sizes);
    // N rows of one size (O(N)).
    void Fill(int count, float size);
    void Clear() { Assign({}); }
    // O(log N).
    void Append(float size);
    // Keeps the first `count` rows (O(1) amortised).
    void Truncate(int count);
    // O(log N).
    void Set(int row, float size);

    float Size(int row) const { return sizes_[static_cast<std::size_t>(row)]; }
    // Sum of the sizes of rows [0, row); row may be Count().
    double Start(int row) const;
    double Total() const { return Start(Count()); }
    // The row whose span [start, start + size) holds `offset`: 0 below 0,
    // Count() at or past the total.
    int RowAt(double offset) const;

private:
    std::vector<float> sizes_;
    std::vector<double> tree_;  // 1-based: tree_[i] sums rows (i - lowbit(i), i]
};

}  // namespace vorn::ugui
