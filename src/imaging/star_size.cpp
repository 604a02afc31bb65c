#include "imaging/star_size.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kFwhmPerSigma = 2.3548200450309493;   // 2·sqrt(2·ln 2)
constexpr double kPixelVariance = 1.0 / 12.0;          // a pixel's own width, as a variance
constexpr int kSubdivisions = 4;                       // each sample spread over 4 × 4 points for the HFD
constexpr double kBinWidth = 0.05;                     // radial bins of the HFD, pixels
constexpr int kFirstRadius = 6;
constexpr int kMaxCandidates = 32;
constexpr int kSkyStride = 7;            // the sky of a region is taken from every seventh sample
constexpr double kMinPeakToNoise = 8.0;   // a star's peak against the sky's noise
constexpr double kMinSigma = 0.25;        // pixels: narrower is noise or a hot pixel

struct Region {
    int left, top, right, bottom;
};

Region region_of(PlaneSpan plane, const StarSizeOptions& o) {
    Region r{std::max(0, o.left), std::max(0, o.top), o.right < 0 ? plane.width - 1 : o.right,
             o.bottom < 0 ? plane.height - 1 : o.bottom};
    r.right = std::min(r.right, plane.width - 1);
    r.bottom = std::min(r.bottom, plane.height - 1);
    return r;
}

double median_of(std::vector<double>& v) {
    if (v.empty()) return 0;
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    double m = v[mid];
    if (v.size() % 2 == 0) m = 0.5 * (m + *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid)));
    return m;
}

// The median (the lower middle one of an even count) of 16-bit values.
double median_u16(const std::vector<unsigned short>& v) {
    if (v.empty()) return 0;
    const std::size_t want = (v.size() - 1) / 2;   // rank of the median
    std::size_t high[256] = {};
    for (unsigned short s : v) ++high[s >> 8];
    std::size_t below = 0;
    int hb = 0;
    while (below + high[hb] <= want) below += high[hb++];
    std::size_t low[256] = {};
    for (unsigned short s : v) {
        if ((s >> 8) == hb) ++low[s & 0xFF];
    }
    int lb = 0;
    while (below + low[lb] <= want) below += low[lb++];
    return (hb << 8) | lb;
}

// Sky level and noise (scaled median absolute deviation) of some samples.
void sky_of(std::vector<double>& v, double& level, double& noise) {
    level = median_of(v);
    for (double& s : v) s = std::fabs(s - level);
    noise = 1.4826 * median_of(v);
}

// A square of side 2·rx + 1 columns by 2·ry + 1 rows around (cx, cy).
struct Window {
    int x0, y0, x1, y1;
};

// The size of the star in one window, given where its middle is.
struct Moments {
    double cx = 0, cy = 0;        // centre, plane samples
    double sx = 0, sy = 0;        // sigma along the rows and the columns, pixels
    double total = 0;             // flux above the sky
    double peak = 0;
    double background = 0;
    double noise = 0;             // of the sky, from the border
    bool saturated = false;
};

