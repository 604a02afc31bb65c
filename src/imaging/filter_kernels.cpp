/*
 * Convolutions, an unsharp mask and a gradient subtraction over the rows of a 16-bit plane.
 * convolve_rows sends six size, kernel and divisor combinations to a row loop specialised at
 * compile time, but only when a row holds at least kLanes outputs; every other call uses plain
 * nested sums. Both paths clamp with clamp_result. unsharp_rows keeps running column sums, so each
 * box mean costs a constant amount per pixel. gradient_rows subtracts a bilinear blend of four
 * corner values in place, using a corrected reciprocal quotient.
 */
#include "imaging/filter_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/vector_clones.h"

// Kernels stored row by row: 9 entries for a 3 × 3 box, 25 for a 5 × 5 box. The weights of 0 and 1
// sum to their divisors, 16 and 80, and those of 2 to 5 each sum to 1, so a flat area keeps its
// value.
constexpr int mask[6][25] = {
    {1, 2, 1, 2, 4, 2, 1, 2, 1},
    {0, 1, 2, 1, 0, 1, 4, 8, 4, 1, 2, 8, 16, 8, 2, 1, 4, 8, 4, 1, 0, 1, 2, 1, 0},
    {0, -1, 0, -1, 5, -1, 0, -1, 0},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 25, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, -1, -1, -1, 0, -1, 1, 1, 1, -1, -1, 1, 5, 1, -1, -1, 1, 1, 1, -1, 0, -1, -1, -1, 0},
    {0, 0, -1, 0, 0, 0, -1, -1, -1, 0, -1, -1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0},
};

namespace {

constexpr int kLanes = 32;

// Sums above 65280 go to 65535 and negative sums go to 0; for example, 65300 becomes 65535.
[[gnu::always_inline]] inline unsigned short clamp_result(int t) {
    return t > 65280 ? 65535 : t < 0 ? 0 : static_cast<unsigned short>(t);
}

// One row of a convolution whose size, weights and divisor the compiler knows:
// zero weights vanish, the rest become shifts and adds, and the division by a
// constant becomes a multiplication. Blocks of kLanes outputs; the last block
// is moved back to end at the row's last output.
template <int Rad, int Mask, int Divisor>
[[gnu::always_inline]] inline void convolve_row_fixed(const unsigned short* src, unsigned short* out, int width) {
    constexpr int n = 2 * Rad + 1;
    const int first = Rad, last = width - Rad - kLanes;
    for (int x0 = first;; x0 += kLanes) {
        // With width 100 and Rad 2, last is 100 − 2 − 32 = 66, so the blocks start at 2, 34 and
        // 66. The last block ends at column 97 and recomputes part of the block before it with the
        // same results.
        if (x0 > last) x0 = last;
        int sum[kLanes] = {};
#pragma GCC unroll 25
        for (int k = 0; k < n * n; ++k) {
            const int w = mask[Mask][k];
            if (w == 0) continue;
            // Tap k lies k / n − Rad rows and k % n − Rad columns from the output sample.
            const unsigned short* in = src + static_cast<long>(k / n - Rad) * width + (x0 + k % n - Rad);
            for (int l = 0; l < kLanes; ++l) sum[l] += w * in[l];
        }
        // Integer division truncates towards zero, so a sum between −Divisor and 0 gives 0 rather
        // than a negative value.
        for (int l = 0; l < kLanes; ++l) out[x0 + l] = clamp_result(sum[l] / Divisor);
        if (x0 >= last) break;
    }
}

template <int Rad, int Mask, int Divisor>
HVK_VECTOR_CLONES void convolve_fixed(const unsigned short* src, unsigned short* dst, int width, int y_first,
                                      int y_last) {
    for (int y = y_first; y <= y_last; ++y)
        convolve_row_fixed<Rad, Mask, Divisor>(src + static_cast<long>(y) * width, dst + static_cast<long>(y) * width,
                                               width);
}

// Any other size, kernel or divisor: the plain nested sums.
void convolve_any(const unsigned short* src, unsigned short* dst, int width, int y_first, int y_last, int rad,
                  int masknum, int divisor) {
    for (int y = y_first; y <= y_last; ++y) {
        for (int x = rad; x <= width - rad - 1; ++x) {
            int sum = 0, k = 0;
            for (int r = y - rad; r <= y + rad; ++r)
                for (int c = x - rad; c <= x + rad; ++c) sum += src[static_cast<long>(r) * width + c] * mask[masknum][k++];
            dst[static_cast<long>(y) * width + x] = clamp_result(sum / divisor);
        }
    }
}

}  // namespace

void convolve_rows(const unsigned short* src, unsigned short* dst, int width, int y_first, int y_last, int rad,
                   int masknum, int divisor) {
    if (y_first > y_last || masknum < 0 || masknum > 5 || divisor == 0) return;
    // The block loop needs at least kLanes outputs per row; otherwise last would lie before first.
    if (width - 2 * rad >= kLanes) {
        using Fn = void (*)(const unsigned short*, unsigned short*, int, int, int);
        Fn fn = nullptr;
        if (rad == 1 && masknum == 0 && divisor == 16) fn = convolve_fixed<1, 0, 16>;
        if (rad == 1 && masknum == 2 && divisor == 1) fn = convolve_fixed<1, 2, 1>;
        if (rad == 2 && masknum == 1 && divisor == 80) fn = convolve_fixed<2, 1, 80>;
        if (rad == 2 && masknum == 3 && divisor == 1) fn = convolve_fixed<2, 3, 1>;
        if (rad == 2 && masknum == 4 && divisor == 1) fn = convolve_fixed<2, 4, 1>;
        if (rad == 2 && masknum == 5 && divisor == 1) fn = convolve_fixed<2, 5, 1>;
        if (fn) {
            fn(src, dst, width, y_first, y_last);
            return;
        }
    }
    convolve_any(src, dst, width, y_first, y_last, rad, masknum, divisor);
}

