// A reproducible star field and its renderer.
//
// Stars live in "sky pixel" coordinates: the pixel grid of the main camera's
// full 752 x 580 sensor when the mount is at its starting position. Pixel
// (c, r) covers the square [c, c+1) x [r, r+1), so a star at (100.5, 200.5)
// sits in the middle of pixel (100, 200). Moving the mount shifts the sky by
// an offset (dx, dy): a star at sky position p appears at p + (dx, dy) on the
// main sensor. A second camera (the guider) sees the same sky through a
// SkyMapping of its own (rotation, scale and offset).
//
// The profile is a circular Gaussian whose FWHM combines the seeing and a
// defocus term in quadrature. A Gaussian is separable, so the light falling on
// each pixel is the exact integral over the pixel square, computed as a product
// of two one-dimensional integrals; each star only touches a small box around
// it, which keeps a full frame to well under a millisecond of star work.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

struct Star {
    double x = 0.0;          // sky pixel coordinates of the centre
    double y = 0.0;
    double magnitude = 0.0;  // for reference; the renderer uses `flux`
    double flux = 0.0;       // total electrons per second on the main sensor
};

// A faint object that crosses the field in a straight line (an asteroid).
// Where it starts and which way it goes come from the field's seed.
struct MovingObjectParams {
    bool enabled = false;
    double magnitude = 12.5;
    double rate_px_per_min = 4.0;   // in sky pixels
};

// A star whose brightness swings sinusoidally about its mean; its place and
// phase come from the field's seed.
struct VariableStarParams {
    bool enabled = false;
    double magnitude = 10.5;        // at mean brightness
    double amplitude = 0.5;         // fraction of the mean flux, 0 ... 1
    double period_s = 900.0;
};

struct StarFieldParams {
    std::uint64_t seed = 1;
    MovingObjectParams moving_object;
    VariableStarParams variable_star;
    int star_count = 300;
    // Area the stars are scattered over, in sky pixels. It reaches beyond the
    // sensor so stars enter the frame when the mount moves.
    double x_min = -200.0, x_max = 952.0;
    double y_min = -200.0, y_max = 780.0;
    // Magnitudes are drawn with a density growing as 10^(count_slope * m), so
    // faint stars dominate as they do on the real sky.
    double brightest_magnitude = 5.5;
    double faintest_magnitude = 14.5;
    double count_slope = 0.35;
    // Photometric zero point: a star of reference_magnitude delivers
    // reference_flux electrons per second.
    double reference_magnitude = 10.0;
    double reference_flux = 40000.0;
};

// Maps a point of the (shifted) sky onto a sensor:
//   sensor = scale * R(rotation) * (p - sky_center) + sensor_center + offset.
// The identity mapping (the default) is the main camera.
struct SkyMapping {
    double rotation_rad = 0.0;
    double scale = 1.0;
    double offset_x = 0.0, offset_y = 0.0;
    double sky_center_x = 376.0, sky_center_y = 290.0;
    double sensor_center_x = 376.0, sensor_center_y = 290.0;

    void Apply(double x, double y, double& out_x, double& out_y) const;
};

// The part of a sensor to render: columns x0 .. x0+width-1 and the rows
// y0, y0+row_step, ... (height of them). A row_step of 2 renders one field of
// an interlaced sensor.
struct RenderWindow {
    int x0 = 0, y0 = 0;
    int width = 752, height = 580;
    int row_step = 1;
};

struct RenderOptions {
    double exposure_ms = 1000.0;
    double dx = 0.0, dy = 0.0;   // sky offset from the mount, in main sensor pixels
    double seeing_fwhm = 2.5;    // in sky pixels
    double defocus = 0.0;        // extra FWHM in sky pixels, added in quadrature
    const SkyMapping* mapping = nullptr;  // null: the main sensor
    // Middle of the integration, seconds since the simulation began: where
    // the moving object is and how bright the variable star is.
    double time_s = 0.0;
    // Adds the light into `out` instead of overwriting it (the pieces of a
    // trailed exposure, each with its share of exposure_ms).
    bool accumulate = false;
};

// FWHM of the rendered profile in sky pixels for the given seeing and defocus.
double EffectiveFwhm(double seeing_fwhm, double defocus);

class StarField {
public:
    StarField() = default;
    // Scatters params.star_count stars reproducibly from params.seed.
    explicit StarField(const StarFieldParams& params);

    const std::vector<Star>& stars() const { return stars_; }
    // The moving object and the variable star at a time (seconds since the
    // simulation began); false when the field has none.
    bool MovingObjectAt(double time_s, Star& out) const;
    bool VariableStarAt(double time_s, Star& out) const;
    void Clear() { stars_.clear(); }
    void AddStar(double x, double y, double flux_e_per_s);

    // Writes into `out` (window.width * window.height values, row by row) the
    // expected star electrons collected by each pixel of the window during the
    // exposure. Every value of `out` is overwritten, unless options.accumulate
    // is set: then the light is added to what `out` holds.
    void Render(float* out, const RenderWindow& window, const RenderOptions& options) const;

private:
    std::vector<Star> stars_;
    bool has_mover_ = false, has_variable_ = false;
    Star mover_{}, variable_{};
    double mover_vx_ = 0.0, mover_vy_ = 0.0;   // sky pixels per second
    double variable_amplitude_ = 0.0, variable_period_s_ = 1.0, variable_phase_ = 0.0;
};

}  // namespace sim