Moments window_moments(PlaneSpan plane, const Window& w, const StarSizeOptions& o, std::vector<double>& scratch) {
    Moments m;
    // The sky: the median of the window's border samples.
    scratch.clear();
    for (int x = w.x0; x <= w.x1; ++x) {
        scratch.push_back(plane.samples[w.y0 * plane.width + x]);
        scratch.push_back(plane.samples[w.y1 * plane.width + x]);
    }
    for (int y = w.y0 + 1; y < w.y1; ++y) {
        scratch.push_back(plane.samples[y * plane.width + w.x0]);
        scratch.push_back(plane.samples[y * plane.width + w.x1]);
    }
    sky_of(scratch, m.background, m.noise);

    // The marginal profiles: sums over the columns and over the rows.
    const int nx = w.x1 - w.x0 + 1, ny = w.y1 - w.y0 + 1;
    scratch.assign(static_cast<std::size_t>(nx + ny), 0.0);
    double* col = scratch.data();
    double* row = scratch.data() + nx;
    double top = 0;
    for (int y = w.y0; y <= w.y1; ++y) {
        const unsigned short* s = plane.samples + y * plane.width;
        double sum = 0;
        for (int x = w.x0; x <= w.x1; ++x) {
            const unsigned v = s[x];
            if (v >= o.saturation) m.saturated = true;
            const double d = v - m.background;
            top = std::max(top, d);
            col[x - w.x0] += d;
            sum += d;
        }
        row[y - w.y0] = sum;
    }
    m.peak = top;
    // Centre from what stands above the sky, then the second moments about it.
    double sw = 0, sxw = 0, syw = 0;
    for (int i = 0; i < nx; ++i) {
        if (col[i] > 0) {
            sw += col[i];
            sxw += col[i] * i;
        }
    }
    double sw2 = 0;
    for (int j = 0; j < ny; ++j) {
        if (row[j] > 0) {
            sw2 += row[j];
            syw += row[j] * j;
        }
    }
    if (sw <= 0 || sw2 <= 0) return m;
    const double cxl = sxw / sw, cyl = syw / sw2;
    m.cx = w.x0 + cxl;
    m.cy = w.y0 + cyl;
    // The widths come from the sums that stand clear of the sky's noise (three
    // times the noise of a sum): the sky's noise far out in a large square
    // would otherwise count as light far from the centre, widen the star and
    // grow the square without end.
    const double col_floor = 3 * m.noise * std::sqrt(static_cast<double>(ny));
    const double row_floor = 3 * m.noise * std::sqrt(static_cast<double>(nx));
    double t = 0, tx = 0, ty = 0, vx = 0, vy = 0;
    for (int i = 0; i < nx; ++i) {
        t += col[i];
        if (col[i] <= col_floor) continue;
        tx += col[i];
        vx += col[i] * (i - cxl) * (i - cxl);
    }
    for (int j = 0; j < ny; ++j) {
        if (row[j] <= row_floor) continue;
        ty += row[j];
        vy += row[j] * (j - cyl) * (j - cyl);
    }
    m.total = t;
    if (t <= 0 || tx <= 0 || ty <= 0) return m;
    m.sx = std::sqrt(std::max(0.0, vx / tx - kPixelVariance));
    // A sample that collected row_height sensor rows is that many rows tall.
    m.sy = std::sqrt(std::max(0.0, vy / ty * o.row_pitch * o.row_pitch - kPixelVariance * o.row_height * o.row_height));
    return m;
}

// The radius at which the running sum of the bins (starting from `below`)
// reaches half of `total`, interpolated inside its bin; negative when it is
// not reached.
double half_radius(const std::vector<double>& bins, double below, double total) {
    const double half = total / 2;
    double sum = below;
    if (sum >= half) return 0;
    for (std::size_t k = 0; k < bins.size(); ++k) {
        if (bins[k] > 0 && sum + bins[k] >= half) return kBinWidth * (static_cast<double>(k) + (half - sum) / bins[k]);
        sum += bins[k];
    }
    return -1;
}

