// Speed of a star centroid at the largest search radius and of one frame added
// to a full-frame multiple exposure by each accumulator, beside a plain copy of
// one full plane for scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "calib/accumulate.h"
#include "core/state.h"
#include "guide/centroid.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"

namespace {

constexpr std::size_t kOnePlaneBytes = 872328;

// A full frame of sky (about 1000 counts with a faint pattern) and a few
// stars, moved by (dx, dy).
std::vector<unsigned short> sky_frame(int dx, int dy) {
    std::vector<unsigned short> p(kPlaneSamples, 0);
    for (int y = 0; y < 580; ++y) {
        for (int x = 0; x < 752; ++x) {
            p[y * 752 + x] = static_cast<unsigned short>(1000 + ((x - dx) * 7 + (y - dy) * 13) % 40 + 40);
        }
    }
    const int stars[][3] = {{300, 200, 20000}, {250, 150, 30000}, {230, 120, 9000}, {600, 400, 15000}};
    for (const auto& s : stars) {
        for (int j = -2; j <= 2; ++j) {
            for (int i = -2; i <= 2; ++i) {
                const int v = s[2] >> (2 * (std::abs(i) + std::abs(j)));
                unsigned short& q = p[(s[1] + dy + j) * 752 + s[0] + dx + i];
                q = static_cast<unsigned short>(std::min(65535, q + v));
            }
        }
    }
    return p;
}

// The platform the centroid's boxes would go to (none is expected here).
void use_headless_platform() {
    static platform::headless::HeadlessBackend backend;
    platform::install(&backend);
}

void full_geometry() {
    binned = 0;
    RZ_binned();
    total_images = 3;
}

void BM_MemcpyOnePlane(benchmark::State& state) {
    std::vector<unsigned char> from(kOnePlaneBytes, 7), to(kOnePlaneBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kOnePlaneBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations()) * static_cast<long>(kOnePlaneBytes));
}
BENCHMARK(BM_MemcpyOnePlane);

// One find_centre at radius 19 (a 39 × 39 box) around a star, rounded result.
void BM_FindCentreLargestRadius(benchmark::State& state) {
    use_headless_platform();
    full_geometry();
    const std::vector<unsigned short> frame = sky_frame(0, 0);
    for (auto _ : state) {
        const Centroid c = find_centre(303, 198, frame.data(), kCentreMaxRadius);
        if (c.status != CentroidStatus::Found || c.x != 300) state.SkipWithError("the star was not centroided");
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_FindCentreLargestRadius);

// A later frame of the star-tracking accumulator: three centroids, the shifted
// sum over 752 × 580 samples and the copy of the sum into the trial plane.
void BM_TrackAccumulateFullFrame(benchmark::State& state) {
    use_headless_platform();
    full_geometry();
    const std::vector<unsigned short> first = sky_frame(0, 0), next = sky_frame(3, -2);
    std::copy(first.begin(), first.end(), trial_int);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(next.begin(), next.end(), image_int);
        orig_x = 300;
        orig_y = 200;
        orig_max = first[200 * 752 + 300];
        state.ResumeTiming();
        const short r = track_accumulate(image_int, trial_int, orig_x, orig_y, merge_x, merge_y, orig_max, orig_avg);
        if (r != kAccumAdded) state.SkipWithError("the star was not tracked");
        state.PauseTiming();
        std::copy(first.begin(), first.end(), trial_int);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TrackAccumulateFullFrame);

// A later frame of the profile accumulator: the histogram, the profiles, the
// shift search, the shifted sum and the copy of the sum into the image plane.
void BM_SlewAccumulateFullFrame(benchmark::State& state) {
    use_headless_platform();
    full_geometry();
    const std::vector<unsigned short> first = sky_frame(0, 0), next = sky_frame(3, -2);
    std::copy(first.begin(), first.end(), image_int);
    orig_avg = 0;
    slew_accumulate(image_int, trial_int, orig_x, orig_y, merge_x, merge_y, orig_max, orig_avg);
    const std::vector<long> rows(rowsum_1, rowsum_1 + kProfileSize), cols(colsum_1, colsum_1 + kProfileSize);
    const std::vector<unsigned short> sum(trial_int, trial_int + kPlaneSamples);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(next.begin(), next.end(), image_int);
        std::copy(sum.begin(), sum.end(), trial_int);
        std::copy(rows.begin(), rows.end(), rowsum_1);
        std::copy(cols.begin(), cols.end(), colsum_1);
        orig_x = orig_y = 0;
        state.ResumeTiming();
        const short r = slew_accumulate(image_int, trial_int, orig_x, orig_y, merge_x, merge_y, orig_max, orig_avg);
        if (r != kAccumAdded) state.SkipWithError("the profiles were not matched");
    }
}
BENCHMARK(BM_SlewAccumulateFullFrame);

}  // namespace
