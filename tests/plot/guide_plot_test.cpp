// The guiding graph's data as pure functions: pulses by direction, the RMS
// over a span, the plot of a span and the bounded track of a run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plot/guide_plot.h"

namespace {

using plot::GuideKind;
using plot::GuideSample;

GuideSample corr(double t, double dx, double dy, int ra = 0, int dec = 0) {
    return GuideSample{t, GuideKind::Correction, dx, dy, ra, dec};
}
GuideSample lost(double t) { return GuideSample{t, GuideKind::Lost, 0, 0, 0, 0}; }
GuideSample glitch(double t, double dx) { return GuideSample{t, GuideKind::Glitch, dx, 0, 0, 0}; }

const plot::Stat* stat(const plot::Plot& p, const std::string& name) {
    for (const auto& s : p.stats) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

TEST(GuidePlot, PulsesAreSignedByDirection) {
    const struct {
        char dir;
        int ms, want;
    } cases[] = {{'e', 120, 120}, {'n', 40, 40}, {'w', 120, -120}, {'s', 7, -7}, {'-', 50, 0}, {0, 50, 0}, {'x', 5, 0}};
    for (const auto& c : cases) EXPECT_EQ(plot::signed_pulse(c.dir, c.ms), c.want) << c.dir;
}

TEST(GuidePlot, RmsOverASpan) {
    const std::vector<GuideSample> run = {
        corr(0, 3, 4),  corr(10, 1, -1), lost(20), glitch(25, 40), corr(30, -1, 1), corr(40, 0.5, -0.5),
    };
    const struct {
        double from, to;
        long count;
        double ra, dec;
    } cases[] = {
        // Everything: lost and glitch frames do not count.
        {0, 40, 4, std::sqrt((9 + 1 + 1 + 0.25) / 4.0), std::sqrt((16 + 1 + 1 + 0.25) / 4.0)},
        // The ends of the span count.
        {10, 30, 2, 1, 1},
        {10.001, 29.999, 0, 0, 0},
        // Only a glitch and a lost star in the span.
        {15, 28, 0, 0, 0},
        {40, 40, 1, 0.5, 0.5},
    };
    for (const auto& c : cases) {
        const plot::GuideRms r = plot::guide_rms(run, c.from, c.to);
        EXPECT_EQ(r.count, c.count) << c.from;
        EXPECT_NEAR(r.ra, c.ra, 1e-12) << c.from;
        EXPECT_NEAR(r.dec, c.dec, 1e-12) << c.from;
        EXPECT_NEAR(r.total, std::hypot(c.ra, c.dec), 1e-12) << c.from;
    }
    EXPECT_EQ(plot::guide_rms({}, 0, 100).count, 0);
}

TEST(GuidePlot, PlotOfASpanHoldsOnlyThatSpan) {
    std::vector<GuideSample> run;
    for (int i = 0; i <= 600; ++i) {
        // Ten minutes at one correction a second; a pulse on every tenth.
        run.push_back(corr(i, i < 300 ? 5.0 : 0.5, -0.25, i % 10 == 0 ? 100 : 0, i % 10 == 0 ? -50 : 0));
    }
    run.push_back(lost(600.5));
    run.push_back(glitch(601, 30));
    plot::GuidePlotOptions o;
    o.span_s = 60;
    const plot::Plot p = plot::guide_plot(run, o);
    ASSERT_EQ(p.series.size(), 2u);
    EXPECT_EQ(p.series[0].name, "RA");
    EXPECT_EQ(p.series[1].name, "Dec");
    // 541 … 600: sixty corrections in the minute up to the last frame (601, a glitch).
    EXPECT_EQ(p.series[0].points.size(), 60u);
    EXPECT_DOUBLE_EQ(p.series[0].points.front().x, 541 / 60.0);
    EXPECT_DOUBLE_EQ(p.series[1].points.back().y, -0.25);
    EXPECT_TRUE(p.x.fixed);
    EXPECT_DOUBLE_EQ(p.x.min, 541 / 60.0);
    EXPECT_DOUBLE_EQ(p.x.max, 601 / 60.0);
    ASSERT_EQ(p.bars.size(), 2u);
    EXPECT_EQ(p.bars[0].bars.size(), 6u);   // 550, 560, … 600
    EXPECT_DOUBLE_EQ(p.bars[0].bars.back().value, 100);
    EXPECT_DOUBLE_EQ(p.bars[1].bars.back().value, -50);
    ASSERT_EQ(p.marks.size(), 2u);
    EXPECT_EQ(p.marks[0].kind, plot::MarkKind::Lost);
    EXPECT_EQ(p.marks[1].kind, plot::MarkKind::Glitch);
    // The RMS is over the span only: the large early errors are not in it.
    ASSERT_NE(stat(p, "RMS RA"), nullptr);
    EXPECT_NEAR(stat(p, "RMS RA")->value, 0.5, 1e-12);
    EXPECT_NEAR(stat(p, "RMS Dec")->value, 0.25, 1e-12);
    EXPECT_NEAR(stat(p, "RMS total")->value, std::hypot(0.5, 0.25), 1e-12);
    EXPECT_EQ(stat(p, "RMS total arcsec"), nullptr);
    EXPECT_EQ(p.y2.factor, 0);

    // The whole run, with a pixel scale.
    o.span_s = 0;
    o.arcsec_per_px = 2;
    const plot::Plot whole = plot::guide_plot(run, o);
    EXPECT_EQ(whole.series[0].points.size(), 601u);
    EXPECT_FALSE(whole.x.fixed);
    EXPECT_DOUBLE_EQ(whole.y2.factor, 2);
    const plot::GuideRms all = plot::guide_rms(run, 0, 601);
    ASSERT_NE(stat(whole, "RMS total arcsec"), nullptr);
    EXPECT_NEAR(stat(whole, "RMS total arcsec")->value, 2 * all.total, 1e-12);
}

TEST(GuidePlot, AYoungRunFillsTheSpanFromTheLeft) {
    plot::GuidePlotOptions o;
    o.span_s = 300;
    const plot::Plot p = plot::guide_plot({corr(1, 0.1, 0.1), corr(2, 0.2, 0.2)}, o);
    EXPECT_DOUBLE_EQ(p.x.min, 0);
    EXPECT_DOUBLE_EQ(p.x.max, 5);
    const plot::Plot none = plot::guide_plot({}, o);
    EXPECT_TRUE(none.series[0].points.empty());
    EXPECT_EQ(none.message, "No corrections yet");
    // No correction, no RMS: not a zero.
    ASSERT_EQ(none.stats.size(), 3u);
    for (const auto& s : none.stats) EXPECT_TRUE(std::isnan(s.value)) << s.name;
    const plot::Plot lost_only = plot::guide_plot({lost(1), glitch(2, 9)}, o);
    EXPECT_TRUE(std::isnan(stat(lost_only, "RMS total")->value));
}

TEST(GuidePlot, TrackKeepsAnHourAndNoMore) {
    plot::GuideTrack track(3600);
    const std::size_t r0 = track.revision();
    // Five hours at two corrections a second.
    for (int i = 0; i < 5 * 3600 * 2; ++i) {
        track.add(corr(i * 0.5, 0, 0));
        // Never more than the kept hour and the quarter the trimming waits for.
        ASSERT_LE(track.samples().size(), std::size_t(2 * 3600 * 4 / 3 + 2)) << i;
    }
    EXPECT_GT(track.revision(), r0);
    EXPECT_DOUBLE_EQ(track.samples().back().t_s, 5 * 3600 - 0.5);
    // The whole last hour is there.
    EXPECT_LE(track.samples().front().t_s, 4 * 3600 - 0.5);
    const std::size_t before = track.revision();
    track.clear();
    EXPECT_TRUE(track.samples().empty());
    EXPECT_NE(track.revision(), before);
}

}  // namespace
