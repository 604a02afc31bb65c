// Redrawing the guiding graph: an hour of corrections (one a second, and ten
// a second for a fast guider) turned into the plot of the span and drawn into
// a window-sized rasterising DC, as every new correction does. The budget is
// 2 ms per redraw.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/headless/headless_dc.h"
#include "plot/guide_plot.h"

namespace {

std::vector<plot::GuideSample> hour(double rate_hz) {
    std::vector<plot::GuideSample> s;
    const int n = static_cast<int>(3600 * rate_hz);
    s.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = i / rate_hz;
        plot::GuideSample g;
        g.t_s = t;
        if (i % 997 == 0) {
            g.kind = plot::GuideKind::Lost;
        } else if (i % 1409 == 0) {
            g.kind = plot::GuideKind::Glitch;
            g.dx = 9;
        } else {
            g.dx = 0.6 * std::sin(t / 40.0) + 0.2 * std::sin(t * 1.7);
            g.dy = 0.3 * std::cos(t / 25.0) + 0.15 * std::sin(t * 2.3);
            g.ra_ms = static_cast<int>(g.dx * 300);
            g.dec_ms = static_cast<int>(g.dy * 300);
        }
        s.push_back(g);
    }
    return s;
}

// state.range(0): samples per second times ten; state.range(1): the span in minutes.
void BM_GuideGraphRedraw(benchmark::State& state) {
    const std::vector<plot::GuideSample> samples = hour(state.range(0) / 10.0);
    plot::GuidePlotOptions o;
    o.span_s = state.range(1) * 60.0;
    o.arcsec_per_px = 2.1;
    // The Guiding Graph window's graph, 600 × 325 pixels; no recording of
    // primitives, as on the desktop.
    const platform::Rect area{0, 0, 600, 325};
    platform::headless::RecordingDC dc(600, 325, platform::Color{255, 255, 255}, false);
    for (auto _ : state) {
        const plot::Plot p = plot::guide_plot(samples, o);
        plot::draw(dc, area, p, plot::day_theme());
        benchmark::DoNotOptimize(dc.image.pixels.data());
    }
    state.counters["samples"] = static_cast<double>(samples.size());
}
BENCHMARK(BM_GuideGraphRedraw)
    ->Args({10, 60})
    ->Args({10, 5})
    ->Args({100, 60})
    ->Unit(benchmark::kMillisecond);

// The hour at one correction a second in night vision's theme (the Dec line dashed).
void BM_GuideGraphRedrawNight(benchmark::State& state) {
    const std::vector<plot::GuideSample> samples = hour(1);
    plot::GuidePlotOptions o;
    o.span_s = 3600;
    const platform::Rect area{0, 0, 600, 325};
    platform::headless::RecordingDC dc(600, 325, platform::Color{0, 0, 0}, false);
    for (auto _ : state) {
        plot::draw(dc, area, plot::guide_plot(samples, o), plot::night_theme());
        benchmark::DoNotOptimize(dc.image.pixels.data());
    }
}
BENCHMARK(BM_GuideGraphRedrawNight)->Unit(benchmark::kMillisecond);

// The same hour drawn by script mode's DC, which also records each primitive.
void BM_GuideGraphRedrawRecorded(benchmark::State& state) {
    const std::vector<plot::GuideSample> samples = hour(1);
    plot::GuidePlotOptions o;
    o.span_s = 3600;
    const platform::Rect area{0, 0, 600, 325};
    for (auto _ : state) {
        platform::headless::RecordingDC dc(600, 325, platform::Color{255, 255, 255});
        plot::draw(dc, area, plot::guide_plot(samples, o), plot::night_theme());
        benchmark::DoNotOptimize(dc.ops.data());
    }
}
BENCHMARK(BM_GuideGraphRedrawRecorded)->Unit(benchmark::kMillisecond);

}  // namespace
