// Speed of the image-processing operations on a full 752 × 580 frame from the
// simulated camera, each beside its plain reference (the arithmetic as
// documented, written without regard to speed) and, when OpenCV is installed,
// beside OpenCV's nearest operation. A plain copy of the plane gives the scale.
//
//   BM_<Op>/<arg>           the program's operation
//   BM_<Op>Reference/<arg>  the plain reference, same arguments
//   BM_OpenCV<Op>/<arg>     OpenCV's nearest operation
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "imaging/conditional_median.h"
#include "process/contrast.h"
#include "core/two_threads.h"
#include "imaging/filter_kernels.h"
#include "support/process_reference.h"
#include "support/sim_frames.h"

#ifdef HVK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int W = 752, H = 580;

const std::vector<unsigned short>& frame() {
    static const std::vector<unsigned short> f = sim_frames::take(true);
    return f;
}

void finish(benchmark::State& state, const std::vector<unsigned short>& out) {
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    (void)state;
}

void BM_PlaneCopy(benchmark::State& state) {
    const std::vector<unsigned short>& src = frame();
    std::vector<unsigned short> out(src.size());
    for (auto _ : state) {
        std::memcpy(out.data(), src.data(), src.size() * sizeof(unsigned short));
        finish(state, out);
    }
}
BENCHMARK(BM_PlaneCopy)->Unit(benchmark::kMicrosecond);

// ---- Conditional median (argument: radius) ----

void BM_Median(benchmark::State& state) {
    const std::vector<unsigned short>& src = frame();
    std::vector<unsigned short> out = src;
    const int r = static_cast<int>(state.range(0));
    for (auto _ : state) {
        conditional_median(src.data(), out.data(), W, H, 0, r, 0.6000000238418579);
        finish(state, out);
    }
}
BENCHMARK(BM_Median)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

void BM_MedianReference(benchmark::State& state) {
    const std::vector<unsigned short>& src = frame();
    std::vector<unsigned short> out = src;
    const int r = static_cast<int>(state.range(0));
    for (auto _ : state) {
        reference::conditional_median(src.data(), out.data(), W, H, 0, r, 0.6000000238418579);
        finish(state, out);
    }
}
BENCHMARK(BM_MedianReference)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

// ---- Convolutions (argument: kernel number) ----

const int kRadius[6] = {1, 2, 1, 2, 2, 2};
const int kDivisor[6] = {16, 80, 1, 1, 1, 1};

void BM_Convolve(benchmark::State& state) {
    const std::vector<unsigned short>& src = frame();
    std::vector<unsigned short> out = src;
    const int k = static_cast<int>(state.range(0)), r = kRadius[k];
    for (auto _ : state) {
        convolve_rows(src.data(), out.data(), W, r, H - r - 1, r, k, kDivisor[k]);
        finish(state, out);
    }
}
BENCHMARK(BM_Convolve)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_ConvolveReference(benchmark::State& state) {
    const std::vector<unsigned short>& src = frame();
    std::vector<unsigned short> out = src;
    const int k = static_cast<int>(state.range(0)), r = kRadius[k];
    for (auto _ : state) {
        reference::convolve(src.data(), out.data(), W, r, H - r - 1, r, mask[k], kDivisor[k]);
        finish(state, out);
    }
}
BENCHMARK(BM_ConvolveReference)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// ---- Contrast curve ----

// Argument: the threads the curve may use (a second one where the machine
// has it; /1 is the same lookup on one).
void BM_ContrastApply(benchmark::State& state) {
    std::vector<unsigned short> table(32768);
    fill_sine_curve(table.data());
    std::vector<unsigned short> out = frame();
    const bool had_two = two_threads();
    set_two_threads(state.range(0) == 2);
    if (state.range(0) == 2 && !two_threads()) state.SkipWithError("one processor");
    for (auto _ : state) {
        apply_curve(out.data(), W * H, table.data());
        finish(state, out);
    }
    set_two_threads(had_two);
}
BENCHMARK(BM_ContrastApply)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ContrastApplyReference(benchmark::State& state) {
    std::vector<unsigned short> table(32768);
    fill_sine_curve(table.data());
    std::vector<unsigned short> out = frame();
    for (auto _ : state) {
        reference::apply_curve(out.data(), W * H, table.data());
        finish(state, out);
    }
}
BENCHMARK(BM_ContrastApplyReference)->Unit(benchmark::kMicrosecond);

