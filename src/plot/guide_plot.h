// The guiding graph's data: one sample per guide frame (the RA and Dec error,
// the pulses sent, or a lost star or a glitch), the RMS error over a span of
// time, and the plot of a span.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "plot/plot.h"

namespace plot {

enum class GuideKind {
    Correction,   // the star was measured and the error counts
    Glitch,       // a jump beyond the glitch limit: skipped, not counted
    Lost,         // no star found
};

struct GuideSample {
    double t_s = 0;               // seconds since the run started
    GuideKind kind = GuideKind::Correction;
    double dx = 0, dy = 0;        // the error in pixels, RA (x) and Dec (y); 0 when lost
    int ra_ms = 0, dec_ms = 0;    // pulses sent, signed: east and north up, west and south down
};

// The signed length of a pulse by its direction letter: 'e' and 'n' count
// up, 'w' and 's' down, anything else (no pulse) 0.
int signed_pulse(char dir, int ms);

struct GuideRms {
    double ra = 0, dec = 0, total = 0;   // pixels
    long count = 0;                      // corrections counted
};

// The RMS error of the corrections with t_from <= t_s <= t_to; glitches and
// lost stars do not count. total is the root of the summed squares of both
// axes' RMS. No corrections: all 0.
GuideRms guide_rms(const std::vector<GuideSample>& samples, double t_from, double t_to);

// The spans the graph offers, in minutes.
inline constexpr int kGuideSpans[] = {1, 5, 15, 60};

struct GuidePlotOptions {
    std::string title = "Guiding";
    double span_s = 300;         // the time shown, ending at the last sample; 0 or less: the whole run
    double arcsec_per_px = 0;    // a pixel scale: the arcsecond scale and figures; 0: none
};

// The plot of the samples in the span ending at the last one: the RA and
// Dec errors (series "RA", "Dec", pixels against minutes since the run
// started), the pulses as bars ("RA pulse", "Dec pulse", ms), lost stars and
// glitches as marks, and the RMS over the span ("RMS RA", "RMS Dec",
// "RMS total" in pixels, and "RMS total arcsec" when a scale is set; not a
// number while the span holds no correction).
Plot guide_plot(const std::vector<GuideSample>& samples, const GuidePlotOptions& options);

// The samples of one guiding run, kept for the longest span: samples older
// than `keep_s` before the newest are dropped, so a night-long run holds no
// more than an hour of them.
class GuideTrack {
public:
    explicit GuideTrack(double keep_s = 3600) : keep_s_(keep_s) {}
    void clear();
    void add(const GuideSample& s);
    const std::vector<GuideSample>& samples() const { return samples_; }
    // Grows with every change, so views know when to redraw.
    std::size_t revision() const { return revision_; }
private:
    double keep_s_;
    std::vector<GuideSample> samples_;
    std::size_t revision_ = 0;
};

}  // namespace plot
