// Speed of frame assembly: placing two fields of a full frame and correcting
// the field variation, the odd-row interpolation of a binned-21 frame and the
// guider noise filter, each beside a plain copy of one full plane for scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "camera/readout.h"
#include "core/state.h"

namespace {

// Used as the bytes-per-iteration figure for every throughput bench in this file, including the
// guider-free assembly benches.
constexpr std::size_t kOnePlaneBytes = 872328;

// A sky of about 1500 counts over a bias of 500, with a gradient and a few
// hundred stars, as two fields of little-endian bytes; the second field
// responds 4 % lower, as the sensor's two fields do.
struct FieldPair {
    // Each field holds kFieldRows rows of kFullWidth samples, two bytes per sample with the low
    // byte first.
    std::vector<unsigned char> even, odd;
};

// Advances a linear congruential seed on every call, so a sample's noise depends on how many calls
// came before it. The value is 2000 + 3x + 2y, plus noise 0..39 from the seed's top byte, plus a
// Gaussian star centred in each 40 × 40 cell, clamped to 65535. At x = y = 20 (a cell centre, r2 =
// 0) it is 2000 + 60 + 40 + noise + 40000 = 42100 + noise.
unsigned short sky(int y, int x, std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    double v = 2000 + 3.0 * x + 2.0 * y + (seed >> 24) % 40;
    const int cx = (x / 40) * 40 + 20, cy = (y / 40) * 40 + 20;
    const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    v += 40000.0 * std::exp(-r2 / 8.0);
    return static_cast<unsigned short>(std::min(v, 65535.0));
}

// Built once on first use with a fixed seed, so every bench and every run sees identical fields;
// the even and odd samples of a position are drawn one after the other, which fixes the noise
// sequence.
const FieldPair& fields() {
    static const FieldPair f = [] {
        FieldPair p;
        p.even.resize(kFieldRows * kFullWidth * 2);
        p.odd.resize(kFieldRows * kFullWidth * 2);
        std::uint32_t seed = 12345;
        for (int r = 0; r < kFieldRows; ++r) {
            for (int x = 0; x < kFullWidth; ++x) {
                const std::size_t i = 2 * (static_cast<std::size_t>(r) * kFullWidth + x);
                // The even field's first row is a flat 600 rather than sky.
                const unsigned short e = r == 0 ? 600 : sky(2 * r, x, seed);
                // The odd field keeps the 500 offset and scales the rest by 0.96: a sky value of
                // 2500 becomes 500 + 2000 × 0.96 = 2420.
                const auto o = static_cast<unsigned short>(500 + (sky(2 * r + 1, x, seed) - 500) * 0.96);
                p.even[i] = static_cast<unsigned char>(e & 0xFF);
                p.even[i + 1] = static_cast<unsigned char>(e >> 8);
                p.odd[i] = static_cast<unsigned char>(o & 0xFF);
                p.odd[i + 1] = static_cast<unsigned char>(o >> 8);
            }
        }
        return p;
    }();
    return f;
}

void BM_PlaneCopy(benchmark::State& state) {
    std::vector<unsigned char> a(kOnePlaneBytes, 7), b(kOnePlaneBytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kOnePlaneBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kOnePlaneBytes);
}
BENCHMARK(BM_PlaneCopy);

// Times both field placements plus the variation correction together, to compare with
// BM_PlaceTwoFields, which omits the correction.
void BM_AssembleFullFrame(benchmark::State& state) {
    const FieldPair& f = fields();
    std::vector<unsigned short> plane(kPlaneSamples);
    for (auto _ : state) {
        place_field(f.even.data(), plane.data(), 0);
        place_field(f.odd.data(), plane.data(), 1);
        correct_variation(plane.data());
        benchmark::DoNotOptimize(plane.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kOnePlaneBytes);
}
BENCHMARK(BM_AssembleFullFrame)->Unit(benchmark::kMillisecond);

void BM_PlaceTwoFields(benchmark::State& state) {
    const FieldPair& f = fields();
    std::vector<unsigned short> plane(kPlaneSamples);
    for (auto _ : state) {
        place_field(f.even.data(), plane.data(), 0);
        place_field(f.odd.data(), plane.data(), 1);
        benchmark::DoNotOptimize(plane.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kOnePlaneBytes);
}
BENCHMARK(BM_PlaceTwoFields);

void BM_FillBinned(benchmark::State& state) {
    const FieldPair& f = fields();
    std::vector<unsigned short> plane(kPlaneSamples);
    // Only the even field is placed, once; each timed fill_binned then works on the plane the
    // previous iteration left.
    place_field(f.even.data(), plane.data(), 0);
    for (auto _ : state) {
        fill_binned(plane.data());
        benchmark::DoNotOptimize(plane.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kOnePlaneBytes);
}
BENCHMARK(BM_FillBinned);

void BM_GuiderNoiseFilter(benchmark::State& state) {
    std::vector<unsigned short> frame(kGuiderSamples), source(kGuiderSamples), work(kGuiderSamples);
    std::uint32_t seed = 99;
    for (int y = 0; y < kGuiderHeight; ++y)
        for (int x = 0; x < kGuiderWidth; ++x) source[y * kGuiderWidth + x] = sky(y, x, seed);
    for (auto _ : state) {
        // The frame is restored from source with timing paused, so every timed filter starts from
        // the same unfiltered frame.
        state.PauseTiming();
        frame = source;
        state.ResumeTiming();
        guider_noise_filter(frame.data(), work.data());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GuiderNoiseFilter)->Unit(benchmark::kMillisecond);

// The same filter done the plain way (a sort of each 3 × 3 box), for scale.
void BM_GuiderNoiseFilterPlainSort(benchmark::State& state) {
    constexpr int w = kGuiderWidth;
    // This version reads frame and writes only work, so frame needs no restoring between
    // iterations.
    std::vector<unsigned short> frame(kGuiderSamples), work(kGuiderSamples);
    std::uint32_t seed = 99;
    for (int y = 0; y < kGuiderHeight; ++y)
        for (int x = 0; x < w; ++x) frame[y * w + x] = sky(y, x, seed);
    for (auto _ : state) {
        // The one-pixel border is skipped, so those entries of work are never written.
        for (int y = 1; y <= kGuiderHeight - 2; ++y) {
            for (int x = 1; x <= w - 2; ++x) {
                unsigned short n[9];
                int k = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) n[k++] = frame[(y + dy) * w + x + dx];
                std::sort(n, n + 9);
                // The centre is replaced by the box median only when it lies more than 60 % of the
                // box's range away from it: min 1000, max 2000, median 1200 and centre 1900 give a
                // threshold of 600 and a difference of 700, so 1200 is written.
                const int threshold = static_cast<int>((n[8] - n[0]) * 0.6);
                const int s = frame[y * w + x];
                work[y * w + x] = static_cast<unsigned short>(std::abs(n[4] - s) > threshold ? n[4] : s);
            }
        }
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GuiderNoiseFilterPlainSort)->Unit(benchmark::kMillisecond);

}  // namespace