// ---- Unsharp mask (argument: radius) ----

void BM_Unsharp(benchmark::State& state) {
    const std::vector<unsigned short>& src = frame();
    std::vector<unsigned short> out = src;
    const int r = static_cast<int>(state.range(0));
    for (auto _ : state) {
        unsharp_rows(src.data(), out.data(), W, r, H - r - 1, r, 2);
        finish(state, out);
    }
}
BENCHMARK(BM_Unsharp)->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);

void BM_UnsharpReference(benchmark::State& state) {
    const std::vector<unsigned short>& src = frame();
    std::vector<unsigned short> out = src;
    const int r = static_cast<int>(state.range(0));
    for (auto _ : state) {
        reference::unsharp(src.data(), out.data(), W, r, H - r - 1, r, 2);
        finish(state, out);
    }
}
BENCHMARK(BM_UnsharpReference)->Arg(1)->Arg(3)->Arg(7)->Unit(benchmark::kMicrosecond);

// ---- Gradient filter ----

void BM_Gradient(benchmark::State& state) {
    std::vector<unsigned short> out = frame();
    for (auto _ : state) {
        state.PauseTiming();
        out = frame();
        state.ResumeTiming();
        gradient_rows(out.data(), W, H, 0, 160, 0, 320, 48, 436160.0);
        finish(state, out);
    }
}
BENCHMARK(BM_Gradient)->Unit(benchmark::kMicrosecond);

void BM_GradientReference(benchmark::State& state) {
    std::vector<unsigned short> out = frame();
    for (auto _ : state) {
        state.PauseTiming();
        out = frame();
        state.ResumeTiming();
        reference::gradient(out.data(), W, H, 0, 160, 0, 320, 48, 436160.0);
        finish(state, out);
    }
}
BENCHMARK(BM_GradientReference)->Unit(benchmark::kMicrosecond);

#ifdef HVK_HAVE_OPENCV

cv::Mat frame16() {
    return cv::Mat(H, W, CV_16UC1, const_cast<unsigned short*>(frame().data())).clone();
}

// medianBlur: 16-bit for 3 × 3 and 5 × 5 (argument 1, 2); 8-bit for 7 × 7
// (argument 3), the largest 16-bit box OpenCV has being 5 × 5.
void BM_OpenCVMedian(benchmark::State& state) {
    const int r = static_cast<int>(state.range(0));
    cv::Mat src = frame16(), out;
    if (r == 3) src.convertTo(src, CV_8U, 1.0 / 256);
    for (auto _ : state) {
        cv::medianBlur(src, out, 2 * r + 1);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetLabel(r == 3 ? "8-bit 7x7" : r == 2 ? "16-bit 5x5" : "16-bit 3x3");
}
BENCHMARK(BM_OpenCVMedian)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

// filter2D on 32-bit float (argument: kernel number, as BM_Convolve).
void BM_OpenCVConvolve(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0)), n = 2 * kRadius[k] + 1;
    cv::Mat src, out, kernel(n, n, CV_32F);
    frame16().convertTo(src, CV_32F);
    for (int i = 0; i < n * n; ++i) kernel.at<float>(i / n, i % n) = static_cast<float>(mask[k][i]) / kDivisor[k];
    for (auto _ : state) {
        cv::filter2D(src, out, CV_32F, kernel);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCVConvolve)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// LUT takes 8-bit input only: the display values of the frame. Argument:
// the threads OpenCV may use (it shares a large table lookup among all the
// processors it has).
void BM_OpenCVContrastApply(benchmark::State& state) {
    cv::Mat src, out, lut(1, 256, CV_8U);
    frame16().convertTo(src, CV_8U, 1.0 / 256);
    for (int i = 0; i < 256; ++i) lut.at<unsigned char>(i) = static_cast<unsigned char>(255 - i);
    const int had = cv::getNumThreads();
    cv::setNumThreads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        cv::LUT(src, lut, out);
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(had);
    state.SetLabel("8-bit");
}
BENCHMARK(BM_OpenCVContrastApply)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMicrosecond);

#endif

}  // namespace
