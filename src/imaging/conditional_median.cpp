#include "imaging/conditional_median.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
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
constexpr int kMaxSteps = 320;

// One network step on two slots: a ← min(a, b) and/or b ← max(a, b).
struct Step {
    int a = 0, b = 0;
    int kind = 0;  // 0 both, 1 only the min into a, 2 only the max into b
};

// A network worked out at compile time: its steps, the slot of each rank after
// a full sort, and the slot that holds the median.
struct Network {
    std::array<Step, kMaxSteps> steps{};
    int count = 0;
    std::array<int, 64> slot{};
    int out = 0;
};

constexpr void compare(Network& net, int i, int j) {
    if (net.slot[j] == kInf) return;
    if (net.slot[i] == kInf) {
        std::swap(net.slot[i], net.slot[j]);
        return;
    }
    net.steps[net.count++] = {net.slot[i], net.slot[j], 0};
}

constexpr void merge(Network& net, int lo, int hi, int r) {
    const int step = r * 2;
    if (step < hi - lo) {
        merge(net, lo, hi, step);
        merge(net, lo + r, hi, step);
        for (int i = lo + r; i < hi - r; i += step) compare(net, i, i + r);
    } else {
        compare(net, lo, lo + r);
    }
}

// Batcher's odd-even merge sort of wires lo … hi, of which blocks of `block`
// wires are sorted already. slot[w] names the value on wire w, or kInf for a
// padding value larger than every sample; padding never needs a comparison,
// it only renames wires.
constexpr void sort(Network& net, int lo, int hi, int block) {
    if (hi - lo + 1 <= block) return;
    const int mid = lo + (hi - lo) / 2;
    sort(net, lo, mid, block);
    sort(net, mid + 1, hi, block);
    merge(net, lo, hi, 1);
}

