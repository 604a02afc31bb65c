#include "camera/field_kernels.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

// On x86-64 each row function is also built for AVX-512 (x86-64-v4) and for
// AVX2, and the best the processor runs is picked when the program starts;
// the arithmetic is the same IEEE single precision every way (and never
// fused), so the results are too.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define HVK_ROW_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define HVK_ROW_CLONES
#endif

// ⌊m / 257⌋ for 0 ≤ m ≤ 65535 by a multiply and a shift: 257 × 65281 is
// 2^24 + 1, and the error term stays below 2^24 over that range.
static inline int bin_of(int m) { return static_cast<int>((static_cast<unsigned>(m) * 65281u) >> 24); }

// The tests on a / c are made on integers: with a and c below 60000 the
// single-precision quotient can never round across 0.75 or 1.5, so
// a / c > 0.75 is 4a > 3c and a / c < 1.5 is 2a < 3c, exactly.
HVK_ROW_CLONES void field_ratio_row(const unsigned short* above, const unsigned short* row,
                                    const unsigned short* below, int b, int x0, int x1, float* ratio, int* bin) {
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
HVK_ROW_CLONES void field_correct_row(const unsigned short* above, unsigned short* row,
                                      const unsigned short* below, int b, int x0, int x1, float intercept,
                                      float slope) {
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

// A run of samples in one bin is summed in a register and written back when
// the bin changes. A sample not used continues the run with a ratio of 0 and
// no count: the sums are never negative, so adding +0 leaves them exactly as
// they were, and there is no branch on whether a sample is used.
void field_ratio_sums(const float* ratio, const int* bin, int n, float* sum, long* count) {
    int cur = -1;
    float run = 0.0f;
    long run_n = 0;
    int i = 0;
    for (; i < n && bin[i] < 0; ++i) {
    }
    if (i == n) return;
    cur = bin[i];
    run = sum[cur];
    for (; i < n; ++i) {
        const int used = bin[i] >= 0;
        const int k = used ? bin[i] : cur;
        if (k != cur) {
            sum[cur] = run;
            count[cur] += run_n;
            cur = k;
            run = sum[k];
            run_n = 0;
        }
        run += used ? ratio[i] : 0.0f;
        run_n += used;
    }
    sum[cur] = run;
    count[cur] += run_n;
}

int field_pack_parity(const float* ratio, const int* bin, int n, int parity, float* out_ratio, int* out_bin) {
    int j = 0;
    for (int i = 0; i < n; ++i) {
        // Every sample is written and only the kept ones are stepped past,
        // so there is no branch on the data.
        out_ratio[j] = ratio[i];
        out_bin[j] = bin[i];
        j += (bin[i] >= 0) & ((bin[i] & 1) == parity);
    }
    return j;
}

bool field_ratio_row_packed_is_vectorised() {
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    return avx512;
#else
    return false;
#endif
}

// Both runs advance one sample a step while both rows last; what is left of
// the longer row goes through field_ratio_sums, which takes up its bin's sum
// where this left it.
void field_ratio_sums_pair(const float* even_ratio, const int* even_bin, int n_even, const float* odd_ratio,
                           const int* odd_bin, int n_odd, float* sum, long* count) {
    const int both = n_even < n_odd ? n_even : n_odd;
    if (both > 0) {
        int ce = even_bin[0], co = odd_bin[0];
        float se = sum[ce], so = sum[co];
        long ne = 0, no = 0;
        for (int i = 0; i < both; ++i) {
            const int ke = even_bin[i], ko = odd_bin[i];
            if (ke != ce) {
                sum[ce] = se;
                count[ce] += ne;
                ce = ke;
                se = sum[ke];
                ne = 0;
            }
            if (ko != co) {
                sum[co] = so;
                count[co] += no;
                co = ko;
                so = sum[ko];
                no = 0;
            }
            se += even_ratio[i];
            so += odd_ratio[i];
            ++ne;
            ++no;
        }
        sum[ce] = se;
        count[ce] += ne;
        sum[co] = so;
        count[co] += no;
    }
    field_ratio_sums(even_ratio + both, even_bin + both, n_even - both, sum, count);
    field_ratio_sums(odd_ratio + both, odd_bin + both, n_odd - both, sum, count);
}

static int ratio_row_packed_plain(const unsigned short* above, const unsigned short* row, const unsigned short* below,
                                  int b, int x0, int x1, float* even_ratio, int* even_bin, float* odd_ratio,
                                  int* odd_bin, int* n_odd) {
    const int n = x1 - x0 + 1;
    float ratio[1024];
    int bin[1024];
    int done = 0, n_even = 0;
    *n_odd = 0;
    // In pieces of the scratch rows' length, so any width is taken.
    while (done < n) {
        const int k = n - done < 1024 ? n - done : 1024;
        field_ratio_row(above, row, below, b, x0 + done, x0 + done + k - 1, ratio, bin);
        n_even += field_pack_parity(ratio, bin, k, 0, even_ratio + n_even, even_bin + n_even);
        *n_odd += field_pack_parity(ratio, bin, k, 1, odd_ratio + *n_odd, odd_bin + *n_odd);
        done += k;
    }
    return n_even;
}

#if defined(__GNUC__) && defined(__x86_64__)
// GCC 12 takes the placeholder operands inside its AVX-512 intrinsics for
// values used before they are set; they are not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The arithmetic of field_ratio_row on sixteen columns at a time: the
// conversions of integers below 2^24 to single precision are exact, (a + c)
// × 0.5 is exact, and the quotient is the one correctly rounded IEEE
// division, so every ratio is the same to the bit. Only the kept samples'
// ratios are stored; the rest of the row (fewer than sixteen columns) goes
// the plain way.
__attribute__((target("avx512f"))) static int ratio_row_packed_avx512(
    const unsigned short* above, const unsigned short* row, const unsigned short* below, int b, int x0, int x1,
    float* even_ratio, int* even_bin, float* odd_ratio, int* odd_bin, int* n_odd) {
    const __m512i vb = _mm512_set1_epi32(b);
    const __m512i lo = _mm512_set1_epi32(2000), hi = _mm512_set1_epi32(60000);
    const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi32(1);
    const __m512i low16 = _mm512_set1_epi32(0xffff), mul = _mm512_set1_epi32(65281);
    const __m512 half = _mm512_set1_ps(0.5f);
    int x = x0, e = 0, o = 0;
    for (; x + 15 <= x1; x += 16) {
        const __m512i a = _mm512_sub_epi32(
            _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + x))), vb);
        const __m512i m = _mm512_sub_epi32(
            _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x))), vb);
        const __m512i c = _mm512_sub_epi32(
            _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x))), vb);
        const __m512i c3 = _mm512_add_epi32(c, _mm512_add_epi32(c, c));
        __mmask16 use = _mm512_cmpgt_epi32_mask(a, lo) & _mm512_cmplt_epi32_mask(a, hi) &
                        _mm512_cmpgt_epi32_mask(c, lo) & _mm512_cmplt_epi32_mask(c, hi) &
                        _mm512_cmpge_epi32_mask(m, zero);
        use &= _mm512_cmpgt_epi32_mask(_mm512_slli_epi32(a, 2), c3) &
               _mm512_cmplt_epi32_mask(_mm512_slli_epi32(a, 1), c3);
        const __m512 ratio =
            _mm512_div_ps(_mm512_cvtepi32_ps(m), _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_add_epi32(a, c)), half));
        const __m512i bin = _mm512_srli_epi32(_mm512_mullo_epi32(_mm512_and_si512(m, low16), mul), 24);
        const __mmask16 odd = _mm512_test_epi32_mask(bin, one);
        const __mmask16 keep_even = use & static_cast<__mmask16>(~odd), keep_odd = use & odd;
        _mm512_storeu_ps(even_ratio + e, _mm512_maskz_compress_ps(keep_even, ratio));
        _mm512_storeu_si512(even_bin + e, _mm512_maskz_compress_epi32(keep_even, bin));
        _mm512_storeu_ps(odd_ratio + o, _mm512_maskz_compress_ps(keep_odd, ratio));
        _mm512_storeu_si512(odd_bin + o, _mm512_maskz_compress_epi32(keep_odd, bin));
        e += __builtin_popcount(keep_even);
        o += __builtin_popcount(keep_odd);
    }
    int tail_odd = 0;
    if (x <= x1)
        e += ratio_row_packed_plain(above, row, below, b, x, x1, even_ratio + e, even_bin + e, odd_ratio + o,
                                    odd_bin + o, &tail_odd);
    *n_odd = o + tail_odd;
    return e;
}
#pragma GCC diagnostic pop
#endif

int field_ratio_row_packed(const unsigned short* above, const unsigned short* row, const unsigned short* below,
                           int b, int x0, int x1, float* even_ratio, int* even_bin, float* odd_ratio, int* odd_bin,
                           int* n_odd) {
#if defined(__GNUC__) && defined(__x86_64__)
    if (field_ratio_row_packed_is_vectorised())
        return ratio_row_packed_avx512(above, row, below, b, x0, x1, even_ratio, even_bin, odd_ratio, odd_bin,
                                       n_odd);
#endif
    return ratio_row_packed_plain(above, row, below, b, x0, x1, even_ratio, even_bin, odd_ratio, odd_bin, n_odd);
}
