#include "imaging/centroid.h"

#include <cstdint>

namespace {

constexpr int kCentreBins = 4096;  // histogram bins of 16 sample values each
constexpr int kCentreMaxSide = 2 * kCentreMaxRadius + 1;

// The work storage of one search.
struct Box {
    std::uint32_t table[kCentreBins];                     // histogram of the box
    std::uint32_t vals[kCentreMaxSide * kCentreMaxSide];  // box samples row by row, then their weights
};

// True when the box of radius rad around (startx, starty) lies inside the
// plane. Wide arithmetic, so that no coordinate, however large, can wrap
// round into the plane.
bool box_inside(PlaneSpan p, int startx, int starty, int rad) {
    if (!p.samples || rad < 0 || rad > kCentreMaxRadius) return false;
    const long long sx = startx, sy = starty, r = rad;
    return sx - r >= 0 && sy - r >= 0 && sx + r + 1 <= p.width && sy + r + 1 <= p.height;
}

// Fills the histogram and the samples of the n × n box at (x0, y0); returns
// the box's peak.
unsigned gather_box(Box& b, PlaneSpan p, int x0, int y0, int count) {
    for (int i = 0; i < kCentreBins; ++i) b.table[i] = 0;
    unsigned peak = 0;
    std::uint32_t* out = b.vals;
    for (int y = y0; y < y0 + count; ++y) {
        const unsigned short* row = p.samples + static_cast<long>(y) * p.width;
        for (int x = x0; x < x0 + count; ++x) {
            const unsigned v = row[x];
            ++b.table[v >> 4];
            *out++ = v;
            if (v > peak) peak = v;
        }
    }
    return peak;
}

// The background bin: the fullest histogram bin, the lowest one on a tie.
int background_bin(const Box& b) {
    int bin = 0;
    std::uint32_t best = b.table[0];
    for (int i = 1; i < kCentreBins; ++i) {
        if (b.table[i] > best) {
            best = b.table[i];
            bin = i;
        }
    }
    return bin;
}

// The weighted centre of the n × n box whose scaled values are in vals, in box
// columns (xfloat) and rows (yfloat). Each cell weighs its value minus the
// box's mean, where that is positive. The accumulators start at 1, which keeps
// the division defined for an empty box and gives (1, 1) there. They cannot
// overflow: the positive weights of a box of at most 39 × 39 cells sum to at
// most 1521 × 65535 / 4, and a box index is at most 38.
void box_moments(Box& b, int count, double& xfloat, double& yfloat) {
    const int cells = count * count;
    std::uint32_t sum = 0;
    for (int i = 0; i < cells; ++i) sum += b.vals[i];
    const std::int32_t average = static_cast<std::int32_t>(sum / static_cast<std::uint32_t>(cells));
    std::int32_t total = 1, col_moment = 1, row_moment = 1;
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < count; ++c) {
            const std::int32_t w = static_cast<std::int32_t>(b.vals[r * count + c]) - average;
            if (w > 0) {
                b.vals[r * count + c] = static_cast<std::uint32_t>(w);
                total += w;
                col_moment += w * c;
                row_moment += w * r;
            } else {
                b.vals[r * count + c] = 0;
            }
        }
    }
    xfloat = static_cast<double>(col_moment) / total;
    yfloat = static_cast<double>(row_moment) / total;
}

// Whole pixels and tenths of a position inside the box.
void split_tenths(double f, int& whole, int& tenths) {
    whole = static_cast<int>(f);
    tenths = static_cast<int>(f * 10.0f) - 10 * whole;
}

}  // namespace

Centroid centroid(PlaneSpan plane, int startx, int starty, int rad, bool tenths) {
    Centroid c;
    if (!box_inside(plane, startx, starty, rad)) return c;
    Box b;
    const int x0 = startx - rad, y0 = starty - rad, count = 2 * rad + 1;
    const unsigned peak = gather_box(b, plane, x0, y0, count);

    // Threshold a little above the background bin, computed in single precision
    // and truncated to a 16-bit sample value.
    const int bin = background_bin(b);
    const float factor = bin < 4015 ? 16.32f : 16.0f;
    const auto thresh = static_cast<unsigned short>(static_cast<float>(bin) * factor);
    c.peak = peak;
    c.threshold = thresh;

    if (peak <= thresh) {
        c.status = peak > 65000 ? CentroidStatus::Overexposed : CentroidStatus::Nothing;
        return c;
    }

    // Stretch what lies above the threshold to the full 16-bit range.
    const std::uint32_t mult = 65535u / (peak - thresh);
    for (int i = 0; i < count * count; ++i) b.vals[i] = b.vals[i] > thresh ? (b.vals[i] - thresh) * mult : 0;

    double xfloat = 0, yfloat = 0;
    box_moments(b, count, xfloat, yfloat);
    if (tenths) {
        split_tenths(xfloat, c.x, c.xdec);
        split_tenths(yfloat, c.y, c.ydec);
        c.x += x0;
        c.y += y0;
    } else {
        c.x = static_cast<int>(xfloat + 0.5) + x0;
        c.y = static_cast<int>(yfloat + 0.5) + y0;
    }
    c.status = CentroidStatus::Found;
    return c;
}

Centroid guider_centroid(PlaneSpan plane, int startx, int starty, int rad) {
    Centroid c;
    if (!box_inside(plane, startx, starty, rad)) return c;
    Box b;
    const int x0 = startx - rad, y0 = starty - rad, count = 2 * rad + 1;
    const unsigned peak = gather_box(b, plane, x0, y0, count);

    // From bin 3939 up, bin × 16.64 passes 65535: a background that bright
    // takes the threshold 65535, so nothing in the box stands above it and the
    // result is the empty box's (origin plus one pixel).
    const int bin = background_bin(b);
    float limit = static_cast<float>(bin) * 16.64f;
    if (limit > 65535.0f) limit = 65535.0f;
    const auto thresh = static_cast<unsigned short>(limit);
    c.peak = peak;
    c.threshold = thresh;

    // A faint star (peak below 17000) is brightened fourfold, clipping at 65535.
    const bool faint = peak < 17000;
    for (int i = 0; i < count * count; ++i) {
        std::uint32_t v = b.vals[i] > thresh ? b.vals[i] - thresh : 0;
        if (faint) v = v < 16384 ? v * 4 : 65535;
        b.vals[i] = v;
    }

    double xfloat = 0, yfloat = 0;
    box_moments(b, count, xfloat, yfloat);
    split_tenths(xfloat, c.x, c.xdec);
    split_tenths(yfloat, c.y, c.ydec);
    c.x += x0;
    c.y += y0;
    c.status = CentroidStatus::Found;
    return c;
}

const char* centroid_text(CentroidStatus status) {
    switch (status) {
        case CentroidStatus::Found: return nullptr;
        case CentroidStatus::Nothing: return kCentreNothing;
        case CentroidStatus::Overexposed: return kCentreOverexposed;
        case CentroidStatus::Outside: return kCentreOutside;
    }
    return nullptr;
}
