// Speed of the focus assistant's measurement: the HFD, both FWHM and the peak
// of one star in a 128 × 128 focus frame, measured where it is known to be and
// found as the brightest unsaturated star of the frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/star_size.h"

namespace {

constexpr int kSide = 128;

// A focus frame: sky of about 1000 counts with a little noise, rows two sensor
// rows apart, one star of the given sigma (sensor pixels) and a fainter one.
std::vector<unsigned short> focus_frame(double sigma) {
    std::vector<double> f(kSide * kSide, 1000.0);
    unsigned seed = 7;
    for (double& v : f) {
        seed = seed * 1103515245u + 12345u;
        v += static_cast<double>((seed >> 16) % 21) - 10.0;
    }
    const double stars[][3] = {{64.3, 130.6, 4e5}, {30.5, 60.5, 1e5}};
    for (const auto& s : stars) {
        const double inv = 1.0 / (sigma * std::sqrt(2.0));
        for (int r = 0; r < kSide; ++r) {
            const double fy = 0.5 * (std::erf((2 * r + 1 - s[1]) * inv) - std::erf((2 * r - s[1]) * inv));
            for (int c = 0; c < kSide; ++c) {
                const double fx = 0.5 * (std::erf((c + 1 - s[0]) * inv) - std::erf((c - s[0]) * inv));
                f[r * kSide + c] += s[2] * fx * fy;
            }
        }
    }
    std::vector<unsigned short> out(f.size());
    for (std::size_t i = 0; i < f.size(); ++i) out[i] = static_cast<unsigned short>(std::clamp(f[i], 0.0, 65535.0));
    return out;
}

StarSizeOptions focus_options() {
    StarSizeOptions o;
    o.left = 5;
    o.top = 12;
    o.right = 125;
    o.bottom = 125;
    o.row_pitch = 2.0;
    return o;
}

// One star measured where its brightest sample is (sigma in the argument, tenths).
void BM_MeasureStar(benchmark::State& state) {
    const auto frame = focus_frame(state.range(0) / 10.0);
    const StarSizeOptions o = focus_options();
    for (auto _ : state) {
        StarSize s = measure_star({frame.data(), kSide, kSide}, 64, 65, o);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_MeasureStar)->Arg(11)->Arg(30)->Arg(80)->Unit(benchmark::kMicrosecond);

// The whole frame: the sky, the candidates, the brightest star measured.
void BM_FindStarSize(benchmark::State& state) {
    const auto frame = focus_frame(state.range(0) / 10.0);
    const StarSizeOptions o = focus_options();
    for (auto _ : state) {
        StarSize s = find_star_size({frame.data(), kSide, kSide}, o);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FindStarSize)->Arg(11)->Arg(30)->Arg(80)->Unit(benchmark::kMicrosecond);

}  // namespace
