#include "camera/frame_assembly.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "camera/field_kernels.h"
#include "imaging/conditional_median.h"

namespace {

constexpr int kRowBytes = kFullWidth * 2;        // 1504 bytes per full-width row

}  // namespace

// ---- Pieces ----

void place_field(const unsigned char* src, unsigned short* plane, int line) {
    auto* dest = reinterpret_cast<unsigned char*>(plane);
    for (int r = 0; r < kFieldRows; ++r)
        std::memcpy(dest + static_cast<std::size_t>(2 * r + line) * kRowBytes, src + static_cast<std::size_t>(r) * kRowBytes,
                    kRowBytes);
}

int focus_peak(const unsigned short* frame) {
    int p = 0;
    for (int r = 12; r <= 125; ++r) {
        const unsigned short* row = frame + r * kFocusSize;
        const unsigned short* above = row - kFocusSize;
        for (int c = 5; c <= 125; ++c) {
            // A sample only counts when the one above is bright too, so a lone
            // hot pixel does not pass for a star.
            if (row[c] / 4 > p && above[c] / 4 > p) p = row[c] / 4;
        }
    }
    return p;
}

int focus_gain_factor(int step) {
    // Steps 12 … 16 give 16, 8, 4, 2, 1. The camera dialog also allows 10 and
    // 11; we continue the same doubling there (64 and 32).
    if (step >= 16) return 1;
    if (step <= 0) return 65535;
    return std::min(1 << (16 - step), 65535);
}

int guider_gain_factor(int step) {
    switch (step) {
        case 5: return 8;
        case 6: return 4;
        case 7: return 2;
        default: return 1;
    }
}

void apply_gain(unsigned short* samples, long count, int factor) {
    if (!samples || factor == 1) return;
    const auto f = static_cast<std::uint32_t>(factor);
    for (long i = 0; i < count; ++i)
        samples[i] = static_cast<unsigned short>(std::min<std::uint32_t>(samples[i] * f, 65535u));
}

void guider_dark_subtract(unsigned short* frame, const unsigned short* dark) {
    for (long i = 0; i < kGuiderSamplesRead; ++i)
        frame[i] = frame[i] > dark[i] ? static_cast<unsigned short>(frame[i] - dark[i]) : 0;
}

void guider_noise_filter(unsigned short* frame, unsigned short* work) {
    constexpr int w = kGuiderWidth;
    // 0.6 as a float gives the same limits as 0.6 for every 16-bit range (a
    // test checks them all) and lets the filter decide in single precision.
    conditional_median(frame, work, w, kGuiderHeight, 0, 1, 0.6f);
    // Only the filtered interior goes back; the border rows and columns stay.
    for (int y = 1; y <= kGuiderHeight - 2; ++y)
        std::memcpy(frame + y * w + 1, work + y * w + 1, (w - 2) * sizeof(unsigned short));
}

// ---- Frame assembly ----

void fill_binned(unsigned short* fredptr) {
    for (int y = 1; y <= kFullHeight - 3; y += 2) {
        const unsigned short* above = fredptr + (y - 1) * kFullWidth;
        const unsigned short* below = above + 2 * kFullWidth;
        unsigned short* row = fredptr + y * kFullWidth;
        for (int x = 0; x < kFullWidth; ++x)
            row[x] = static_cast<unsigned short>((static_cast<unsigned>(above[x]) + below[x]) / 2);
    }
}

void correct_variation(unsigned short* fredptr) {
    constexpr int w = kFullWidth;
    auto at = [fredptr](int y, int x) { return static_cast<int>(fredptr[y * w + x]); };

    // 1. Bias: 8/10 of the mean of the dark samples (below 4000) in row 0.
    long sum = 0;
    long n = 0;
    for (int x = 1; x < w; ++x) {
        if (at(0, x) < 4000) {
            sum += at(0, x);
            ++n;
        }
    }
    const int b = n ? static_cast<int>(sum / n * 8 / 10) : 0;

    // 2. Ratio of each odd-row sample to the mean of its neighbours, binned by
    // the sample's brightness (257 levels per bin), from well-exposed places
    // where the two neighbours agree. The ratios of a row are computed
    // together, then added to their bins in the order of the samples.
    constexpr int x0 = 10, x1 = 740, n_row = x1 - x0 + 1;
    float ratio[257] = {};
    long count[257] = {};
    // Each bin's sum is a chain of additions that must be made in the order
    // of the samples, and the chains of the even bins and of the odd bins
    // never meet: where the processor packs a row's used samples by the
    // parity of their bin in one vector pass, the two chains are added side
    // by side, each bin getting exactly the additions, in exactly the order,
    // of one pass over the row.
    if (field_ratio_row_packed_is_vectorised()) {
        float even_ratio[n_row + 16], odd_ratio[n_row + 16];
        int even_bin[n_row + 16], odd_bin[n_row + 16];
        for (int y = 7; y <= 571; y += 2) {
            const unsigned short* row = fredptr + y * w;
            int n_odd = 0;
            const int n_even = field_ratio_row_packed(row - w, row, row + w, b, x0, x1, even_ratio, even_bin,
                                                      odd_ratio, odd_bin, &n_odd);
            field_ratio_sums_pair(even_ratio, even_bin, n_even, odd_ratio, odd_bin, n_odd, ratio, count);
        }
    } else {
        float row_ratio[n_row];
        int row_bin[n_row];
        for (int y = 7; y <= 571; y += 2) {
            const unsigned short* row = fredptr + y * w;
            field_ratio_row(row - w, row, row + w, b, x0, x1, row_ratio, row_bin);
            field_ratio_sums(row_ratio, row_bin, n_row, ratio, count);
        }
    }

    // 3. Mean ratio of each inner bin.
    for (int k = 1; k <= 255; ++k)
        if (count[k] > 1) ratio[k] /= static_cast<float>(count[k]);

    // 4. Straight line through the mean ratios against the bin number.
    float bins = 0.0f, ksum = 0.0f, ysum = 0.0f;
    for (int k = 1; k <= 255; ++k) {
        if (count[k] > 0) {
            bins += 1.0f;
            ksum += static_cast<float>(k);
            ysum += ratio[k];
        }
    }
    if (bins == 0.0f) return;
    const float kbar = ksum / bins;
    const float ybar = ysum / bins;
    float sxx = 0.0f, sxy = 0.0f;
    for (int k = 1; k <= 255; ++k) {
        if (count[k] > 0) {
            const float dk = static_cast<float>(k) - kbar;
            sxx += dk * dk;
            sxy += dk * (ratio[k] - ybar);
        }
    }
    sxx /= bins;
    sxy /= bins;
    if (sxx == 0.0f) return;
    const float slope = sxy / sxx;
    const float intercept = ybar - slope * kbar;

    // 5. Divide every odd-row sample that is darker than its neighbours' mean
    // by the fitted ratio for its brightness.
    for (int y = 3; y <= 575; y += 2) {
        unsigned short* row = fredptr + y * w;
        field_correct_row(row - w, row, row + w, b, 1, w - 1, intercept, slope);
    }
}