// ---- Unsharp mask ----

namespace {

HVK_VECTOR_CLONES
void unsharp_impl(const unsigned short* src, unsigned short* dst, int width, int y_first, int y_last, int r, int p,
                  void (*after_row)()) {
    const int n = 2 * r + 1;
    const int area = n * n;
    const double inv = 1.0 / area;
    // pre has one more entry than the row, so that pre[x + r + 1] is defined up to the row's end.
    std::vector<int> col(static_cast<std::size_t>(width)), pre(static_cast<std::size_t>(width) + 1);
    // Column sums of the first box's rows; each later row adds one row and drops one.
    for (int x = 0; x < width; ++x) {
        int s = 0;
        for (int yy = y_first - r; yy <= y_first + r; ++yy) s += src[static_cast<long>(yy) * width + x];
        col[static_cast<std::size_t>(x)] = s;
    }
    for (int y = y_first; y <= y_last; ++y) {
        if (y > y_first) {
            const unsigned short* add = src + static_cast<long>(y + r) * width;
            const unsigned short* drop = src + static_cast<long>(y - r - 1) * width;
            int* c = col.data();
            // Sliding down one row adds source row y + r and drops row y − r − 1. Rows y_first − r
            // through y_last + r must therefore lie in the plane.
            for (int x = 0; x < width; ++x) c[x] += add[x] - drop[x];
        }
        // Running sum along the row: the box sum at x is pre[x + r + 1] − pre[x − r].
        int running = 0;
        pre[0] = 0;
        for (int x = 0; x < width; ++x) {
            running += col[static_cast<std::size_t>(x)];
            pre[static_cast<std::size_t>(x) + 1] = running;
        }
        const unsigned short* s = src + static_cast<long>(y) * width;
        unsigned short* out = dst + static_cast<long>(y) * width;
        const int* box = pre.data();
        for (int x = r; x <= width - r - 2; ++x) {
            const int sum = box[x + r + 1] - box[x - r];
            // trunc(sum / area): the quotient by the reciprocal, put right by one step.
            int av = static_cast<int>(sum * inv);
            av += (av + 1) * area <= sum;
            av -= av * area > sum;
            const int v = s[x];
            // The sample moves away from its box mean by p times the difference; for example, v =
            // 1000, av = 900 and p = 2 give 1200.
            out[x] = clamp_result(v + (v - av) * p);
        }
        if (after_row) after_row();
    }
}

}  // namespace

void unsharp_rows(const unsigned short* src, unsigned short* dst, int width, int y_first, int y_last, int r, int p,
                  void (*after_row)()) {
    // A row narrower than 2r + 2 has no output column, so nothing is written.
    if (y_first > y_last || r < 1 || width < 2 * r + 2) return;
    unsharp_impl(src, dst, width, y_first, y_last, r, p, after_row);
}

// ---- Gradient filter ----

namespace {

// The quotient from the correctly rounded reciprocal and one fused correction
// step is the correctly rounded quotient (a test checks every numerator the
// filter can meet).
[[gnu::always_inline]] inline double quotient(double p, double divisor, double inv) {
    const double q = p * inv;
    // The inner fma gives the exact residual p − q × divisor, and one step of that residual times
    // inv corrects q.
    return std::fma(std::fma(-q, divisor, p), inv, q);
}

HVK_VECTOR_CLONES
void gradient_impl(unsigned short* plane, int width, int height, int y_first, double a, double b, double c, double d,
                   double divisor) {
    const double inv = 1.0 / divisor;
    const double H = height, W = width;
    // Works in place on every column of rows y_first up to the last row.
    for (int y = y_first; y < height; ++y) {
        unsigned short* row = plane + static_cast<long>(y) * width;
        const double hy = H - y, yy = y;
        for (int x = 0; x < width; ++x) {
            const double xx = x, wx = W - x;
            // The four weights are bilinear in position. At (0, 0) only the a term is non-zero,
            // and it is H × W / divisor × a.
            const double g = quotient(hy * wx, divisor, inv) * a + quotient(hy * xx, divisor, inv) * b +
                             quotient(wx * yy, divisor, inv) * c + quotient(yy * xx, divisor, inv) * d;
            const unsigned short s = row[x];
            // The subtracted amount is g truncated; a sample not above g becomes 0. For example, s
            // = 500 and g = 120.7 give 380.
            row[x] = static_cast<double>(s) > g ? static_cast<unsigned short>(s - static_cast<int>(g)) : 0;
        }
    }
}

}  // namespace

// Exposes the filter's quotient with its reciprocal computed on the spot, so each numerator can be
// checked on its own.
double gradient_quotient(double p, double divisor) { return quotient(p, divisor, 1.0 / divisor); }

void gradient_rows(unsigned short* plane, int width, int height, int y_first, double a, double b, double c, double d,
                   double divisor) {
    gradient_impl(plane, width, height, y_first, a, b, c, d, divisor);
}


