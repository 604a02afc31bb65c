#include "camera/field_kernels.h"

// ⌊m / 257⌋ for 0 ≤ m ≤ 65535 by a multiply and a shift: 257 × 65281 is
// 2^24 + 1, and the error term stays below 2^24 over that range.
static inline int bin_of(int m) { return static_cast<int>((static_cast<unsigned>(m) * 65281u) >> 24); }

// The tests on a / c are made on integers: with a and c below 60000 the
// single-precision quotient can never round across 0.75 or 1.5, so
// a / c > 0.75 is 4a > 3c and a / c < 1.5 is 2a < 3c, exactly.
void field_ratio_row(const unsigned short* above, const unsigned short* row, const unsigned short* below, int b,
                     int x0, int x1, float* ratio, int* bin) {
    for (int x = x0; x <= x1; ++x) {
        const int a = above[x] - b;
        const int m = row[x] - b;
        const int c = below[x] - b;
        // Every test is made without a branch, so the loop runs on whole
        // vectors of samples.
        const int use = (a > 2000) & (a < 60000) & (c > 2000) & (c < 60000) & (m >= 0) & (4 * a > 3 * c) &
                        (2 * a < 3 * c);
        // (a + c) × 0.5 is exact in single precision. Where the sample is not
        // used the quotient is of no account and is left to be overwritten.
        ratio[x - x0] = static_cast<float>(m) / (static_cast<float>(a + c) * 0.5f);
        bin[x - x0] = use ? bin_of(m & 0xffff) : -1;
    }
}

// "Darker than the mean of its neighbours" is 1 − 2m / (a + c) > 0 in single
// precision; with a + c at most 131070 the quotient cannot round up to 1, so
// the test is 2m < a + c on integers, exactly.
void field_correct_row(const unsigned short* above, unsigned short* row, const unsigned short* below, int b,
                       int x0, int x1, float intercept, float slope) {
    for (int x = x0; x <= x1; ++x) {
        const int a0 = above[x] - b, m0 = row[x] - b, c0 = below[x] - b;
        const int a = a0 > 0 ? a0 : 0, m = m0 > 0 ? m0 : 0, c = c0 > 0 ? c0 : 0;
        const float f = intercept + slope * static_cast<float>(bin_of(m));
        const int use = (2 * m < a + c) & (f > 0.0f);
        // The quotient is worked out for every sample and kept where used.
        // Limit before converting: a tiny factor would overflow an int, and a
        // sample not used may give anything at all.
        const float q = static_cast<float>(m) / f;
        const float limited_q = q < 65536.0f ? (q > 0.0f ? q : 0.0f) : 65536.0f;
        const int v = static_cast<int>(limited_q) + b;
        const int limited = v < 0 ? 0 : (v > 65535 ? 65535 : v);
        row[x] = use ? static_cast<unsigned short>(limited) : row[x];
    }
}