// The diameter of the circle about the centre that holds half the flux: each
// sample's light is spread evenly over its own pixel, taken at kSubdivisions²
// points, and the radius found in bins of kBinWidth pixels. In a plane of
// every other row the rows between are not seen; the light of the rows seen
// stands for theirs. A sample of two summed rows is spread over both.
//
// Only the pixels near the half-flux radius need their points: a first pass
// with each pixel at its middle finds the radius to within a pixel, and the
// second spreads the pixels of a band around it, counting those wholly inside
// the band's inner edge at once. The running sum is then exact across the
// band, so the result is the same as spreading every pixel; should the radius
// fall outside the band after all, every pixel is spread.
double half_flux_diameter(PlaneSpan plane, const Window& w, const Moments& m, double pitch, double height,
                          std::vector<double>& bins, std::vector<double>& dist) {
    const double far_x = std::max(m.cx - w.x0, w.x1 - m.cx) + 1;
    const double far_y = (std::max(m.cy - w.y0, w.y1 - m.cy) + 1) * pitch;
    const std::size_t nbins = static_cast<std::size_t>(std::sqrt(far_x * far_x + far_y * far_y) / kBinWidth) + 2;
    const auto bin_of = [nbins](double d) { return std::min(static_cast<std::size_t>(d / kBinWidth), nbins - 1); };
    constexpr double share = 1.0 / (kSubdivisions * kSubdivisions);
    double offsets[kSubdivisions];
    for (int k = 0; k < kSubdivisions; ++k) offsets[k] = (k + 0.5) / kSubdivisions - 0.5;
    // The farthest a point of a pixel lies from the pixel's middle.
    const double reach = std::hypot(1.0, height) * std::fabs(offsets[0]) + 1e-9;

    // First pass: every pixel at its middle.
    bins.assign(nbins, 0.0);
    dist.clear();
    double total = 0;
    for (int y = w.y0; y <= w.y1; ++y) {
        const unsigned short* s = plane.samples + y * plane.width;
        const double dy = (y - m.cy) * pitch;
        for (int x = w.x0; x <= w.x1; ++x) {
            const double light = s[x] - m.background;
            const double dx = x - m.cx;
            const double d = std::sqrt(dx * dx + dy * dy);
            dist.push_back(d);
            total += light;
            bins[bin_of(d)] += light;
        }
    }
    if (total <= 0) return 0;
    const double rough = half_radius(bins, 0, total);

    // Second pass: the points of the pixels in the band (or of all).
    const auto spread = [&](double lo, double hi, double& inside) {
        bins.assign(nbins, 0.0);
        inside = 0;
        std::size_t i = 0;
        for (int y = w.y0; y <= w.y1; ++y) {
            const unsigned short* s = plane.samples + y * plane.width;
            for (int x = w.x0; x <= w.x1; ++x, ++i) {
                const double light = s[x] - m.background;
                if (dist[i] + reach < lo) {
                    inside += light;
                    continue;
                }
                if (dist[i] - reach > hi) continue;
                const double v = light * share;
                for (int b = 0; b < kSubdivisions; ++b) {
                    const double dy = (y - m.cy) * pitch + offsets[b] * height;
                    for (int a = 0; a < kSubdivisions; ++a) {
                        const double dx = x - m.cx + offsets[a];
                        bins[bin_of(std::sqrt(dx * dx + dy * dy))] += v;
                    }
                }
            }
        }
    };
    constexpr double kBand = 1.5;
    if (rough >= 0) {
        const double lo = rough - kBand, hi = rough + kBand;
        double inside = 0;
        spread(lo, hi, inside);
        const double r = half_radius(bins, inside, total);
        if (r >= lo && r <= hi) return 2 * r;
    }
    double none = 0;
    spread(-1, std::numeric_limits<double>::infinity(), none);
    const double r = half_radius(bins, 0, total);
    return r >= 0 ? 2 * r : 2 * kBinWidth * static_cast<double>(nbins);
}

Window window_at(int x, int y, int radius, double pitch) {
    const int ry = std::max(2, static_cast<int>(std::ceil(radius / pitch)));
    return {x - radius, y - ry, x + radius, y + ry};
}

bool inside(const Window& w, const Region& r) {
    return w.x0 >= r.left && w.y0 >= r.top && w.x1 <= r.right && w.y1 <= r.bottom;
}

}  // namespace

StarSize measure_star(PlaneSpan plane, int x, int y, const StarSizeOptions& o) {
    StarSize out;
    if (!plane.samples || plane.width <= 0 || plane.height <= 0 || !(o.row_pitch > 0)) return out;
    const Region region = region_of(plane, o);
    std::vector<double> scratch;
    scratch.reserve(512);
    int radius = kFirstRadius;
    Moments m;
    Window w{};
    // The square grows (or shrinks) to 4.5 sigma of the star and a little, about
    // its latest centre, until it no longer changes.
    for (int pass = 0; pass < 8; ++pass) {
        w = window_at(x, y, radius, o.row_pitch);
        if (!inside(w, region)) {
            out.status = StarSizeStatus::AtEdge;
            return out;
        }
        m = window_moments(plane, w, o, scratch);
        if (m.total <= 0 || m.peak <= 0) return out;
        const int wanted =
            std::clamp(static_cast<int>(std::ceil(4.5 * std::max(m.sx, m.sy))) + 2, 4, kStarMaxRadius);
        const int nx = static_cast<int>(std::lround(m.cx)), ny = static_cast<int>(std::lround(m.cy));
        if (std::abs(wanted - radius) <= 1 && nx == x && ny == y) break;
        radius = wanted;
        x = nx;
        y = ny;
    }
    if (m.saturated) {
        out.status = StarSizeStatus::Saturated;
        return out;
    }
    // Too faint to measure: a peak that hardly stands out of the sky's noise,
    // or a width the noise made narrower than a pixel.
    if (m.peak < kMinPeakToNoise * m.noise || m.sx < kMinSigma || m.sy < kMinSigma) return out;
    out.status = StarSizeStatus::Measured;
    out.x = m.cx;
    out.y = m.cy;
    out.fwhm_x = kFwhmPerSigma * m.sx;
    out.fwhm_y = kFwhmPerSigma * m.sy;
    out.peak = m.peak;
    out.background = m.background;
    out.radius = radius;
    std::vector<double> dist;
    dist.reserve(static_cast<std::size_t>((w.x1 - w.x0 + 1) * (w.y1 - w.y0 + 1)));
    out.hfd = half_flux_diameter(plane, w, m, o.row_pitch, o.row_height, scratch, dist);
    return out;
}

