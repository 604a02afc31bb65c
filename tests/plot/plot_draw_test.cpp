// The plot drawn through the headless platform's rasterising DC: where the
// points and bars land, the colours of day and night vision, and the one
// `plot` transcript line per change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_dc.h"
#include "platform/host.h"
#include "platform/night_vision.h"
#include "plot/plot.h"
#include "support/json_check.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::headless::RecordingDC;

constexpr int kW = 400, kH = 240;

plot::Plot fixed_plot() {
    plot::Plot p;
    p.title = "Test";
    p.x = {"s", true, 0, 10};
    p.y = {"px", true, -2, 2};
    return p;
}

int count_colour(const platform::headless::Canvas& c, Color colour, int x) {
    int n = 0;
    for (int y = 0; y < c.height; ++y) n += c.At(x, y) == colour;
    return n;
}

TEST(PlotFormat, NumbersAsShown) {
    const struct {
        double v;
        int dec;
        const char* text;
    } cases[] = {
        {0.0714, 3, "0.071"}, {-0.0004, 3, "0.000"}, {-1.25, 1, "-1.2"}, {2.5, 0, "2"},
        {1234.5678, 2, "1234.57"}, {NAN, 2, "-"}, {INFINITY, 1, "-"}, {-0.0, 2, "0.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(plot::format_number(c.v, c.dec), c.text) << c.v;
}

TEST(PlotLayout, AutomaticRangesCoverTheDataInWholeSteps) {
    plot::Plot p;
    p.series.push_back({"a", {{0.3, -0.7}, {4.2, 1.3}}, plot::SeriesStyle::Line});
    const plot::Frame f = plot::layout(p, Rect{0, 0, kW, kH});
    EXPECT_LE(f.x_min, 0.3);
    EXPECT_GE(f.x_max, 4.2);
    EXPECT_LE(f.y_min, -0.7);
    EXPECT_GE(f.y_max, 1.3);
    // Whole grid steps at both ends.
    for (double v : {f.x_min, f.x_max}) EXPECT_NEAR(std::remainder(v, f.x_step), 0, 1e-9) << v;
    for (double v : {f.y_min, f.y_max}) EXPECT_NEAR(std::remainder(v, f.y_step), 0, 1e-9) << v;

    p.y_symmetric = true;
    const plot::Frame s = plot::layout(p, Rect{0, 0, kW, kH});
    EXPECT_DOUBLE_EQ(s.y_min, -s.y_max);
    EXPECT_GE(s.y_max, 1.3);
}

TEST(PlotLayout, NoDataAndOnePointStillGiveARange) {
    plot::Plot empty;
    const plot::Frame e = plot::layout(empty, Rect{0, 0, kW, kH});
    EXPECT_LT(e.x_min, e.x_max);
    EXPECT_LT(e.y_min, e.y_max);
    plot::Plot one;
    one.series.push_back({"a", {{5, 5}}, plot::SeriesStyle::Line});
    const plot::Frame o = plot::layout(one, Rect{0, 0, kW, kH});
    EXPECT_LT(o.x_min, 5);
    EXPECT_GT(o.x_max, 5);
    EXPECT_LT(o.y_min, 5);
    EXPECT_GT(o.y_max, 5);
}

TEST(PlotDraw, PointsLandWhereTheScalesPutThem) {
    plot::Plot p = fixed_plot();
    // Far apart points so each column holds one.
    p.series.push_back({"a", {{1, 1.5}, {5, -1}, {9, 0.5}}, plot::SeriesStyle::Points});
    const plot::Theme t = plot::day_theme();
    RecordingDC dc(kW, kH, Color{1, 2, 3});
    plot::draw(dc, Rect{0, 0, kW, kH}, p, t);
    const plot::Frame f = plot::layout(p, Rect{0, 0, kW, kH});
    // The scale itself: ends of the fixed range at the inner rectangle's edges.
    EXPECT_EQ(f.px(0), f.inner.left);
    EXPECT_EQ(f.px(10), f.inner.right - 1);
    EXPECT_EQ(f.py(2), f.inner.top);
    EXPECT_EQ(f.py(-2), f.inner.bottom - 1);
    for (const plot::XY& q : p.series[0].points) {
        const int x = f.px(q.x), y = f.py(q.y);
        EXPECT_EQ(dc.image.At(x, y), t.series[0]) << q.x;
        // Nothing of the series a few rows above or below the point.
        EXPECT_NE(dc.image.At(x, y - 4), t.series[0]) << q.x;
        EXPECT_NE(dc.image.At(x, y + 4), t.series[0]) << q.x;
    }
    // The background is filled, and outside the data the series does not show.
    EXPECT_EQ(dc.image.At(kW - 2, kH - 2), t.background);
    EXPECT_EQ(count_colour(dc.image, t.series[0], f.px(3)), 0);
}

// A scale fitted to the data: the bottom of a V-curve of sizes 20 … 35 is
// not squashed by a range from 0, and the end points stand clear of the frame.
TEST(PlotLayout, AFittedRangeHugsTheDataWithAMargin) {
    plot::Plot p;
    p.x.fit_data = p.y.fit_data = true;
    p.series.push_back({"a", {{100, 35}, {300, 20}, {500, 34}}, plot::SeriesStyle::Points});
    const plot::Frame f = plot::layout(p, Rect{0, 0, kW, kH});
    EXPECT_GT(f.y_min, 15);
    EXPECT_LT(f.y_min, 20);
    EXPECT_GT(f.y_max, 35);
    EXPECT_LT(f.y_max, 40);
    EXPECT_GE(f.px(100) - f.inner.left, f.inner.width() / 20);
    EXPECT_GE(f.inner.right - f.px(500), f.inner.width() / 20);
    EXPECT_GE(f.py(20) - f.inner.top, f.inner.height() / 20 + f.inner.height() / 2);
}

// Points are squares wider than any line, drawn over the lines of every
// series, and whole even at the edge of the scale.
TEST(PlotDraw, PointsAreLargerThanLinesAndOnTopOfThem) {
    plot::Plot p = fixed_plot();
    p.series.push_back({"points", {{0, 0}, {5, 1}, {10, 0}}, plot::SeriesStyle::Points});
    p.series.push_back({"fit", {{0, 0}, {5, 1}, {10, 0}}, plot::SeriesStyle::Line});
    const plot::Theme t = plot::day_theme();
    RecordingDC dc(kW, kH, Color{1, 2, 3});
    plot::draw(dc, Rect{0, 0, kW, kH}, p, t);
    const plot::Frame f = plot::layout(p, Rect{0, 0, kW, kH});
    const int wider = 2 * t.series_width[1] + 1;
    for (const plot::XY& q : p.series[0].points) {
        const int x = std::clamp(f.px(q.x), f.inner.left + wider / 2, f.inner.right - 1 - wider / 2);
        const int y = f.py(q.y);
        EXPECT_EQ(dc.image.At(x, y), t.series[0]) << q.x;
        int across = 0;
        for (int c = f.inner.left; c < f.inner.right; ++c) across += dc.image.At(c, y) == t.series[0] && std::abs(c - x) <= wider;
        EXPECT_GE(across, wider) << q.x;
    }
}

TEST(PlotDraw, LinesJoinPointsAndValuesOutsideAFixedRangeStayInside) {
    plot::Plot p = fixed_plot();
    p.series.push_back({"a", {{2, 1}, {4, 1}, {6, 50}}, plot::SeriesStyle::Line});
    const plot::Theme t = plot::day_theme();
    RecordingDC dc(kW, kH, Color{1, 2, 3});
    plot::draw(dc, Rect{0, 0, kW, kH}, p, t);
    const plot::Frame f = plot::layout(p, Rect{0, 0, kW, kH});
    // Every column between the first two points is on the line at y = 1.
    for (int x = f.px(2); x <= f.px(4); ++x) EXPECT_EQ(dc.image.At(x, f.py(1)), t.series[0]) << x;
    // The value off the scale is drawn at the top edge, not outside.
    EXPECT_EQ(dc.image.At(f.px(6), f.inner.top), t.series[0]);
    for (int y = 0; y < f.inner.top - 1; ++y) EXPECT_NE(dc.image.At(f.px(6), y), t.series[0]) << y;
}

// Values far off the scale (or not numbers) draw at the edge or not at all,
// and nothing is drawn outside the plot's rectangle.
TEST(PlotDraw, FarOffValuesStayInsideThePlot) {
    plot::Plot p = fixed_plot();
    p.series.push_back({"a", {{1, 1e300}, {2, -1e300}, {3, NAN}, {4, INFINITY}, {5, 0}}, plot::SeriesStyle::LinePoints});
    p.marks = {{1e300, plot::MarkKind::Lost}, {NAN, plot::MarkKind::Glitch}};
    p.bars.push_back({"b", {{6, 1e300}, {7, NAN}}, 0, "ms"});
    const plot::Frame f = plot::layout(p, Rect{20, 10, 20 + kW, 10 + kH});
    EXPECT_EQ(f.py(1e300), f.py(1e200));
    EXPECT_GT(f.py(-1e300), f.inner.bottom);
    const plot::Theme t = plot::day_theme();
    RecordingDC dc(kW + 40, kH + 20, Color{1, 2, 3});
    plot::draw(dc, Rect{20, 10, 20 + kW, 10 + kH}, p, t);
    for (int y = 0; y < dc.image.height; ++y) {
        for (int x = 0; x < dc.image.width; ++x) {
            if (x >= 20 && x < 20 + kW && y >= 10 && y < 10 + kH) continue;
            ASSERT_EQ(dc.image.At(x, y), (Color{1, 2, 3})) << x << "," << y;
        }
    }
    EXPECT_EQ(dc.image.At(f.px(1), f.inner.top), t.series[0]);
    EXPECT_EQ(dc.image.At(f.px(2), f.inner.bottom - 1), t.series[0]);
}

TEST(PlotDraw, BarHeightsFollowTheirValues) {
    plot::Plot p = fixed_plot();
    plot::BarSeries b{"pulse", {{2, 100}, {5, 400}, {8, -200}}, 400, "ms"};
    p.bars.push_back(b);
    const plot::Theme t = plot::day_theme();
    RecordingDC dc(kW, kH, Color{1, 2, 3});
    plot::draw(dc, Rect{0, 0, kW, kH}, p, t);
    const plot::Frame f = plot::layout(p, Rect{0, 0, kW, kH});
    const int zero = f.py(0);
    const int up_room = zero - f.inner.top, down_room = f.inner.bottom - 1 - zero;
    EXPECT_EQ(plot::bar_height(f, b, 400), up_room);
    EXPECT_EQ(plot::bar_height(f, b, 100), static_cast<int>(std::lround(up_room / 4.0)));
    EXPECT_EQ(plot::bar_height(f, b, -200), -static_cast<int>(std::lround(down_room / 2.0)));
    EXPECT_EQ(plot::bar_height(f, b, 800), up_room);   // clipped at the edge
    EXPECT_EQ(plot::bar_height(f, b, 0), 0);
    // The bars' pixels: each column holds as many bar pixels as its height.
    for (const plot::Bar& bar : b.bars) {
        int best = 0;
        for (int dx = -3; dx <= 3; ++dx) best = std::max(best, count_colour(dc.image, t.bars[0], f.px(bar.x) + dx));
        EXPECT_EQ(best, std::abs(plot::bar_height(f, b, bar.value))) << bar.x;
    }
    // An automatic scale takes the largest bar.
    plot::BarSeries a{"a", {{1, -300}, {2, 150}}, 0, "ms"};
    EXPECT_DOUBLE_EQ(plot::bar_full_scale(a), 300);
    EXPECT_DOUBLE_EQ(plot::bar_full_scale(plot::BarSeries{}), 1);
}

TEST(PlotDraw, MarksAndBestAreDrawn) {
    plot::Plot p = fixed_plot();
    p.marks = {{3, plot::MarkKind::Lost}, {7, plot::MarkKind::Glitch}};
    p.best = plot::Best{5, 0, "best 2.1"};
    const plot::Theme t = plot::day_theme();
    RecordingDC dc(kW, kH, Color{1, 2, 3});
    plot::draw(dc, Rect{0, 0, kW, kH}, p, t);
    const plot::Frame f = plot::layout(p, Rect{0, 0, kW, kH});
    const int h = f.inner.height();
    // A dashed lost mark covers more than half the height, a dotted glitch mark a third.
    EXPECT_GT(count_colour(dc.image, t.lost, f.px(3)), h / 2);
    EXPECT_LT(count_colour(dc.image, t.lost, f.px(3)), h);
    EXPECT_GE(count_colour(dc.image, t.glitch, f.px(7)), h / 3 - 1);
    EXPECT_LT(count_colour(dc.image, t.glitch, f.px(7)), h / 2);
    EXPECT_EQ(dc.image.At(f.px(5) + 5, f.py(0)), t.best);
    bool labelled = false;
    for (const std::string& op : dc.ops) labelled |= op.find("best 2.1") != std::string::npos;
    EXPECT_TRUE(labelled);
}

// Night vision: what the user sees is the red of each grey, so the series,
// the bars and the grid must stay apart in brightness on a black ground.
TEST(PlotDraw, NightColoursAreRedsOfDistinctBrightnessOnBlack) {
    const plot::Theme n = plot::night_theme();
    auto seen = [](Color c) { return platform::night_red(c).r; };
    EXPECT_EQ(seen(n.background), 0);
    EXPECT_GE(seen(n.series[0]) - seen(n.series[1]), 60);
    EXPECT_GE(seen(n.series[1]) - seen(n.bars[0]), 60);
    EXPECT_GE(seen(n.bars[0]) - seen(n.grid), 40);
    EXPECT_GE(seen(n.text), 180);
    for (Color c : {n.series[0], n.series[1], n.bars[0], n.lost, n.glitch, n.text}) {
        // Greys: night vision shows them at their own brightness.
        EXPECT_EQ(c.r, c.g);
        EXPECT_EQ(c.g, c.b);
    }
    // The day colours of the first two series would both look as dim reds.
    const plot::Theme d = plot::day_theme();
    EXPECT_LT(std::abs(seen(d.series[0]) - seen(d.series[1])), 20);

    platform::set_night_vision(true);
    const plot::Theme now = plot::current_theme();
    platform::set_night_vision(false);
    EXPECT_EQ(now.background, n.background);
    EXPECT_EQ(plot::current_theme().background, d.background);
}

// In night vision the second series is dashed, so the two stay apart by
// shape as well as brightness: along a flat stretch the first is unbroken,
// the second has gaps, and both are there.
TEST(PlotDraw, NightSeriesDifferInShape) {
    plot::Plot p = fixed_plot();
    p.series.push_back({"RA", {{1, 1}, {9, 1}}, plot::SeriesStyle::Line});
    p.series.push_back({"Dec", {{1, -1}, {9, -1}}, plot::SeriesStyle::Line});
    const plot::Theme n = plot::night_theme();
    RecordingDC dc(kW, kH, Color{9, 9, 9});
    plot::draw(dc, Rect{0, 0, kW, kH}, p, n);
    const plot::Frame f = plot::layout(p, Rect{0, 0, kW, kH});
    int ra = 0, dec = 0, columns = 0;
    for (int x = f.px(1); x < f.px(9); ++x, ++columns) {
        ra += dc.image.At(x, f.py(1)) == n.series[0];
        dec += dc.image.At(x, f.py(-1)) == n.series[1];
    }
    EXPECT_EQ(ra, columns);
    EXPECT_GT(dec, columns / 2);
    EXPECT_LT(dec, columns * 5 / 6);
    // Day colours draw both unbroken.
    RecordingDC day(kW, kH, Color{9, 9, 9});
    plot::draw(day, Rect{0, 0, kW, kH}, p, plot::day_theme());
    for (int x = f.px(1); x < f.px(9); ++x) EXPECT_EQ(day.image.At(x, f.py(-1)), plot::day_theme().series[1]) << x;
}

TEST(PlotReport, OneTranscriptLinePerChange) {
    platform::headless::HeadlessBackend backend;
    platform::install(&backend);
    plot::Plot p = fixed_plot();
    p.title = "Guiding \"graph\"";
    p.series.push_back({"RA", {{1, 0.25}, {2, -0.5}}, plot::SeriesStyle::Line});
    p.series.push_back({"Dec", {}, plot::SeriesStyle::Line});
    p.stats.push_back({"RMS RA", 0.07142, 3, "px"});
    plot::Reporter r;
    r.painted(p);
    r.painted(p);   // a repaint of the same content
    r.changed();
    p.series[1].points.push_back({3, 1.0 / 3});
    r.painted(p);
    platform::install(nullptr);
    const auto lines = backend.Events("plot");
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& l : lines) {
        json_check::Reader j(l);
        EXPECT_EQ(j.Check(), "") << l;
    }
    EXPECT_NE(lines[0].find("\"title\":\"Guiding \\\"graph\\\"\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"series\":[{\"name\":\"RA\",\"points\":2,\"last\":-0.5},"
                            "{\"name\":\"Dec\",\"points\":0,\"last\":null}]"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("\"stats\":{\"RMS RA\":0.071}"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("{\"name\":\"Dec\",\"points\":1,\"last\":0.333333}"), std::string::npos) << lines[1];
}

}  // namespace
