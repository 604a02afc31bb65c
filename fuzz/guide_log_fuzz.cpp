// The guide-log reader (File > "Open Guide Log..."): any bytes, read as a
// guide log. Whatever it accepts is what the viewer can show: runs with
// samples in time order, every number finite and within the bounds the
// reader promises; whatever it refuses gives a reason and no runs.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "guide/guide_log_reader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const GuideLogRead log = parse_guide_log(text);
    if (log.problem != GuideLogProblem::None) {
        FUZZ_CHECK(log.runs.empty());
        FUZZ_CHECK(!log.reason.empty() || log.problem == GuideLogProblem::TooLarge);
        return 0;
    }
    FUZZ_CHECK(!log.runs.empty());
    for (const GuideLogRun& r : log.runs) {
        FUZZ_CHECK(r.line >= 1);
        FUZZ_CHECK(r.exposure_ms >= 0);
        double t = 0;
        for (const plot::GuideSample& s : r.samples) {
            FUZZ_CHECK(std::isfinite(s.t_s) && s.t_s >= t);
            t = s.t_s;
            FUZZ_CHECK(std::isfinite(s.dx) && std::isfinite(s.dy));
            FUZZ_CHECK(std::fabs(s.dx) <= 1e5 && std::fabs(s.dy) <= 1e5);
            FUZZ_CHECK(s.ra_ms >= -3600000 && s.ra_ms <= 3600000 && s.dec_ms >= -3600000 && s.dec_ms <= 3600000);
        }
        if (r.closed) FUZZ_CHECK(std::isfinite(r.rms_x) && r.rms_x >= 0 && std::isfinite(r.rms_y) && r.rms_y >= 0);
        FUZZ_CHECK(!r.summary().empty());
        // The viewer's plot of the run.
        plot::GuidePlotOptions o;
        o.span_s = 0;
        const plot::Plot p = plot::guide_plot(r.samples, o);
        FUZZ_CHECK(p.series.size() == 2);
    }
    // The same bytes read the same way.
    const GuideLogRead again = parse_guide_log(text);
    FUZZ_CHECK(again.runs.size() == log.runs.size() && again.last_line_cut == log.last_line_cut);
    return 0;
}