StarSize find_star_size(PlaneSpan plane, const StarSizeOptions& o) {
    StarSize none;
    if (!plane.samples || plane.width < 3 || plane.height < 3) return none;
    const Region r = region_of(plane, o);
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return none;

    // The sky of the whole region, from every seventh sample: its median and
    // the median of the deviations from it, each found with a histogram of
    // the high bytes and then one of the low bytes in the bin that holds it.
    std::vector<unsigned short> some;
    some.reserve(static_cast<std::size_t>((r.right - r.left + 1) * (r.bottom - r.top + 1) / kSkyStride + 1));
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y) {
        const unsigned short* row = plane.samples + y * plane.width;
        int x = r.left + (kSkyStride - n % kSkyStride) % kSkyStride;
        n += r.right - r.left + 1;
        for (; x <= r.right; x += kSkyStride) some.push_back(row[x]);
    }
    const double sky = median_u16(some);
    for (unsigned short& v : some) v = static_cast<unsigned short>(std::abs(static_cast<int>(v) - static_cast<int>(sky)));
    const double noise = 1.4826 * median_u16(some);
    // Whole counts: a sample stands out when it is above these.
    const auto threshold = static_cast<unsigned>(std::min(65535.0, std::floor(sky + std::max(5 * noise, 16.0))));
    const auto bright_neighbour = static_cast<unsigned>(std::min(65535.0, std::floor(sky + 3 * noise)));

    // Candidates: samples above the threshold that no neighbour outshines (the
    // first of equal neighbours wins) and that have at least two neighbours
    // above the sky's noise.
    struct Candidate {
        int x, y;
        unsigned v;
    };
    std::vector<Candidate> found;
    for (int y = r.top + 1; y < r.bottom; ++y) {
        const unsigned short* s = plane.samples + y * plane.width;
        for (int x = r.left + 1; x < r.right; ++x) {
            const unsigned v = s[x];
            if (v <= threshold) continue;
            bool top = true;
            int lit = 0;
            for (int dy = -1; dy <= 1 && top; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!dx && !dy) continue;
                    const unsigned u = s[x + dy * plane.width + dx];
                    const bool earlier = dy < 0 || (dy == 0 && dx < 0);
                    if (u > v || (earlier && u == v)) {
                        top = false;
                        break;
                    }
                    if (u > bright_neighbour) ++lit;
                }
            }
            if (top && lit >= 2) found.push_back({x, y, v});
        }
    }
    if (found.empty()) return none;
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.v > b.v; });
    if (found.size() > kMaxCandidates) found.resize(kMaxCandidates);

    if (o.hint) {
        const Candidate* best = nullptr;
        long best_d = static_cast<long>(kHintReach) * kHintReach + 1;
        for (const Candidate& c : found) {
            const long d = static_cast<long>(c.x - o.hint_x) * (c.x - o.hint_x) +
                           static_cast<long>(c.y - o.hint_y) * (c.y - o.hint_y);
            if (d < best_d) {
                best_d = d;
                best = &c;
            }
        }
        if (best) {
            StarSize s = measure_star(plane, best->x, best->y, o);
            if (s.measured() && s.peak < kMinSignalToNoise * noise) return StarSize{StarSizeStatus::Faint};
            return s;
        }
    }

    StarSizeStatus why = StarSizeStatus::NoStar;
    for (const Candidate& c : found) {
        if (c.v >= o.saturation) {
            why = StarSizeStatus::Saturated;
            continue;
        }
        StarSize s = measure_star(plane, c.x, c.y, o);
        if (s.measured() && s.peak < kMinSignalToNoise * noise) s = StarSize{StarSizeStatus::Faint};
        if (s.measured()) return s;
        // The first reason met stands for all: the brightest star's.
        if (why == StarSizeStatus::NoStar) why = s.status;
    }
    none.status = why;
    return none;
}

const char* star_size_text(StarSizeStatus status) {
    switch (status) {
    case StarSizeStatus::Measured: return nullptr;
    case StarSizeStatus::NoStar: return kStarSizeNoStar;
    case StarSizeStatus::Saturated: return kStarSizeSaturated;
    case StarSizeStatus::AtEdge: return kStarSizeAtEdge;
    case StarSizeStatus::Faint: return kStarSizeFaint;
    }
    return kStarSizeNoStar;
}
