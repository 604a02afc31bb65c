/*
 * Turns centroid errors, in thousandths of a pixel, into guide pulses, and training measurements
 * into the figures those pulses use. main_correction and guider_default_correction test each axis
 * against a threshold, while guider_trained_correction splits the error along the trained RA axis
 * found by trained_phi. Every pulse goes through directed_pulse, which reads and updates the
 * caller's last direction letter, so lastx and lasty must be kept between calls for backlash to
 * apply on reversals.
 */
#include "guide/corrections.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The range is symmetric, so -32768 never appears.
int saturate16(long v) { return static_cast<int>(std::clamp<long>(v, -32767, 32767)); }

// Tenths weigh 100: a reference of 50.3 against a centroid of 48.7 gives 2 × 1000 + (3 − 7) × 100
// = 1600.
int guide_error(int ref, int ref_dec, int cent, int cent_dec) {
    return saturate16(static_cast<long>(ref - cent) * 1000 + static_cast<long>(ref_dec - cent_dec) * 1000 / 10);
}

namespace {

// A rate of 0 (a settings file edited by hand) would divide by zero; the
// trainings never leave one.
int rate_of(int r) { return r == 0 ? 1 : r; }

// One axis past its threshold: direction, backlash on a change of direction,
// pulse length after the hysteresis (hyst_ms in milliseconds).
// `value` is the signed error (or, in trained mode, the magnitude), `dir` the
// letter chosen for it.
AxisPulse directed_pulse(long value, char dir, int backlash, int rate, int hyst_ms, char& last) {
    AxisPulse a;
    a.corrected = true;
    a.dir = dir;
    long v = value;
    // Backlash counts only when the letter changes. last is updated even when the pulse turns out
    // Short, so the next pulse in the same direction gets no backlash.
    if (a.dir != last) v += static_cast<long>(backlash) * 1000;
    last = a.dir;
    a.error = saturate16(v);
    // Integer division truncates before the hysteresis is taken off: error 1600, rate 10 and
    // hyst_ms 100 give 160 − 100 = 60 ms. A result of 0 or less is marked Short.
    a.ms = std::abs(a.error / rate_of(rate)) - hyst_ms;
    a.why = a.ms > 0 ? NoPulse::None : NoPulse::Short;
    return a;
}

AxisPulse axis_pulse(int err, char plus, char minus, int backlash, int rate, int hyst_ms, char& last) {
    return directed_pulse(err, err > 0 ? plus : minus, backlash, rate, hyst_ms, last);
}

// Keeps the error for display and leaves the last letter untouched.
AxisPulse small(int err) {
    AxisPulse a;
    a.error = err;
    a.why = NoPulse::Small;
    return a;
}

}  // namespace

Correction main_correction(int dx, int dy, const MainGuideParams& p, char& lastx, char& lasty) {
    Correction c;
    c.dx = dx;
    c.dy = dy;
    // When not switching, one axis beyond 5 pixels drops both axes as a glitch, and lastx and
    // lasty stay unchanged.
    if (!p.switching && (std::abs(dx) > 5000 || std::abs(dy) > 5000)) {
        c.ra.why = c.dec.why = NoPulse::Glitch;
        return c;
    }
    // With ignore_small the thresholds are 1 px for RA and 5 px for Dec; otherwise they are 0.05
    // and 0.03 px.
    const int ra_limit = p.ignore_small ? 1000 : 50;
    const int dec_limit = p.ignore_small ? 5000 : 30;
    // Hysteresis is in tenths of a second: hystx 3 becomes 300 ms.
    c.ra = std::abs(dx) > ra_limit
               ? axis_pulse(dx, p.letters.e, p.letters.w, p.backlashx, p.slewx, p.hystx * 100, lastx)
               : small(dx);
    c.dec = std::abs(dy) > dec_limit
                ? axis_pulse(dy, p.letters.n, p.letters.s, p.backlashy, p.slewy, p.hysty * 100, lasty)
                : small(dy);
    return c;
}

Correction guider_default_correction(int dx, int dy, const GuiderDefaultParams& p, char& lastx, char& lasty) {
    Correction c;
    c.dx = dx;
    c.dy = dy;
    // The 8-pixel glitch limit applies even while switching, and one threshold serves both axes.
    if (std::abs(dx) > 8000 || std::abs(dy) > 8000) {
        c.ra.why = c.dec.why = NoPulse::Glitch;
        return c;
    }
    const int limit = p.ignore_small ? 300 : 30;
    c.ra = std::abs(dx) > limit
               ? axis_pulse(dx, p.letters.e, p.letters.w, p.backlashx, p.slewx, p.hystx * 100, lastx)
               : small(dx);
    c.dec = std::abs(dy) > limit
                ? axis_pulse(dy, p.letters.n, p.letters.s, p.backlashy, p.slewy, p.hysty * 100, lasty)
                : small(dy);
    return c;
}

