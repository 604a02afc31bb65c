#include "process/curve_kernels.h"

#include "core/two_threads.h"

SampleCurve::SampleCurve(const unsigned short* curve) : result_(65536) {
    unsigned short* out = result_.data();
    // Samples 2k and 2k + 1 share entry k.
    for (int k = 0; k < 32768; ++k) {
        const auto v = static_cast<unsigned short>(curve[k] * 2u);
        out[2 * k] = v;
        out[2 * k + 1] = v;
    }
}

// Eight lookups, then the eight stores: the loads do not wait on stores that
// might alias them.
static void apply_table(const unsigned short* t, unsigned short* samples, long count) {
    long i = 0;
    for (; i + 8 <= count; i += 8) {
        unsigned short v[8];
        for (int j = 0; j < 8; ++j) v[j] = t[samples[i + j]];
        for (int j = 0; j < 8; ++j) samples[i + j] = v[j];
    }
    for (; i < count; ++i) samples[i] = t[samples[i]];
}

void SampleCurve::apply(unsigned short* samples, long count) const {
    const unsigned short* t = result_.data();
    // A lookup per sample keeps one processor busy with loads; a second
    // processor takes half of any piece long enough to be worth handing over.
    if (count < kSplitAt) {
        apply_table(t, samples, count);
        return;
    }
    const long half = count / 2;
    run_both([&] { apply_table(t, samples, half); }, [&] { apply_table(t, samples + half, count - half); });
}
