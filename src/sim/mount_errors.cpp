/*
 * Computes the extra sky offset of one frame from a sinusoidal RA periodic error and a Gaussian
 * jitter. The periodic error is averaged over the exposure, and FrameOffset adds the two parts. No
 * method changes state, so the same parameters, times and frame number give the same offset.
 */
#include "sim/mount_errors.h"

#include <algorithm>
#include <cmath>

#include "sim/random.h"

namespace sim {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

SkyOffset MountErrors::PeriodicAt(std::int64_t t) const {
    if (params_.periodic_amplitude_px == 0.0 || params_.periodic_period_s <= 0.0) return {};
    // Radians per millisecond, because t is device milliseconds; 480 s gives 2π/480000.
    const double w = kTwoPi / (params_.periodic_period_s * 1000.0);
    return {params_.periodic_amplitude_px * std::sin(w * static_cast<double>(t) + params_.periodic_phase_rad), 0.0};
}

SkyOffset MountErrors::PeriodicAverage(std::int64_t t0, std::int64_t t1) const {
    if (params_.periodic_amplitude_px == 0.0 || params_.periodic_period_s <= 0.0) return {};
    // An empty or reversed span uses the value at t1 instead of dividing by zero.
    if (t1 <= t0) return PeriodicAt(t1);
    const double w = kTwoPi / (params_.periodic_period_s * 1000.0);
    const double a0 = w * static_cast<double>(t0) + params_.periodic_phase_rad;
    const double a1 = w * static_cast<double>(t1) + params_.periodic_phase_rad;
    // Mean of A·sin over the span: A (cos a0 − cos a1) / (a1 − a0).
    return {params_.periodic_amplitude_px * (std::cos(a0) - std::cos(a1)) / (a1 - a0), 0.0};
}

double MountErrors::PeriodicTravelBound(std::int64_t t0, std::int64_t t1) const {
    if (params_.periodic_amplitude_px == 0.0 || params_.periodic_period_s <= 0.0 || t1 <= t0) return 0.0;
    const double w = kTwoPi / (params_.periodic_period_s * 1000.0);
    // A·w is the greatest slope of A·sin. For 2 px, 480 s and a 10 s span this gives
    // 2·2π/480000·10000 ≈ 0.26 px.
    return std::fabs(params_.periodic_amplitude_px) * w * static_cast<double>(t1 - t0);
}

SkyOffset MountErrors::Jitter(std::uint64_t frame, std::int64_t exposure_ms) const {
    if (params_.jitter_px <= 0.0) return {};
    // Exposures under a second count as one, so sigma never exceeds jitter_px; a 4 s exposure
    // halves it.
    const double seconds = std::max<double>(1.0, static_cast<double>(exposure_ms)) / 1000.0;
    const double sigma = params_.jitter_px / std::sqrt(std::max(1.0, seconds));
    // A fresh Rng on each call, seeded from params_.seed mixed with the frame, so a frame's draw
    // does not depend on earlier calls.
    Rng rng(MixSeed(params_.seed, frame ^ 0x6a09e667f3bcc908ULL));
    const double x = rng.Normal() * sigma;
    const double y = rng.Normal() * sigma;
    return {x, y};
}

SkyOffset MountErrors::FrameOffset(std::int64_t t0, std::int64_t t1, std::uint64_t frame) const {
    const SkyOffset p = PeriodicAverage(t0, t1);
    const SkyOffset j = Jitter(frame, t1 - t0);
    return {p.x + j.x, p.y + j.y};
}

}  // namespace sim
