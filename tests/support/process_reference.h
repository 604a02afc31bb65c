// Plain implementations of the processing operations, written straight from
// their descriptions with no concern for speed. The tests compare the
// program's fast versions with these sample for sample, and the benchmarks
// time both side by side.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace reference {

// Conditional median: the box's minimum, then the maximum extracted k times
// (each extracted value replaced by 0); the first is the maximum, the k-th the
// median. `work` must hold a copy of `plane`; only replaced samples change.
inline void conditional_median(const unsigned short* plane, unsigned short* work, int width, int height, int st,
                               int r, double p) {
    const int n = (2 * r + 1) * (2 * r + 1);
    const int k = n / 2 + 1;
    for (int y = st + r; y <= height - r - 1; ++y) {
        for (int x = r; x <= width - r - 1; ++x) {
            int box[49];
            int m = 0;
            for (int yy = y - r; yy <= y + r; ++yy)
                for (int xx = x - r; xx <= x + r; ++xx) box[m++] = plane[yy * width + xx];
            int lo = box[0];
            for (int i = 1; i < n; ++i)
                if (box[i] < lo) lo = box[i];
            int hi = 0, med = 0;
            for (int e = 0; e < k; ++e) {
                int best = 0;
                for (int i = 1; i < n; ++i)
                    if (box[i] > box[best]) best = i;
                if (e == 0) hi = box[best];
                med = box[best];
                box[best] = 0;
            }
            const int limit = static_cast<int>(static_cast<double>(hi - lo) * p);
            const int s = plane[y * width + x];
            if (std::abs(med - s) > limit) work[y * width + x] = static_cast<unsigned short>(med);
        }
    }
}

// Convolution: the nested sums over the box, kernel ints counted 0, 1, 2, …
// row by row; `dst` receives rows y_first … y_last, columns rad … width − rad − 1.
inline void convolve(const unsigned short* src, unsigned short* dst, int width, int y_first, int y_last, int rad,
                     const int* kernel, int divisor) {
    for (int y = y_first; y <= y_last; ++y) {
        for (int x = rad; x <= width - rad - 1; ++x) {
            std::int32_t sum = 0;
            int k = 0;
            for (int r = y - rad; r <= y + rad; ++r)
                for (int c = x - rad; c <= x + rad; ++c) sum += src[r * width + c] * kernel[k++];
            const std::int32_t t = sum / divisor;
            dst[y * width + x] = t > 65280 ? 65535 : t < 0 ? 0 : static_cast<unsigned short>(t);
        }
    }
}

// Unsharp mask: the box sum recomputed for every sample, divided in floating point.
inline void unsharp(const unsigned short* src, unsigned short* dst, int width, int y_first, int y_last, int r, int p) {
    for (int y = y_first; y <= y_last; ++y) {
        for (int x = r; x <= width - r - 2; ++x) {
            std::int32_t sum = 0;
            for (int yy = y - r; yy <= y + r; ++yy)
                for (int xx = x - r; xx <= x + r; ++xx) sum += src[yy * width + xx];
            const int av = static_cast<int>(sum / std::pow(2 * r + 1, 2.0));
            const int s = src[y * width + x];
            const int t = s + (s - av) * p;
            dst[y * width + x] = t > 65280 ? 65535 : t < 0 ? 0 : static_cast<unsigned short>(t);
        }
    }
}

// Gradient correction with the four divisions written out for every sample.
inline void gradient(unsigned short* plane, int width, int height, int y_first, double a, double b, double c,
                     double d, double divisor) {
    const float H = static_cast<float>(height), W = static_cast<float>(width);
    for (int y = y_first; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double g = ((H - y) * (W - x) / divisor) * a + ((H - y) * x / divisor) * b +
                             ((W - x) * y / divisor) * c + (static_cast<double>(y) * x / divisor) * d;
            unsigned short& s = plane[y * width + x];
            if (s > g)
                s = static_cast<unsigned short>(s - static_cast<int>(g));
            else
                s = 0;
        }
    }
}

// A contrast curve applied one sample at a time.
inline void apply_curve(unsigned short* samples, long count, const unsigned short* table) {
    for (long i = 0; i < count; ++i) samples[i] = static_cast<unsigned short>(table[samples[i] / 2] * 2);
}

}  // namespace reference
