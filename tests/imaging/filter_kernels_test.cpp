// The fast filters equal their plain references sample for sample, on frames
// from the simulated camera (binned and full, labelled and not) and on rough
// synthetic planes that reach the clamps.
#include "imaging/filter_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "process/contrast.h"
#include "process/curve_kernels.h"
#include "core/two_threads.h"
#include "support/process_reference.h"
#include "support/sim_frames.h"

namespace {

struct Plane {
    int width = 376, height = 290;
    std::vector<unsigned short> s;
};

// "binned" / "full": simulator frames; "rough": wide noise with zeros and
// saturated samples, which drives every kernel into both clamps.
Plane make_plane(const std::string& kind, bool labelled) {
    Plane p;
    if (kind == "full") {
        p.width = 752;
        p.height = 580;
        p.s = sim_frames::take(true);
    } else if (kind == "binned") {
        p.s = sim_frames::take(false);
    } else {
        std::mt19937 rng(5);
        p.s.resize(static_cast<std::size_t>(p.width) * p.height);
        for (auto& v : p.s) {
            const unsigned k = rng() % 5;
            v = k == 0 ? 0 : k == 1 ? 65535 : static_cast<unsigned short>(rng());
        }
    }
    if (labelled) {
        p.s[4] = 20;
        p.s[5] = 14;
    }
    return p;
}

void expect_equal(const std::vector<unsigned short>& fast, const std::vector<unsigned short>& plain, int width) {
    for (std::size_t i = 0; i < fast.size(); ++i)
        ASSERT_EQ(fast[i], plain[i]) << "row " << i / width << " column " << i % width;
}

struct KernelCase {
    int rad, masknum, divisor;
};
const KernelCase kKernels[] = {{1, 2, 1}, {2, 3, 1}, {2, 4, 1}, {2, 1, 80}, {1, 0, 16}, {2, 5, 1}, {1, 3, 1}, {2, 0, 7}};

TEST(FilterKernels, ConvolutionEqualsTheNestedSums) {
    for (const char* kind : {"binned", "full", "rough"}) {
        for (bool labelled : {false, true}) {
            const Plane p = make_plane(kind, labelled);
            for (const KernelCase& k : kKernels) {
                SCOPED_TRACE(std::string(kind) + (labelled ? " labelled" : "") + " kernel " + std::to_string(k.masknum) +
                             " radius " + std::to_string(k.rad) + " divisor " + std::to_string(k.divisor));
                const int st = (labelled ? 10 : 0) + k.rad;
                std::vector<unsigned short> fast = p.s, plain = p.s;
                convolve_rows(p.s.data(), fast.data(), p.width, st, p.height - k.rad - 1, k.rad, k.masknum, k.divisor);
                reference::convolve(p.s.data(), plain.data(), p.width, st, p.height - k.rad - 1, k.rad, mask[k.masknum],
                                    k.divisor);
                expect_equal(fast, plain, p.width);
            }
        }
    }
}

TEST(FilterKernels, FlatImageIsUnchangedByEveryKernelAndSharpeningClamps) {
    const int w = 376, h = 290;
    // The six kernels of the Filters menu (the first six cases).
    for (int i = 0; i < 6; ++i) {
        const KernelCase& k = kKernels[i];
        SCOPED_TRACE(k.masknum);
        std::vector<unsigned short> flat(static_cast<std::size_t>(w) * h, 1234), out = flat;
        convolve_rows(flat.data(), out.data(), w, k.rad, h - k.rad - 1, k.rad, k.masknum, k.divisor);
        EXPECT_EQ(out, flat);
    }
    // A bright dot on black: the high-pass centre goes above 65280 (→ 65535),
    // its neighbours below 0 (→ 0).
    std::vector<unsigned short> dot(static_cast<std::size_t>(w) * h, 0);
    dot[100 * w + 100] = 20000;
    dot[100 * w + 101] = 1000;
    std::vector<unsigned short> out = dot;
    convolve_rows(dot.data(), out.data(), w, 1, h - 2, 1, 2, 1);
    EXPECT_EQ(out[100 * w + 100], 65535);
    EXPECT_EQ(out[100 * w + 101], 0);   // 5 × 1000 − 20000 < 0
}

TEST(FilterKernels, UnsharpEqualsTheBoxSumRecomputedPerSample) {
    for (const char* kind : {"binned", "full", "rough"}) {
        const Plane p = make_plane(kind, false);
        for (int r = 1; r <= 7; ++r) {
            for (int power : {1, 4, 7}) {
                SCOPED_TRACE(std::string(kind) + " radius " + std::to_string(r) + " power " + std::to_string(power));
                const int st = std::string(kind) == "rough" ? 10 : 0;
                std::vector<unsigned short> fast = p.s, plain = p.s;
                unsharp_rows(p.s.data(), fast.data(), p.width, st + r, p.height - r - 1, r, power);
                reference::unsharp(p.s.data(), plain.data(), p.width, st + r, p.height - r - 1, r, power);
                expect_equal(fast, plain, p.width);
            }
        }
    }
}

TEST(FilterKernels, UnsharpLeavesAFlatImageAndItsBordersAlone) {
    const int w = 376, h = 290, r = 7;
    std::vector<unsigned short> flat(static_cast<std::size_t>(w) * h, 4321), out = flat;
    unsharp_rows(flat.data(), out.data(), w, r, h - r - 1, r, 7);
    EXPECT_EQ(out, flat);
    // Only rows r … h − r − 1 and columns r … w − r − 2 are written.
    std::mt19937 rng(1);
    std::vector<unsigned short> src(flat.size());
    for (auto& v : src) v = static_cast<unsigned short>(rng() % 60000);
    std::vector<unsigned short> dst(src.size(), 9);
    unsharp_rows(src.data(), dst.data(), w, 10 + r, h - r - 1, r, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (y < 10 + r || y > h - r - 1 || x < r || x > w - r - 2) {
                ASSERT_EQ(dst[y * w + x], 9) << y << "," << x;
            }
}

// Every numerator the gradient filter divides (0 … width × height) gives the
// correctly rounded quotient without a division.
TEST(FilterKernels, GradientQuotientIsTheCorrectlyRoundedDivision) {
    for (const double divisor : {109044.0, 436160.0}) {
        for (int p = 0; p <= 752 * 580; ++p) {
            const double n = p;
            ASSERT_EQ(gradient_quotient(n, divisor), n / divisor) << p << " / " << divisor;
        }
    }
}

TEST(FilterKernels, GradientEqualsTheFourDivisionsPerSample) {
    struct Case {
        const char* kind;
        double a, b, c, d;
        int st;
    };
    const Case cases[] = {{"binned", 0, 160, 320, 48, 0},
                          {"full", 1600, 0, 16, 800, 10},
                          {"rough", 3.0 * 16, 7.0 * 16, 0, 65535.0, 0},
                          {"full", 0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const Plane p = make_plane(c.kind, false);
        const double divisor = p.width == 752 ? 436160.0 : 109044.0;
        std::vector<unsigned short> fast = p.s, plain = p.s;
        gradient_rows(fast.data(), p.width, p.height, c.st, c.a, c.b, c.c, c.d, divisor);
        reference::gradient(plain.data(), p.width, p.height, c.st, c.a, c.b, c.c, c.d, divisor);
        expect_equal(fast, plain, p.width);
        if (c.a == 0 && c.b == 0 && c.c == 0 && c.d == 0) {
            // Equal corners: nothing changes except samples that were 0 already.
            expect_equal(fast, p.s, p.width);
        }
    }
}

TEST(FilterKernels, CurveApplicationEqualsThePerSampleLookup) {
    std::vector<unsigned short> table(32768);
    fill_sine_curve(table.data());
    // On one thread, and shared with a second where the machine has one (an
    // odd count, so the halves differ).
    const bool had_two = two_threads();
    for (bool split : {false, true}) {
        set_two_threads(split);
        for (const char* kind : {"full", "rough"}) {
            SCOPED_TRACE(testing::Message() << kind << (split ? " on two threads" : " on one"));
            const Plane p = make_plane(kind, false);
            std::vector<unsigned short> fast = p.s, plain = p.s;
            apply_curve(fast.data(), static_cast<long>(fast.size()) - 3, table.data());
            reference::apply_curve(plain.data(), static_cast<long>(plain.size()) - 3, table.data());
            expect_equal(fast, plain, p.width);
        }
    }
    set_two_threads(had_two);
}

// Every sample value, through curves that use the whole 16-bit range of the
// entries (the doubling wraps above 32767) and through one that does not.
TEST(FilterKernels, PreparedCurveMapsEverySampleValueAsTheLookup) {
    std::vector<unsigned short> ramp(65536);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<unsigned short>(i);
    std::vector<unsigned short> sine(32768), wide(32768), invert(32768);
    fill_sine_curve(sine.data());
    fill_invert_curve(invert.data());
    for (std::size_t k = 0; k < wide.size(); ++k) wide[k] = static_cast<unsigned short>(k * 7919u);
    for (const auto* table : {&sine, &wide, &invert}) {
        std::vector<unsigned short> fast = ramp, plain = ramp;
        SampleCurve(table->data()).apply(fast.data(), static_cast<long>(fast.size()));
        reference::apply_curve(plain.data(), static_cast<long>(plain.size()), table->data());
        EXPECT_EQ(fast, plain);
    }
}

}  // namespace
