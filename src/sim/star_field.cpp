#include "sim/star_field.h"

#include <algorithm>
#include <cmath>

#include "sim/random.h"

namespace sim {

namespace {

constexpr double kFwhmPerSigma = 2.3548200450309493;  // 2 sqrt(2 ln 2)
constexpr double kPi = 3.141592653589793;
// The box around a star reaches out to where its profile falls below this
// many electrons per second per pixel (but at least 3 and at most 8 sigma),
// so bright stars keep their wings and faint ones stay cheap.
constexpr double kWingThreshold = 0.02;

}  // namespace

void SkyMapping::Apply(double x, double y, double& out_x, double& out_y) const {
    const double px = x - sky_center_x;
    const double py = y - sky_center_y;
    const double c = std::cos(rotation_rad);
    const double s = std::sin(rotation_rad);
    out_x = scale * (c * px - s * py) + sensor_center_x + offset_x;
    out_y = scale * (s * px + c * py) + sensor_center_y + offset_y;
}

double EffectiveFwhm(double seeing_fwhm, double defocus) {
    return std::sqrt(seeing_fwhm * seeing_fwhm + defocus * defocus);
}

StarField::StarField(const StarFieldParams& p) {
    Rng rng(MixSeed(p.seed, 0x5157A125ULL));
    const int n = std::max(0, p.star_count);
    stars_.reserve(static_cast<std::size_t>(n));
    // Inverse of the cumulative distribution of a density ~ 10^(a m).
    const double a = p.count_slope;
    const double lo = std::pow(10.0, a * p.brightest_magnitude);
    const double hi = std::pow(10.0, a * p.faintest_magnitude);
    for (int i = 0; i < n; ++i) {
        Star s;
        s.x = p.x_min + (p.x_max - p.x_min) * rng.Uniform();
        s.y = p.y_min + (p.y_max - p.y_min) * rng.Uniform();
        const double u = rng.Uniform();
        s.magnitude = a > 0.0 ? std::log10(lo + u * (hi - lo)) / a
                              : p.brightest_magnitude +
                                    u * (p.faintest_magnitude - p.brightest_magnitude);
        s.flux = p.reference_flux * std::pow(10.0, -0.4 * (s.magnitude - p.reference_magnitude));
        stars_.push_back(s);
    }
}

void StarField::AddStar(double x, double y, double flux_e_per_s) {
    Star s;
    s.x = x;
    s.y = y;
    s.flux = flux_e_per_s;
    s.magnitude = flux_e_per_s > 0.0 ? 10.0 - 2.5 * std::log10(flux_e_per_s / 40000.0) : 99.0;
    stars_.push_back(s);
}

void StarField::Render(float* out, const RenderWindow& w, const RenderOptions& o) const {
    if (w.width <= 0 || w.height <= 0) return;
    std::fill(out, out + static_cast<std::size_t>(w.width) * w.height, 0.0f);
    if (o.exposure_ms <= 0.0) return;

    const double scale = o.mapping ? std::fabs(o.mapping->scale) : 1.0;
    double sigma = EffectiveFwhm(o.seeing_fwhm, o.defocus) / kFwhmPerSigma * scale;
    sigma = std::max(sigma, 0.05);
    const double inv = 1.0 / (sigma * std::sqrt(2.0));
    const double seconds = o.exposure_ms / 1000.0;
    const int step = std::max(1, w.row_step);
    const int last_row = w.y0 + (w.height - 1) * step;  // last sensor row in the window

    std::vector<double> ex;
    for (const Star& star : stars_) {
        if (star.flux <= 0.0) continue;
        double px = star.x + o.dx;
        double py = star.y + o.dy;
        if (o.mapping) o.mapping->Apply(px, py, px, py);

        const double peak = star.flux / (2.0 * kPi * sigma * sigma);
        double reach = 3.0;
        if (peak > kWingThreshold) {
            reach = std::clamp(std::sqrt(2.0 * std::log(peak / kWingThreshold)), 3.0, 8.0);
        }
        const double r = reach * sigma + 1.0;

        const int c0 = std::max(w.x0, static_cast<int>(std::floor(px - r)));
        const int c1 = std::min(w.x0 + w.width - 1, static_cast<int>(std::floor(px + r)));
        const int r0 = std::max(w.y0, static_cast<int>(std::floor(py - r)));
        const int r1 = std::min(last_row, static_cast<int>(std::floor(py + r)));
        if (c0 > c1 || r0 > r1) continue;
        // First and last window row index inside [r0, r1].
        const int i0 = (r0 - w.y0 + step - 1) / step;
        const int i1 = (r1 - w.y0) / step;
        if (i0 > i1) continue;

        const double electrons = star.flux * seconds;
        ex.resize(static_cast<std::size_t>(c1 - c0 + 1));
        double prev = std::erf((c0 - px) * inv);
        for (int c = c0; c <= c1; ++c) {
            const double next = std::erf((c + 1 - px) * inv);
            ex[static_cast<std::size_t>(c - c0)] = 0.5 * (next - prev);
            prev = next;
        }
        for (int i = i0; i <= i1; ++i) {
            const int row = w.y0 + i * step;
            const double fy =
                0.5 * (std::erf((row + 1 - py) * inv) - std::erf((row - py) * inv)) * electrons;
            if (fy <= 0.0) continue;
            float* dst = out + static_cast<std::size_t>(i) * w.width + (c0 - w.x0);
            for (int c = c0; c <= c1; ++c) {
                dst[c - c0] += static_cast<float>(fy * ex[static_cast<std::size_t>(c - c0)]);
            }
        }
    }
}

}  // namespace sim
