#include "analysis/blink_align.h"

#include <algorithm>
#include <cstdlib>

#include "calib/accumulate.h"
#include "core/planes.h"
#include "core/state.h"
#include "guide/centroid.h"
#include "guide/guide_settings.h"

namespace {

constexpr int kBins = 4096;              // background histogram: 16 sample values a bin
constexpr unsigned kSaturated = 65535;
constexpr int kPeakHalf = 2;             // a spot is the highest of its 5 × 5 neighbourhood
constexpr int kVoteSide = 2 * kBlinkMaxShift + 1;
constexpr int kSpotLimit = 30;           // spots taken from each plane

long at(int x, int y) { return static_cast<long>(y) * width1 + x; }

// Rows before this one carry a label (either plane), which is no part of the sky.
int first_row(const unsigned short* a, const unsigned short* b = nullptr) {
    return has_label_band(a) || (b && has_label_band(b)) ? 10 : 0;
}

// Median and spread of the plane's samples, in sample values: the spread is
// the distance from the median to the 84th percentile (one standard deviation
// of Gaussian noise), at least one bin.
void background(const unsigned short* plane, int row0, long& median, long& spread) {
    static long hist[kBins];
    std::fill_n(hist, kBins, 0L);
    long n = 0;
    for (int y = row0; y < height1; ++y) {
        for (int x = 0; x < width2; ++x) ++hist[plane[at(x, y)] >> 4];
        n += width2;
    }
    long cum = 0;
    int b50 = -1, b84 = -1;
    for (int b = 0; b < kBins; ++b) {
        cum += hist[b];
        if (b50 < 0 && 2 * cum >= n) b50 = b;
        if (b84 < 0 && 100 * cum >= 84 * n) {
            b84 = b;
            break;
        }
    }
    median = static_cast<long>(std::max(b50, 0)) * 16 + 8;
    spread = std::max(16L, static_cast<long>(std::max(b84, b50) - std::max(b50, 0)) * 16);
}

// Margin a spot keeps from the edges, so that three centroid searches with the
// star mask stay inside the frame.
int edge_margin() { return 3 * std::clamp(star_mask, 1, kCentreMaxRadius) + 2; }

// Whether the centroid routine will see a star in the box of the star mask
// around (x, y): the box's peak stands clearly above the threshold the routine
// takes from the box's fullest histogram bin, and is not saturated. Asked
// before each search, so that no search ends in one of the routine's boxes.
bool box_holds_star(const unsigned short* plane, int x, int y) {
    const int rad = std::clamp(star_mask, 1, kCentreMaxRadius);
    if (x - rad < 0 || y - rad < 0 || x + rad >= width1 || y + rad >= height1) return false;
    static int hist[kBins];
    std::fill_n(hist, kBins, 0);
    unsigned peak = 0;
    for (int r = y - rad; r <= y + rad; ++r) {
        for (int c = x - rad; c <= x + rad; ++c) {
            const unsigned v = plane[at(c, r)];
            ++hist[v >> 4];
            peak = std::max(peak, v);
        }
    }
    int bin = 0;
    for (int b = 1; b < kBins; ++b) {
        if (hist[b] > hist[bin]) bin = b;
    }
    const float factor = bin < 4015 ? 16.32f : 16.0f;
    const auto thresh = static_cast<unsigned>(static_cast<float>(bin) * factor);
    return peak < kSaturated && peak > thresh + thresh / 4 + 64;
}

// The centroid of the star near (x, y) as star tracking finds it, in tenths.
bool track_star(const unsigned short* plane, int x, int y, int& cx10, int& cy10) {
    if (!box_holds_star(plane, x, y)) return false;
    if (!locate_star(plane, x, y)) return false;
    const int m = std::clamp(star_mask, 1, kCentreMaxRadius);
    if (xcent < m || ycent < m || xcent >= width1 - m || ycent >= height1 - m) return false;
    cx10 = 10 * xcent + xcentdec;
    cy10 = 10 * ycent + ycentdec;
    return true;
}

// Keeps the state the centroid routine reads and writes as it was: the
// registration is a measurement, not a pick, and may run while a guiding loop
// is waiting. The searches are on the whole plane, not the guide frame, and
// give tenths of a sample as they do for self-guiding.
class CentroidStateGuard {
public:
    CentroidStateGuard()
        : xcent_(xcent), ycent_(ycent), xdec_(xcentdec), ydec_(ycentdec), guiding_(guiding), tracking_(tracking),
          selfguiding_(selfguiding), ignore_small_(ignore_small) {
        guiding = 0;
        tracking = 0;
        selfguiding = 1;
        ignore_small = 0;
    }
    ~CentroidStateGuard() {
        xcent = xcent_;
        ycent = ycent_;
        xcentdec = xdec_;
        ycentdec = ydec_;
        guiding = guiding_;
        tracking = tracking_;
        selfguiding = selfguiding_;
        ignore_small = ignore_small_;
    }
    CentroidStateGuard(const CentroidStateGuard&) = delete;
    CentroidStateGuard& operator=(const CentroidStateGuard&) = delete;

private:
    int xcent_, ycent_, xdec_, ydec_;
    int guiding_, tracking_, selfguiding_, ignore_small_;
};

int median_of(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

std::vector<StarSpot> blink_star_spots(const unsigned short* plane, int limit) {
    std::vector<StarSpot> spots;
    if (!plane || limit <= 0) return spots;
    const int row0 = first_row(plane);
    long med = 0, spread = 0;
    background(plane, row0, med, spread);
    const long thresh = med + std::max(8 * spread, 256L);
    const int m = edge_margin();
    for (int y = row0 + m; y < height1 - m; ++y) {
        for (int x = m; x < width2 - m; ++x) {
            const unsigned v = plane[at(x, y)];
            if (v < thresh || v >= kSaturated) continue;
            bool highest = true;
            for (int dy = -kPeakHalf; dy <= kPeakHalf && highest; ++dy) {
                for (int dx = -kPeakHalf; dx <= kPeakHalf; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const unsigned n = plane[at(x + dx, y + dy)];
                    // Of equal samples the first in reading order counts.
                    if (n > v || (n == v && (dy < 0 || (dy == 0 && dx < 0)))) {
                        highest = false;
                        break;
                    }
                }
            }
            if (!highest) continue;
            // A star spreads its light: its four neighbours together carry at
            // least half of its height above the background. A hot pixel does not.
            const long around = static_cast<long>(plane[at(x - 1, y)]) + plane[at(x + 1, y)] + plane[at(x, y - 1)] +
                                plane[at(x, y + 1)] - 4 * med;
            if (2 * around < static_cast<long>(v) - med) continue;
            spots.push_back({x, y, v});
        }
    }
    std::stable_sort(spots.begin(), spots.end(), [](const StarSpot& a, const StarSpot& b) { return a.peak > b.peak; });
    // Brightest first; a spot close to a brighter one is part of it or of a pair.
    const int apart = 2 * std::clamp(star_mask, 1, kCentreMaxRadius) + 1;
    std::vector<StarSpot> kept;
    for (const StarSpot& s : spots) {
        bool alone = true;
        for (const StarSpot& k : kept) {
            if (std::abs(k.x - s.x) < apart && std::abs(k.y - s.y) < apart) {
                alone = false;
                break;
            }
        }
        if (!alone) continue;
        kept.push_back(s);
        if (static_cast<int>(kept.size()) == limit) break;
    }
    return kept;
}

bool measure_blink_shift(const unsigned short* current, const unsigned short* other, int& dx, int& dy) {
    dx = dy = 0;   // tenths of a sample
    if (!current || !other) return false;
    const std::vector<StarSpot> a = blink_star_spots(current, kSpotLimit);
    const std::vector<StarSpot> b = blink_star_spots(other, kSpotLimit);
    if (a.empty() || b.empty()) return false;

    // Every pair of spots votes for its shift.
    static int votes[kVoteSide][kVoteSide];
    for (auto& row : votes) std::fill_n(row, kVoteSide, 0);
    for (const StarSpot& s : a) {
        for (const StarSpot& t : b) {
            const int sx = t.x - s.x, sy = t.y - s.y;
            if (std::abs(sx) <= kBlinkMaxShift && std::abs(sy) <= kBlinkMaxShift)
                ++votes[sy + kBlinkMaxShift][sx + kBlinkMaxShift];
        }
    }
    // The shift with the most votes within a sample of it; the smaller shift on a tie.
    int best = 0, best_x = 0, best_y = 0;
    for (int sy = -kBlinkMaxShift; sy <= kBlinkMaxShift; ++sy) {
        for (int sx = -kBlinkMaxShift; sx <= kBlinkMaxShift; ++sx) {
            int support = 0;
            for (int ey = std::max(sy - 1, -kBlinkMaxShift); ey <= std::min(sy + 1, kBlinkMaxShift); ++ey)
                for (int ex = std::max(sx - 1, -kBlinkMaxShift); ex <= std::min(sx + 1, kBlinkMaxShift); ++ex)
                    support += votes[ey + kBlinkMaxShift][ex + kBlinkMaxShift];
            const bool better = support > best || (support == best && support > 0 &&
                                                   std::abs(sx) + std::abs(sy) < std::abs(best_x) + std::abs(best_y));
            if (better) {
                best = support;
                best_x = sx;
                best_y = sy;
            }
        }
    }
    const bool single = a.size() == 1 && b.size() == 1;
    if (best < 2 && !(single && best == 1)) return false;

    // The stars behind that shift, followed in both planes.
    std::vector<int> xs, ys;
    {
        CentroidStateGuard keep;
        for (const StarSpot& s : a) {
            for (const StarSpot& t : b) {
                if (std::abs(t.x - s.x - best_x) > 1 || std::abs(t.y - s.y - best_y) > 1) continue;
                int ax = 0, ay = 0, bx = 0, by = 0;
                if (!track_star(current, s.x, s.y, ax, ay) || !track_star(other, t.x, t.y, bx, by)) continue;
                xs.push_back(bx - ax);
                ys.push_back(by - ay);
            }
        }
    }
    if (xs.empty()) {
        dx = 10 * best_x;
        dy = 10 * best_y;
    } else {
        dx = median_of(xs);
        dy = median_of(ys);
    }
    return true;
}

void split_shift(int d10, int& whole, int& tenths) {
    whole = d10 >= 0 ? d10 / 10 : -((-d10 + 9) / 10);
    tenths = d10 - 10 * whole;
}

bool shift_covers(int x, int y, int dx10, int dy10) {
    int ix = 0, fx = 0, iy = 0, fy = 0;
    split_shift(dx10, ix, fx);
    split_shift(dy10, iy, fy);
    const int sx = x + ix, sy = y + iy;
    return sx >= 0 && sy >= 0 && sx + (fx ? 1 : 0) < width1 && sy + (fy ? 1 : 0) < height1;
}

void shift_onto_current(const unsigned short* other, unsigned short* out, int dx10, int dy10) {
    if (!other || !out) return;
    int ix = 0, fx = 0, iy = 0, fy = 0;
    split_shift(dx10, ix, fx);
    split_shift(dy10, iy, fy);
    const unsigned w00 = static_cast<unsigned>((10 - fx) * (10 - fy)), w10 = static_cast<unsigned>(fx * (10 - fy));
    const unsigned w01 = static_cast<unsigned>((10 - fx) * fy), w11 = static_cast<unsigned>(fx * fy);
    for (int y = 0; y < height1; ++y) {
        unsigned short* row = out + static_cast<long>(y) * width1;
        for (int x = 0; x < width1; ++x) {
            if (!shift_covers(x, y, dx10, dy10)) {
                row[x] = 0;
                continue;
            }
            const long s = at(x + ix, y + iy);
            const long right = fx ? 1 : 0, down = fy ? width1 : 0;
            const unsigned v = w00 * other[s] + w10 * other[s + right] + w01 * other[s + down] +
                               w11 * other[s + down + right];
            row[x] = static_cast<unsigned short>((v + 50) / 100);
        }
    }
}
