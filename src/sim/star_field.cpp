/*
 * Scatters a reproducible set of stars and renders their expected electrons into a window of a
 * sensor. The constructor draws the ordinary stars from one seeded stream and the optional moving
 * object and variable star from another. MovingObjectAt() and VariableStarAt() give those two at a
 * given time. Render() joins them to the fixed stars, places each one through the mount offset and
 * optional SkyMapping, and adds separable pixel integrals into the output rows.
 */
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
    // px and py are taken before out_x and out_y are written, so Render() can pass the same
    // variables as input and output.
    const double px = x - sky_center_x;
    const double py = y - sky_center_y;
    const double c = std::cos(rotation_rad);
    const double s = std::sin(rotation_rad);
    out_x = scale * (c * px - s * py) + sensor_center_x + offset_x;
    out_y = scale * (s * px + c * py) + sensor_center_y + offset_y;
}

double EffectiveFwhm(double seeing_fwhm, double defocus) {
    // Widths add in quadrature: seeing 3 and defocus 4 give 5.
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
        // Solves u = (10^(a m) - lo) / (hi - lo) for m; with the defaults lo is about 84 and hi
        // about 118850, so u = 0.5 gives magnitude 13.64. A slope of zero or below falls back to
        // magnitudes spread evenly, which also avoids dividing by a.
        s.magnitude = a > 0.0 ? std::log10(lo + u * (hi - lo)) / a
                              : p.brightest_magnitude +
                                    u * (p.faintest_magnitude - p.brightest_magnitude);
        // 2.5 magnitudes make a factor of 10, so magnitude 12.5 against the defaults gives 4000
        // electrons per second.
        s.flux = p.reference_flux * std::pow(10.0, -0.4 * (s.magnitude - p.reference_magnitude));
        stars_.push_back(s);
    }
    // The two extras draw from a stream of their own, so the ordinary stars
    // are the same with or without them. Both start well inside the sensor.
    Rng extra(MixSeed(p.seed, 0x0B1EC75ULL));
    // All six values are drawn whether or not either extra is enabled, so the variable star lands
    // in the same place with or without the moving object.
    const double ax = extra.Uniform(), ay = extra.Uniform(), angle = extra.Uniform();
    const double bx = extra.Uniform(), by = extra.Uniform(), phase = extra.Uniform();
    if (p.moving_object.enabled) {
        has_mover_ = true;
        mover_.x = 200.0 + 352.0 * ax;
        mover_.y = 150.0 + 280.0 * ay;
        mover_.magnitude = p.moving_object.magnitude;
        mover_.flux = p.reference_flux * std::pow(10.0, -0.4 * (mover_.magnitude - p.reference_magnitude));
        const double speed = p.moving_object.rate_px_per_min / 60.0;
        mover_vx_ = speed * std::cos(2.0 * kPi * angle);
        mover_vy_ = speed * std::sin(2.0 * kPi * angle);
    }
    if (p.variable_star.enabled) {
        has_variable_ = true;
        variable_.x = 150.0 + 452.0 * bx;
        variable_.y = 100.0 + 380.0 * by;
        variable_.magnitude = p.variable_star.magnitude;
        variable_.flux = p.reference_flux * std::pow(10.0, -0.4 * (variable_.magnitude - p.reference_magnitude));
        // With the amplitude at most 1, the flux factor in VariableStarAt() stays between 0 and 2,
        // so the flux is never negative.
        variable_amplitude_ = std::clamp(p.variable_star.amplitude, 0.0, 1.0);
        variable_period_s_ = p.variable_star.period_s > 0.0 ? p.variable_star.period_s : 1.0;
        variable_phase_ = 2.0 * kPi * phase;
    }
}

bool StarField::MovingObjectAt(double time_s, Star& out) const {
    if (!has_mover_) return false;
    out = mover_;
    out.x += mover_vx_ * time_s;
    out.y += mover_vy_ * time_s;
    return true;
}

