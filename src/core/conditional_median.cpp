#include "core/conditional_median.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "core/vector_clones.h"

// How it is fast and still exact. For each output row, every column's 2r + 1
// samples are sorted once (a small sorting network run across the whole row),
// and each column's sorted values then serve all 2r + 1 boxes that contain the
// column. The median of a box is found by a merging network over its 2r + 1
// sorted columns, pruned to the comparisons that the median depends on; the
// minimum and the maximum are the least of the column minima and the largest
// of the column maxima. Every network step is a min or a max over a block of
// 32 neighbouring output samples at once, which the compiler turns into vector
// instructions. Min and max pick existing values, so the result is the exact
// median whatever order the network takes.

namespace {

constexpr int kLanes = 32;
constexpr int kInf = -1;

// One network step on two slots: a ← min(a, b) and/or b ← max(a, b).
struct Step {
    std::uint16_t a, b;
    std::uint8_t kind;  // 0 both, 1 only the min into a, 2 only the max into b
};

struct Network {
    std::vector<Step> steps;
    int out = 0;  // the slot holding the wanted value (the median) at the end
    std::vector<int> sorted_slot;  // for a full sort: the slot of each rank
};

// Batcher's odd-even merge sort over `wires` wires, of which blocks of `block`
// wires are sorted already. slot[w] names the value on wire w, or kInf for a
// padding value larger than every sample; padding never needs a comparison,
// it only renames wires.
Network build(int wires, int block, std::vector<int> slot) {
    Network net;
    auto compare = [&](int i, int j) {
        if (slot[j] == kInf) return;
        if (slot[i] == kInf) {
            std::swap(slot[i], slot[j]);
            return;
        }
        net.steps.push_back({static_cast<std::uint16_t>(slot[i]), static_cast<std::uint16_t>(slot[j]), 0});
    };
    std::function<void(int, int, int)> merge = [&](int lo, int hi, int r) {
        const int step = r * 2;
        if (step < hi - lo) {
            merge(lo, hi, step);
            merge(lo + r, hi, step);
            for (int i = lo + r; i < hi - r; i += step) compare(i, i + r);
        } else {
            compare(lo, lo + r);
        }
    };
    std::function<void(int, int)> sort = [&](int lo, int hi) {
        if (hi - lo + 1 <= block) return;
        const int mid = lo + (hi - lo) / 2;
        sort(lo, mid);
        sort(mid + 1, hi);
        merge(lo, hi, 1);
    };
    sort(0, wires - 1);
    net.sorted_slot = slot;
    return net;
}

int pow2_at_least(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

// Sorting n values (the samples of one column of a box).
Network column_network(int n) {
    const int p = pow2_at_least(n);
    std::vector<int> slot(p, kInf);
    for (int k = 0; k < n; ++k) slot[k] = k;
    return build(p, 1, slot);
}

// The median of n sorted columns of n values; slot c·n + k is rank k of column c.
Network median_network(int n) {
    const int p = pow2_at_least(n);
    std::vector<int> slot(p * p, kInf);
    for (int c = 0; c < n; ++c)
        for (int k = 0; k < n; ++k) slot[c * p + k] = c * n + k;
    Network full = build(p * p, p, slot);
    const int median = full.sorted_slot[(n * n) / 2];
    // Keep only the steps the median depends on, and of those only the half
    // (min or max) that is used later.
    std::vector<char> need(n * n, 0);
    need[median] = 1;
    Network net;
    for (auto it = full.steps.rbegin(); it != full.steps.rend(); ++it) {
        const bool na = need[it->a], nb = need[it->b];
        if (!na && !nb) continue;
        net.steps.push_back({it->a, it->b, static_cast<std::uint8_t>(na && nb ? 0 : na ? 1 : 2)});
        need[it->a] = need[it->b] = 1;
    }
    std::reverse(net.steps.begin(), net.steps.end());
    net.out = median;
    return net;
}

struct Networks {
    Network column, median;
};

const Networks& networks(int radius) {
    static const std::array<Networks, 3> all = [] {
        std::array<Networks, 3> a;
        for (int r = 1; r <= 3; ++r) a[r - 1] = {column_network(2 * r + 1), median_network(2 * r + 1)};
        return a;
    }();
    return all[radius - 1];
}

using Block = std::uint16_t[kLanes];

[[gnu::always_inline]] inline void run_steps(const std::vector<Step>& steps, Block* reg) {
    for (const Step& st : steps) {
        std::uint16_t* __restrict a = reg[st.a];
        std::uint16_t* __restrict b = reg[st.b];
        switch (st.kind) {
            case 0:
                for (int l = 0; l < kLanes; ++l) {
                    const std::uint16_t x = a[l], y = b[l];
                    a[l] = std::min(x, y);
                    b[l] = std::max(x, y);
                }
                break;
            case 1:
                for (int l = 0; l < kLanes; ++l) a[l] = std::min(a[l], b[l]);
                break;
            default:
                for (int l = 0; l < kLanes; ++l) b[l] = std::max(a[l], b[l]);
                break;
        }
    }
}

// One output row. `rows` points at the first of the box's 2r + 1 source rows;
// `sorted` receives, for rank k, the row of column values of that rank.
HVK_VECTOR_CLONES
void filter_row(const unsigned short* rows, const unsigned short* centre, unsigned short* out, int width, int n,
                double power, const Networks& nets, std::uint16_t* sorted) {
    Block reg[49];
    // Sort every column of the box: blocks of kLanes columns, the last block
    // moved back so that it ends at the row's end.
    for (int x0 = 0;; x0 += kLanes) {
        if (x0 + kLanes > width) x0 = width - kLanes;
        for (int k = 0; k < n; ++k) std::memcpy(reg[k], rows + static_cast<long>(k) * width + x0, sizeof(Block));
        run_steps(nets.column.steps, reg);
        for (int k = 0; k < n; ++k) std::memcpy(sorted + static_cast<long>(k) * width + x0, reg[nets.column.sorted_slot[k]], sizeof(Block));
        if (x0 + kLanes >= width) break;
    }
    const int r = n / 2;
    const int last = width - r - kLanes;  // the last block's first output column
    for (int x0 = r;; x0 += kLanes) {
        if (x0 > last) x0 = last;
        const int left = x0 - r;
        for (int c = 0; c < n; ++c)
            for (int k = 0; k < n; ++k)
                std::memcpy(reg[c * n + k], sorted + static_cast<long>(k) * width + left + c, sizeof(Block));
        std::uint16_t lo[kLanes], hi[kLanes];
        const std::uint16_t* top = sorted + left;
        const std::uint16_t* bottom = sorted + static_cast<long>(n - 1) * width + left;
        for (int l = 0; l < kLanes; ++l) {
            lo[l] = top[l];
            hi[l] = bottom[l];
        }
        for (int c = 1; c < n; ++c)
            for (int l = 0; l < kLanes; ++l) {
                lo[l] = std::min(lo[l], top[c + l]);
                hi[l] = std::max(hi[l], bottom[c + l]);
            }
        run_steps(nets.median.steps, reg);
        const std::uint16_t* med = reg[nets.median.out];
        const unsigned short* s = centre + x0;
        unsigned short* o = out + x0;
        for (int l = 0; l < kLanes; ++l) {
            // |med − s| > trunc(range × power) exactly when |med − s| > range × power.
            const int diff = std::abs(static_cast<int>(med[l]) - static_cast<int>(s[l]));
            const double limit = static_cast<double>(hi[l] - lo[l]) * power;
            o[l] = static_cast<double>(diff) > limit ? med[l] : s[l];
        }
        if (x0 >= last) break;
    }
}

// Rows too narrow for a block: the plain way.
void filter_row_narrow(const unsigned short* rows, const unsigned short* centre, unsigned short* out, int width,
                       int n, double power) {
    const int r = n / 2;
    std::uint16_t box[49];
    for (int x = r; x < width - r; ++x) {
        int m = 0;
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < n; ++c) box[m++] = rows[static_cast<long>(k) * width + x - r + c];
        std::sort(box, box + m);
        const int med = box[m / 2];
        const int diff = std::abs(med - static_cast<int>(centre[x]));
        out[x] = static_cast<double>(diff) > static_cast<double>(box[m - 1] - box[0]) * power
                     ? static_cast<unsigned short>(med)
                     : centre[x];
    }
}

}  // namespace

void conditional_median(const unsigned short* src, unsigned short* dst, int width, int height, int first_row,
                        int radius, double power) {
    if (radius < 1 || radius > 3 || width <= 2 * radius) return;
    const int n = 2 * radius + 1;
    const Networks& nets = networks(radius);
    std::vector<std::uint16_t> sorted(static_cast<std::size_t>(n) * width);
    for (int y = first_row + radius; y <= height - radius - 1; ++y) {
        const unsigned short* rows = src + static_cast<long>(y - radius) * width;
        const unsigned short* centre = src + static_cast<long>(y) * width;
        unsigned short* out = dst + static_cast<long>(y) * width;
        if (width - 2 * radius >= kLanes)
            filter_row(rows, centre, out, width, n, power, nets, sorted.data());
        else
            filter_row_narrow(rows, centre, out, width, n, power);
    }
}