double trained_phi(int dx, int dy, int ra_x, int ra_y, float theta) {
    // The RA axis: the trained vector when there is one, else the direction
    // theta gives (measured from the row axis toward the column axis).
    double ax = ra_x, ay = ra_y;
    if (ra_x == 0 && ra_y == 0) {
        ax = std::sin(static_cast<double>(theta));
        ay = std::cos(static_cast<double>(theta));
    }
    const double e = std::hypot(static_cast<double>(dx), static_cast<double>(dy));
    const double a = std::hypot(ax, ay);
    // A zero error or zero axis has no angle; 0 then sends the whole error to RA.
    if (e == 0.0 || a == 0.0) return 0.0;
    // The absolute cosine folds phi into 0 … π/2, and the clamp stops rounding from passing 1 into
    // acos. With dx 600, dy 800 and RA axis (1, 0), c is 0.6 and phi is about 0.927.
    const double c = std::min(1.0, std::abs(dx * ax + dy * ay) / (e * a));
    return std::acos(c);
}

Correction guider_trained_correction(int dx, int dy, const GuiderTrainedParams& p, char& lastx, char& lasty) {
    Correction c;
    c.dx = dx;
    c.dy = dy;
    // No threshold applies here: every error reaches directed_pulse, and only the hysteresis can
    // make a pulse Short.
    const double hyp = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const double phi = trained_phi(dx, dy, p.RA_x, p.RA_y, p.theta);
    // In the example above, hyp 1000 splits into ra_mag 600 and dec_mag 800.
    const int ra_mag = saturate16(static_cast<long>(std::trunc(std::abs(std::cos(phi) * hyp))));
    const int dec_mag = saturate16(static_cast<long>(std::trunc(std::abs(std::sin(phi) * hyp))));

    // dx > 0 is east in quadrants 1 and 2, and dx < 0 in quadrant 3. dy > 0 is north only in
    // quadrant 1, and dy < 0 in quadrants 2 and 3. Any other case, including a zero component,
    // takes the west or south letter.
    const bool east = (dx > 0 && p.quadrant < 3) || (dx < 0 && p.quadrant > 2);
    const bool north = (dy > 0 && p.quadrant == 1) || (dy < 0 && (p.quadrant == 2 || p.quadrant == 3));
    // The magnitudes are not negative; the direction comes from the quadrant.
    c.ra = directed_pulse(ra_mag, east ? p.letters.e : p.letters.w, p.RA_backlash, p.RA_rate, p.hystx * 100, lastx);
    c.dec = directed_pulse(dec_mag, north ? p.letters.n : p.letters.s, p.Dec_backlash, p.Dec_rate, p.hysty, lasty);
    return c;
}

MainTraining main_training_figures(const int y[5], const int x[5], int slewdefault) {
    const int sd = slewdefault == 0 ? 1 : slewdefault;
    MainTraining t;
    // Averages two moves per default slew unit, truncating: 200 and 200 with slewdefault 10 give
    // 400 / 20 = 20. Dec below takes the larger of its two measures instead.
    t.slewx = (std::abs(x[3] - x[4]) + std::abs(x[1] - x[2])) / (2 * sd);
    t.backlashx = (std::abs(x[0] - x[4]) + std::abs(x[1] - x[3])) / (2 * sd);
    const int n23 = std::abs(y[1] - y[2]), n45 = std::abs(y[3] - y[4]);
    t.slewy = (n23 > n45 ? n23 : n45) / sd;
    const int b24 = std::abs(y[1] - y[3]), b15 = std::abs(y[0] - y[4]);
    t.backlashy = (b24 > b15 ? b24 : b15) / sd;
    return t;
}

GuiderTraining guider_training_figures(int startx, int starty, const int px[8], const int py[8], int g) {
    if (g == 0) g = 1;
    GuiderTraining t;
    // Outward move divided by 2g: 120 and 160 pixels with g 2 give RA_x 30, RA_y 40 and RA_rate
    // 50.
    t.RA_x = (px[2] - startx) / (2 * g);
    t.RA_y = (py[2] - starty) / (2 * g);
    t.theta = t.RA_y == 0 ? 0.0f
                          : static_cast<float>(std::atan(static_cast<double>(std::abs(t.RA_x) / std::abs(t.RA_y))));
    // 1 when both components are non-negative, 2 when one is negative, 3 when both are.
    t.quadrant = 1 + (t.RA_x < 0 ? 1 : 0) + (t.RA_y < 0 ? 1 : 0);
    auto length = [](int a, int b) {
        return static_cast<int>(std::trunc(std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b)));
    };
    t.RA_rate = std::max(1, length(t.RA_x, t.RA_y));
    t.Dec_x = (px[6] - px[4]) / (2 * g);
    t.Dec_y = (py[6] - py[4]) / (2 * g);
    t.Dec_rate = std::max(1, length(t.Dec_x, t.Dec_y));
    // Backlash is how far the return move differs from RA_x × g, about half the outward move.
    // Unlike the rates, it may be 0.
    t.RA_backx = std::abs((px[2] - px[3]) - t.RA_x * g);
    t.RA_backy = std::abs((py[2] - py[3]) - t.RA_y * g);
    t.RA_backlash = length(t.RA_backx, t.RA_backy);
    t.Dec_backx = std::abs((px[6] - px[7]) - t.Dec_x * g);
    t.Dec_backy = std::abs((py[6] - py[7]) - t.Dec_y * g);
    t.Dec_backlash = length(t.Dec_backx, t.Dec_backy);
    return t;
}
