// The imperfections of a real mount that the simulated sky adds on top of the
// mount model's steady drift and declination backlash: a periodic error of the
// RA worm, seeing jitter that moves the stars a little from frame to frame,
// and a passing cloud that hides the stars.
//
// Everything is a function of the device clock and of a fixed seed, so a run
// is reproducible. Offsets are in main-sensor pixels, like the mount model's.
#pragma once
#include <cstdint>

#include "sim/mount_model.h"

namespace sim {

struct MountErrorParams {
    std::uint64_t seed = 7;
    double periodic_amplitude_px = 0.0;  // half the peak-to-peak RA periodic error
    double periodic_period_s = 480.0;    // the worm's period
    double periodic_phase_rad = 0.0;
    double jitter_px = 0.0;              // seeing jitter (sigma, each axis) of a 1 s frame
    bool cloud = false;                  // the stars are hidden (the sky stays)
};

class MountErrors {
public:
    const MountErrorParams& params() const { return params_; }
    void SetParams(const MountErrorParams& p) { params_ = p; }
    void SetCloud(bool on) { params_.cloud = on; }
    bool cloud() const { return params_.cloud; }

    // The periodic error at device time t (ms), and its mean over [t0, t1].
    SkyOffset PeriodicAt(std::int64_t t) const;
    SkyOffset PeriodicAverage(std::int64_t t0, std::int64_t t1) const;
    // At most how far the periodic error carries the sky over [t0, t1]
    // (its greatest speed times the span), in pixels.
    double PeriodicTravelBound(std::int64_t t0, std::int64_t t1) const;
    // The seeing jitter of one frame integrated over `exposure_ms`: Gaussian,
    // its sigma falling as the square root of the exposure beyond a second.
    // `frame` picks the draw, so the same frame always jitters the same way.
    SkyOffset Jitter(std::uint64_t frame, std::int64_t exposure_ms) const;
    // Everything added to the mount's offset for a frame integrated over [t0, t1].
    SkyOffset FrameOffset(std::int64_t t0, std::int64_t t1, std::uint64_t frame) const;
    // The share of star light that reaches the sensor: 0 under the cloud.
    double StarTransmission() const { return params_.cloud ? 0.0 : 1.0; }

private:
    MountErrorParams params_;
};

}  // namespace sim
