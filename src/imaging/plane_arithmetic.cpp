/*
 * Combines two sample arrays in place, as a subtraction clamped at zero or a truncated mean, or
 * copies every other row between two plane views.
 */
#include "imaging/plane_arithmetic.h"

#include <cstring>

void subtract_samples(unsigned short* image, const unsigned short* trial, long count) {
    for (long i = 0; i < count; ++i) {
        image[i] = trial[i] < image[i] ? static_cast<unsigned short>(image[i] - trial[i]) : 0;
    }
}

void average_samples(unsigned short* image, const unsigned short* trial, long count) {
    for (long i = 0; i < count; ++i) {
        // Widening to unsigned keeps the sum from wrapping: 65535 + 65535 = 131070, halved to
        // 65535.
        image[i] = static_cast<unsigned short>((static_cast<unsigned>(image[i]) + trial[i]) / 2);
    }
}

void copy_even_rows(MutablePlaneSpan to, PlaneSpan from) {
    if (!to.samples || !from.samples || to.samples == from.samples || to.width <= 0) return;
    for (long y = 0; y < to.height; y += 2) {
        const long at = y * to.width;
        std::memcpy(to.samples + at, from.samples + at, sizeof(unsigned short) * static_cast<std::size_t>(to.width));
    }
}
