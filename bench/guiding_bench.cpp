// Guiding on the simulator and the virtual clock: 30-minute sessions of
// unguided tracking, main-camera guiding, self-guiding during one 30-minute
// exposure and guider-camera guiding, each reporting the RMS and peak error
// of the star's true position (main-sensor pixels) from where it was when the
// star was picked, that error's mean (offset_px: where the guiding holds the
// star) and its scatter about that mean (scatter_px), and the pulses sent; and
// the CPU time of one guider cycle apart from its exposure (read, filter,
// bitmap, centroid, correction).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/support/guiding_session.h"
#include "guide/guider_bitmap.h"

namespace {

using guiding_session::Mode;

// The data folder of the bench: a fresh folder for every run (inside
// HVK_R4_ROOT when that is set), so that a settings file an earlier run or
// training left behind (rates, swapped directions) cannot steer the sessions.
void EnsureRoot() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* root = std::getenv("HVK_R4_ROOT");
    std::string pattern =
        ((root && *root) ? std::filesystem::path(root) : std::filesystem::temp_directory_path()) / "hvk_guiding_bench_XXXXXX";
    std::filesystem::create_directories(std::filesystem::path(pattern).parent_path());
    if (!::mkdtemp(pattern.data())) std::abort();
    ::setenv("HVK_R4_ROOT", pattern.c_str(), 1);
}

void Session(benchmark::State& state, Mode mode) {
    EnsureRoot();
    for (auto _ : state) {
        guiding_session::Rig rig;   // the direction letters as they come: no swap
        slewx = 3;
        slewy = 2;
        guider_slewx = 2;
        guider_slewy = 2;
        const guiding_session::Result r = rig.Run(mode, 30);
        state.counters["rms_px"] = r.rms;
        state.counters["rms_x_px"] = r.rms_x;
        state.counters["rms_y_px"] = r.rms_y;
        state.counters["peak_px"] = r.peak;
        state.counters["offset_px"] = std::hypot(r.mean_x, r.mean_y);
        state.counters["scatter_px"] = r.scatter;
        state.counters["pulses"] = static_cast<double>(r.pulses);
        state.counters["lost"] = r.lost ? 1 : 0;
    }
}

void BM_Guiding30MinUnguided(benchmark::State& state) { Session(state, Mode::Unguided); }
void BM_Guiding30MinMainCamera(benchmark::State& state) { Session(state, Mode::Main); }
void BM_Guiding30MinSelfGuiding(benchmark::State& state) { Session(state, Mode::Self); }
void BM_Guiding30MinGuiderCamera(benchmark::State& state) { Session(state, Mode::Guider); }
BENCHMARK(BM_Guiding30MinUnguided)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Guiding30MinMainCamera)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Guiding30MinSelfGuiding)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Guiding30MinGuiderCamera)->Iterations(1)->Unit(benchmark::kSecond);

// One guider cycle's own work on a frame already on the host: the noise
// filter, the display bitmap, the centroid and the correction (the pulse
// itself is a wait and is not sent here).
void BM_GuiderCycleCpu(benchmark::State& state) {
    EnsureRoot();
    guiding_session::Rig rig;
    rig.PickGuiderStar();
    const StarPos ref{guider_pick_xcent, guider_pick_ycent};
    imageptr = image_guider_int;
    static unsigned short raw[kGuiderSamples];
    std::copy(image_guider_int, image_guider_int + kGuiderSamples, raw);
    for (auto _ : state) {
        std::copy(raw, raw + kGuiderSamples, image_guider_int);
        guider_noise_filter(image_guider_int, trial_guider_int);
        benchmark::DoNotOptimize(write_guider_bmp());
        const Centroid at = guider_find_centre(ref.x, ref.y, image_guider_int, cur_rad);
        char lx = 'e', ly = 'n';
        const Correction c = guider_default_correction(guide_error(ref.x, ref.xdec, at.x, at.xdec),
                                                       guide_error(ref.y, ref.ydec, at.y, at.ydec),
                                                       guider_default_params(guider_calibration()), lx, ly);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_GuiderCycleCpu)->Unit(benchmark::kMillisecond);

}  // namespace
