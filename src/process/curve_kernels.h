// A contrast curve made ready for a whole plane: the curve's 32768 entries
// map a sample s to curve[s / 2] × 2 (kept to 16 bits); the prepared table
// holds that result for each of the 65536 sample values, so applying it is one
// lookup per sample and nothing else. Preparing costs about as much as
// applying the curve to a tenth of a frame, so a plane prepares once and
// applies in as many pieces as it likes.
#pragma once
#include <vector>

class SampleCurve {
public:
    // `curve` has 32768 entries.
    explicit SampleCurve(const unsigned short* curve);
    // Rewrites `count` samples through the curve, exactly as curve[s / 2] × 2.
    // Pieces of kSplitAt samples or more are shared with a second thread
    // where the machine has one (core/two_threads.h).
    void apply(unsigned short* samples, long count) const;
    static constexpr long kSplitAt = 16384;

private:
    std::vector<unsigned short> result_;   // 65536 entries
};
