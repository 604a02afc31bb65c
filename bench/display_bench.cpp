// Speed of the display pipeline: a whole refresh (reduce, write the display
// file, read it back into the window) for a full frame and for a binned frame
// in the RZ geometry, the histogram of a repaint and the maximum-stretch
// remap, beside a plain copy of one plane for scale.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/histogram.h"
#include "core/state.h"
#include "display/display.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "ui/app.h"

namespace {

// The byte count BM_PlaneCopy copies each iteration, also multiplied by the iteration count for
// its bytes-per-second figure.
constexpr std::size_t kPlaneCopyBytes = 872328;

// The program on the headless platform with a data folder of its own.
struct Program {
    // Points HVK_R4_ROOT at a folder named after this process id, so concurrent runs get separate
    // folders, before the app is created and initialised, and installs the headless backend first
    // so the app starts on it.
    Program() {
        root = std::filesystem::temp_directory_path() / ("hvk_display_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        ::setenv("HVK_R4_ROOT", root.c_str(), 1);
        platform::install(&backend);
        app = std::make_unique<TNoct_rz4App>();
        app->InitInstance();
        prep_image = 0;
        // Fills the input plane with a ramp that wraps at 16 bits: k = 1772 gives 65564 & 0xffff =
        // 28.
        for (long k = 0; k < kPlaneSamples; ++k) image_int[k] = static_cast<unsigned short>((k * 37) & 0xffff);
    }
    // Tears down in the reverse order of construction: the app goes first, while the backend it
    // was created on is still installed, then the backend is uninstalled and the folder deleted.
    ~Program() {
        app.reset();
        platform::install(nullptr);
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
    platform::headless::HeadlessBackend backend;
    std::unique_ptr<TNoct_rz4App> app;
};

// binned is set before RZ_binned() is called, then Geo is set and Big cleared.
void set_geometry(int is_binned, int geo) {
    binned = is_binned;
    RZ_binned();
    Geo = geo;
    Big = 0;
}

void BM_PlaneCopy(benchmark::State& state) {
    static unsigned char from[kPlaneCopyBytes], to[kPlaneCopyBytes];
    std::memset(from, 1, sizeof from);
    for (auto _ : state) {
        std::memcpy(to, from, sizeof to);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations()) * static_cast<long>(kPlaneCopyBytes));
}
BENCHMARK(BM_PlaneCopy);

// Each iteration times the whole refresh through the window; the label records the window's pixel
// size after the run.
void BM_ImagePrepareFullFrame(benchmark::State& state) {
    Program p;
    set_geometry(0, 0);
    for (auto _ : state) {
        p.app->MainWindow()->image_prepare();
        benchmark::DoNotOptimize(p.app->MainWindow()->Dib.get());
    }
    state.SetLabel(std::to_string(p.app->MainWindow()->PixelWidth) + "x" +
                   std::to_string(p.app->MainWindow()->PixelHeight));
}
BENCHMARK(BM_ImagePrepareFullFrame)->Unit(benchmark::kMillisecond);

void BM_ImagePrepareBinnedRz(benchmark::State& state) {
    Program p;
    set_geometry(1, 1);
    for (auto _ : state) {
        p.app->MainWindow()->image_prepare();
        benchmark::DoNotOptimize(p.app->MainWindow()->Dib.get());
    }
    state.SetLabel(std::to_string(p.app->MainWindow()->PixelWidth) + "x" +
                   std::to_string(p.app->MainWindow()->PixelHeight));
}
BENCHMARK(BM_ImagePrepareBinnedRz)->Unit(benchmark::kMillisecond);

// No Program is built here, so this bench and the histogram bench call init_planes themselves
// before setting the geometry.
void BM_RzResampleOnly(benchmark::State& state) {
    init_planes();
    set_geometry(1, 1);
    for (auto _ : state) {
        setup_image(image_int, pixels_c, 0, 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RzResampleOnly)->Unit(benchmark::kMicrosecond);

void BM_BuildHistogramFullFrame(benchmark::State& state) {
    init_planes();
    set_geometry(0, 0);
    // The same ramp the Program constructor writes, refilled because no Program is built here.
    for (long k = 0; k < kPlaneSamples; ++k) image_int[k] = static_cast<unsigned short>((k * 37) & 0xffff);
    for (auto _ : state) {
        build_histogram(image_int);
        benchmark::DoNotOptimize(most_pop);
    }
}
BENCHMARK(BM_BuildHistogramFullFrame)->Unit(benchmark::kMicrosecond);

// pixels_c gets a byte ramp, k*7 truncated to 8 bits (k = 40 gives 280, stored as 24); the remap
// then runs with the max_stretch_mult global as its multiplier.
void BM_MaxStretchRemapFullFrame(benchmark::State& state) {
    set_geometry(0, 0);
    for (std::size_t k = 0; k < 436160; ++k) pixels_c[k] = static_cast<unsigned char>(k * 7);
    for (auto _ : state) {
        setup_stretched_bmp(pixels_c, 0, 3, max_stretch_mult);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MaxStretchRemapFullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