bool StarField::VariableStarAt(double time_s, Star& out) const {
    if (!has_variable_) return false;
    out = variable_;
    // Amplitude 0.5 on a mean of 4000 swings the flux between 2000 and 6000 electrons per second.
    out.flux *= 1.0 + variable_amplitude_ * std::sin(2.0 * kPi * time_s / variable_period_s_ + variable_phase_);
    return true;
}

void StarField::AddStar(double x, double y, double flux_e_per_s) {
    Star s;
    s.x = x;
    s.y = y;
    s.flux = flux_e_per_s;
    // The magnitude uses the default zero point (10 at 40000 e/s) whatever the field's params
    // were; a flux of zero or less gets 99.
    s.magnitude = flux_e_per_s > 0.0 ? 10.0 - 2.5 * std::log10(flux_e_per_s / 40000.0) : 99.0;
    stars_.push_back(s);
}

void StarField::Render(float* out, const RenderWindow& w, const RenderOptions& o) const {
    if (w.width <= 0 || w.height <= 0) return;
    // Zeroed before the exposure check, so a zero exposure without accumulate still yields an
    // empty frame.
    if (!o.accumulate) std::fill(out, out + static_cast<std::size_t>(w.width) * w.height, 0.0f);
    if (o.exposure_ms <= 0.0) return;

    // The width is scaled into the target sensor's pixels; the absolute value keeps a mirrored
    // mapping's negative scale from making sigma negative.
    const double scale = o.mapping ? std::fabs(o.mapping->scale) : 1.0;
    double sigma = EffectiveFwhm(o.seeing_fwhm, o.defocus) / kFwhmPerSigma * scale;
    // The floor keeps inv finite when seeing and defocus are both zero.
    sigma = std::max(sigma, 0.05);
    // The Gaussian CDF is 0.5 * (1 + erf((t - centre) * inv)), so half an erf difference is the
    // light between two pixel edges.
    const double inv = 1.0 / (sigma * std::sqrt(2.0));
    const double seconds = o.exposure_ms / 1000.0;
    const int step = std::max(1, w.row_step);
    const int last_row = w.y0 + (w.height - 1) * step;  // last sensor row in the window

    // The fixed stars, and the moving object and variable star as they are at o.time_s.
    const std::vector<Star>* sky = &stars_;
    std::vector<Star> with_extras;
    Star extra;
    if (has_mover_ || has_variable_) {
        with_extras = stars_;
        if (MovingObjectAt(o.time_s, extra)) with_extras.push_back(extra);
        if (VariableStarAt(o.time_s, extra)) with_extras.push_back(extra);
        sky = &with_extras;
    }

    std::vector<double> ex;
    for (const Star& star : *sky) {
        if (star.flux <= 0.0) continue;
        double px = star.x + o.dx;
        double py = star.y + o.dy;
        if (o.mapping) o.mapping->Apply(px, py, px, py);

        const double peak = star.flux / (2.0 * kPi * sigma * sigma);
        double reach = 3.0;
        if (peak > kWingThreshold) {
            // Solves peak * exp(-k^2 / 2) = kWingThreshold for k: flux 40000 at sigma 1.06 has a
            // peak near 5650, which gives a reach of about 5 sigma.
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
        // Each edge's erf is carried to the next column, so a column costs one erf, and the
        // fractions sum to the light between c0 and c1 + 1.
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
            // Window row i starts at i * width in out, and the star's box starts c0 - x0 columns
            // into it.
            float* dst = out + static_cast<std::size_t>(i) * w.width + (c0 - w.x0);
            for (int c = c0; c <= c1; ++c) {
                // Added rather than stored, so overlapping stars and accumulated pieces sum.
                dst[c - c0] += static_cast<float>(fy * ex[static_cast<std::size_t>(c - c0)]);
            }
        }
    }
}

}  // namespace sim