constexpr int pow2_at_least(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

// Sorting the n values of one column of a box.
constexpr Network column_network(int n) {
    Network net;
    const int p = pow2_at_least(n);
    for (int w = 0; w < p; ++w) net.slot[w] = w < n ? w : kInf;
    sort(net, 0, p - 1, 1);
    return net;
}

// The median of n sorted columns of n values; slot c·n + k is rank k of
// column c. Only the steps the median depends on are kept, and of those only
// the half (min or max) that is used later.
constexpr Network median_network(int n) {
    Network full;
    const int p = pow2_at_least(n);
    for (int w = 0; w < p * p; ++w) full.slot[w] = (w / p < n && w % p < n) ? (w / p) * n + w % p : kInf;
    sort(full, 0, p * p - 1, p);
    Network net;
    net.out = full.slot[(n * n) / 2];
    std::array<bool, 64> need{};
    need[net.out] = true;
    std::array<Step, kMaxSteps> kept{};
    int count = 0;
    for (int i = full.count - 1; i >= 0; --i) {
        const Step st = full.steps[i];
        const bool na = need[st.a], nb = need[st.b];
        if (!na && !nb) continue;
        kept[count++] = {st.a, st.b, na && nb ? 0 : na ? 1 : 2};
        need[st.a] = need[st.b] = true;
    }
    for (int i = 0; i < count; ++i) net.steps[i] = kept[count - 1 - i];
    net.count = count;
    return net;
}

template <int N>
constexpr Network kColumn = column_network(N);
template <int N>
constexpr Network kMedian = median_network(N);

// kLanes samples as one value: GCC's vector extension, so that every min and
// max below is one or two vector instructions whatever the clone. The helpers
// passing it are always inlined and never called across an interface, so the
// note that such values are passed differently with and without AVX-512 does
// not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"
using Block = std::uint16_t __attribute__((vector_size(2 * kLanes)));

[[gnu::always_inline]] inline Block load(const std::uint16_t* p) {
    Block b;
    std::memcpy(&b, p, sizeof b);
    return b;
}
[[gnu::always_inline]] inline void store(std::uint16_t* p, Block b) { std::memcpy(p, &b, sizeof b); }
[[gnu::always_inline]] inline Block vmin(Block a, Block b) { return a < b ? a : b; }
[[gnu::always_inline]] inline Block vmax(Block a, Block b) { return a < b ? b : a; }

// The network's steps written out one after another, on slots the compiler
// keeps in registers where it can.
template <const Network& Net, std::size_t... I>
[[gnu::always_inline]] inline void run(Block* reg, std::index_sequence<I...>) {
    (
        [&] {
            constexpr Step st = Net.steps[I];
            const Block x = reg[st.a], y = reg[st.b];
            if constexpr (st.kind != 2) reg[st.a] = vmin(x, y);
            if constexpr (st.kind != 1) reg[st.b] = vmax(x, y);
        }(),
        ...);
}

template <const Network& Net>
[[gnu::always_inline]] inline void run(Block* reg) {
    run<Net>(reg, std::make_index_sequence<static_cast<std::size_t>(Net.count)>{});
}

// One output row. `rows` points at the first of the box's N source rows;
// `sorted` receives, for rank k, the row of column values of that rank.
template <int N>
[[gnu::always_inline]] inline void filter_row(const unsigned short* rows, const unsigned short* centre,
                                              unsigned short* out, int width, double power, std::uint16_t* sorted) {
    constexpr int r = N / 2;
    const float fpower = static_cast<float>(power);
    const bool float_power = static_cast<double>(fpower) == power;
    Block reg[N * N];
    // Sort every column of the box: blocks of kLanes columns, the last block
    // moved back so that it ends at the row's end.
    for (int x0 = 0;; x0 += kLanes) {
        if (x0 + kLanes > width) x0 = width - kLanes;
        for (int k = 0; k < N; ++k) reg[k] = load(rows + static_cast<long>(k) * width + x0);
        run<kColumn<N>>(reg);
        for (int k = 0; k < N; ++k) store(sorted + static_cast<long>(k) * width + x0, reg[kColumn<N>.slot[k]]);
        if (x0 + kLanes >= width) break;
    }
    const int last = width - r - kLanes;  // the last block's first output column
    for (int x0 = r;; x0 += kLanes) {
        if (x0 > last) x0 = last;
        const int left = x0 - r;
        for (int c = 0; c < N; ++c)
            for (int k = 0; k < N; ++k) reg[c * N + k] = load(sorted + static_cast<long>(k) * width + left + c);
        Block lo = reg[0], hi = reg[N - 1];
        for (int c = 1; c < N; ++c) {
            lo = vmin(lo, reg[c * N]);
            hi = vmax(hi, reg[c * N + N - 1]);
        }
        run<kMedian<N>>(reg);
        const Block med = reg[kMedian<N>.out];
        const Block s = load(centre + x0);
        const Block diff = vmax(med, s) - vmin(med, s);
        const Block range = hi - lo;
        // |med − s| > trunc(range × power) exactly when |med − s| > range × power.
        // For a power that is a float, range × power = h + e exactly, with h
        // the rounded product and e its rounding error (a fused multiply-add),
        // and d − h is exact wherever it could matter, so the test is exact in
        // single precision. Any other power: in double, where the product is exact.
        alignas(64) std::uint16_t d[kLanes], g[kLanes], t[kLanes];
        store(d, diff);
        store(g, range);
        if (float_power) {
            for (int l = 0; l < kLanes; ++l) {
                const float fr = g[l], h = fr * fpower;
                const float e = std::fma(fr, fpower, -h);
                t[l] = static_cast<float>(d[l]) - h > e ? 0xffff : 0;
            }
        } else {
            for (int l = 0; l < kLanes; ++l)
                t[l] = static_cast<double>(d[l]) > static_cast<double>(g[l]) * power ? 0xffff : 0;
        }
        const Block take = load(t);
        store(out + x0, (med & take) | (s & ~take));
        if (x0 >= last) break;
    }
}

template <int N>
[[gnu::always_inline]] inline void filter_rows(const unsigned short* src, unsigned short* dst, int width, int y_first,
                                               int y_last, double power, std::uint16_t* sorted) {
    constexpr int r = N / 2;
    for (int y = y_first; y <= y_last; ++y)
        filter_row<N>(src + static_cast<long>(y - r) * width, src + static_cast<long>(y) * width,
                      dst + static_cast<long>(y) * width, width, power, sorted);
}

HVK_VECTOR_CLONES void filter_rows_3(const unsigned short* src, unsigned short* dst, int width, int y_first,
                                     int y_last, double power, std::uint16_t* sorted) {
    filter_rows<3>(src, dst, width, y_first, y_last, power, sorted);
}
HVK_VECTOR_CLONES void filter_rows_5(const unsigned short* src, unsigned short* dst, int width, int y_first,
                                     int y_last, double power, std::uint16_t* sorted) {
    filter_rows<5>(src, dst, width, y_first, y_last, power, sorted);
}
HVK_VECTOR_CLONES void filter_rows_7(const unsigned short* src, unsigned short* dst, int width, int y_first,
                                     int y_last, double power, std::uint16_t* sorted) {
    filter_rows<7>(src, dst, width, y_first, y_last, power, sorted);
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
    const int y_first = first_row + radius, y_last = height - radius - 1;
    if (width - 2 * radius < kLanes) {
        for (int y = y_first; y <= y_last; ++y)
            filter_row_narrow(src + static_cast<long>(y - radius) * width, src + static_cast<long>(y) * width,
                              dst + static_cast<long>(y) * width, width, n, power);
        return;
    }
    std::vector<std::uint16_t> sorted(static_cast<std::size_t>(n) * width);
    if (radius == 1) filter_rows_3(src, dst, width, y_first, y_last, power, sorted.data());
    if (radius == 2) filter_rows_5(src, dst, width, y_first, y_last, power, sorted.data());
    if (radius == 3) filter_rows_7(src, dst, width, y_first, y_last, power, sorted.data());
}
