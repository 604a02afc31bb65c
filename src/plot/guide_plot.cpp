#include "plot/guide_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plot {

int signed_pulse(char dir, int ms) {
    switch (dir) {
    case 'e':
    case 'n': return ms;
    case 'w':
    case 's': return -ms;
    default: return 0;
    }
}

GuideRms guide_rms(const std::vector<GuideSample>& samples, double t_from, double t_to) {
    GuideRms r;
    double sx = 0, sy = 0;
    for (const GuideSample& s : samples) {
        if (s.kind != GuideKind::Correction || s.t_s < t_from || s.t_s > t_to) continue;
        if (!std::isfinite(s.dx) || !std::isfinite(s.dy)) continue;
        sx += s.dx * s.dx;
        sy += s.dy * s.dy;
        ++r.count;
    }
    if (r.count == 0) return r;
    r.ra = std::sqrt(sx / static_cast<double>(r.count));
    r.dec = std::sqrt(sy / static_cast<double>(r.count));
    r.total = std::sqrt(r.ra * r.ra + r.dec * r.dec);
    return r;
}

Plot guide_plot(const std::vector<GuideSample>& samples, const GuidePlotOptions& o) {
    Plot p;
    p.title = o.title;
    p.x.label = "minutes since the run started";
    p.y.label = "error (px)";
    p.y_symmetric = true;
    p.message = "No corrections yet";
    const double end = samples.empty() ? 0 : samples.back().t_s;
    const bool whole = !(o.span_s > 0);
    const double from = whole ? -1e300 : end - o.span_s;
    if (!whole) {
        // The axis spans the whole span from the start, then scrolls.
        p.x.fixed = true;
        p.x.min = std::max(0.0, from) / 60.0;
        p.x.max = std::max(o.span_s, end) / 60.0;
    }
    Series ra{"RA", {}, SeriesStyle::Line}, dec{"Dec", {}, SeriesStyle::Line};
    BarSeries ra_bars{"RA pulse", {}, 0, "ms"}, dec_bars{"Dec pulse", {}, 0, "ms"};
    // Only the samples of the span.
    auto first = samples.begin();
    if (!whole) {
        first = std::lower_bound(samples.begin(), samples.end(), from,
                                 [](const GuideSample& s, double t) { return s.t_s < t; });
    }
    const auto count = static_cast<std::size_t>(samples.end() - first);
    ra.points.reserve(count);
    dec.points.reserve(count);
    for (auto it = first; it != samples.end(); ++it) {
        const GuideSample& s = *it;
        const double x = s.t_s / 60.0;
        switch (s.kind) {
        case GuideKind::Correction:
            ra.points.push_back({x, s.dx});
            dec.points.push_back({x, s.dy});
            if (s.ra_ms != 0) ra_bars.bars.push_back({x, static_cast<double>(s.ra_ms)});
            if (s.dec_ms != 0) dec_bars.bars.push_back({x, static_cast<double>(s.dec_ms)});
            break;
        case GuideKind::Glitch: p.marks.push_back({x, MarkKind::Glitch}); break;
        case GuideKind::Lost: p.marks.push_back({x, MarkKind::Lost}); break;
        }
    }
    // Both axes' pulses on one scale, the longest reaching half-way to the
    // edge, so the bars stay behind the errors and compare with each other.
    double longest = 0;
    for (const BarSeries* b : {&ra_bars, &dec_bars}) {
        for (const Bar& bar : b->bars) longest = std::max(longest, std::fabs(bar.value));
    }
    if (longest > 0) ra_bars.full_scale = dec_bars.full_scale = 2 * longest;
    p.series = {std::move(ra), std::move(dec)};
    p.bars = {std::move(ra_bars), std::move(dec_bars)};
    const GuideRms r = guide_rms(samples, from, end);
    // No corrections in the span: no RMS to give ("-" on the plot, null in the report).
    const double none = std::numeric_limits<double>::quiet_NaN();
    const double ra_rms = r.count ? r.ra : none, dec_rms = r.count ? r.dec : none, total = r.count ? r.total : none;
    p.stats = {{"RMS RA", ra_rms, 3, "px"}, {"RMS Dec", dec_rms, 3, "px"}, {"RMS total", total, 3, "px"}};
    if (o.arcsec_per_px > 0 && std::isfinite(o.arcsec_per_px)) {
        p.y2.label = "arcsec";
        p.y2.factor = o.arcsec_per_px;
        p.stats.push_back({"RMS total arcsec", total * o.arcsec_per_px, 2, "\""});
    }
    return p;
}

void GuideTrack::clear() {
    samples_.clear();
    ++revision_;
}

void GuideTrack::add(const GuideSample& s) {
    samples_.push_back(s);
    ++revision_;
    // Drop what lies before the kept time, a quarter of the samples at a
    // time so that the cost per sample stays constant.
    const double cut = s.t_s - keep_s_;
    if (samples_.front().t_s >= cut) return;
    const auto keep = std::lower_bound(samples_.begin(), samples_.end(), cut,
                                       [](const GuideSample& a, double t) { return a.t_s < t; });
    const auto old = static_cast<std::size_t>(keep - samples_.begin());
    if (old * 4 >= samples_.size()) samples_.erase(samples_.begin(), keep);
}

}  // namespace plot
