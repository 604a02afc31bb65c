#include "calib/accumulate.h"

#include <algorithm>
#include <cstdint>

#include "core/planes.h"
#include "core/state.h"
#include "calib/star_centre.h"
#include "core/state_reset.h"

int slew_sum_alt = 0;
int slew_sum_average = 0;
int orig_x = 0, orig_y = 0;
int merge_x = 0, merge_y = 0;
long orig_max = 0;
long orig_avg = 0;
long rowsum_1[kProfileSize] = {};
long rowsum_2[kProfileSize] = {};
long colsum_1[kProfileSize] = {};
long colsum_2[kProfileSize] = {};

namespace {

constexpr unsigned kSampleMax = 65535;
constexpr int kWindowColumn = 200;     // first column of the profile window
constexpr int kWindowRow = 100;        // first row of the window, before its offset
constexpr int kShifts = 20;            // shifts tried: −10 … +9
constexpr int kCompared = 80;          // profile entries compared per shift
constexpr int kReferenceStart = 10;    // first reference entry compared
constexpr long kFlatMatch = 5000;      // column totals near no shift below this: nothing to match

// Samples the whole-plane operations process; never more than a plane holds.
long plane_samples() { return std::clamp<long>(intlength, 0, kPlaneSamples); }

// What a frame contributes: the sample, or its share of the average.
int frame_divisor() { return slew_sum_average ? std::max(total_images, 1) : 1; }

// Trial plane := image plane, each sample divided in averaging mode.
void start_sum(const unsigned short* fredptr, unsigned short* trialptr) {
    const long n = plane_samples();
    const unsigned div = static_cast<unsigned>(frame_divisor());
    for (long i = 0; i < n; ++i) trialptr[i] = static_cast<unsigned short>(fredptr[i] / div);
}

unsigned short clip_sum(unsigned a, unsigned b) { return static_cast<unsigned short>(std::min(a + b, kSampleMax)); }

// True when the profile window at row offset `offset` lies inside the current plane.
bool window_fits(int offset) {
    const long top = static_cast<long>(kWindowRow) + offset;
    return top >= 0 && top + kProfileSize <= height1 && kWindowColumn + kProfileSize <= width1;
}

// The brightest sample of the window at row offset `offset` (the window fits).
unsigned window_peak(const unsigned short* fredptr, int offset) {
    unsigned peak = 0;
    for (int r = 0; r < kProfileSize; ++r) {
        const unsigned short* row = fredptr + static_cast<long>(kWindowRow + offset + r) * width1 + kWindowColumn;
        for (int c = 0; c < kProfileSize; ++c) peak = std::max<unsigned>(peak, row[c]);
    }
    return peak;
}

// Row and column profiles of the window at row offset `offset`: each entry
// sums (sample − L) × 16 over the samples that stand above the background
// level L = (most_pop + 2) × 256 by that much more than 15.
void build_profiles(const unsigned short* fredptr, int offset, long* rows, long* cols) {
    const long level = (static_cast<long>(most_pop) + 2) * 256;
    std::fill_n(rows, kProfileSize, 0L);
    std::fill_n(cols, kProfileSize, 0L);
    for (int r = 0; r < kProfileSize; ++r) {
        const unsigned short* row = fredptr + static_cast<long>(kWindowRow + offset + r) * width1 + kWindowColumn;
        for (int c = 0; c < kProfileSize; ++c) {
            const long v = (static_cast<long>(row[c]) - level) * 16;
            if (v > 15) {
                rows[r] += v;
                cols[c] += v;
            }
        }
    }
}

// Difference totals of the reference and current profiles for each shift j
// (shift j − 10); returns the best shift, the first on a tie.
int best_shift(const long* reference, const long* current, long totals[kShifts]) {
    int best = 0;
    for (int j = 0; j < kShifts; ++j) {
        long total = 0;
        for (int k = 0; k < kCompared; ++k) {
            const long d = reference[kReferenceStart + k] - current[k + j];
            total += d < 0 ? -d : d;
        }
        totals[j] = total;
        if (total < totals[best]) best = j;
    }
    return best - kReferenceStart;
}

}  // namespace

bool locate_star(const unsigned short* fredptr, int x, int y) {
    for (int pass = 0; pass < 3; ++pass) {
        if (centre_on_star(x, y, fredptr, star_mask) != CentroidStatus::Found) return false;
        x = xcent;
        y = ycent;
    }
    return true;
}

void accumulate_histogram(const unsigned short* fredptr) {
    std::fill_n(table, 256, 0u);
    const long n = plane_samples();
    for (long i = 0; i < n; ++i) ++table[fredptr[i] >> 8];
    int best = 0;
    for (int i = 1; i < 256; ++i) {
        if (table[i] > table[best]) best = i;
    }
    most_pop = best;
}

short track_accumulate(unsigned short* fredptr, unsigned short* trialptr, int& ref_x, int& ref_y, int& new_x,
                       int& new_y, long& ref_max, long& /*ref_avg*/) {
    if (!fredptr || !trialptr || fredptr == trialptr) return kAccumLost;

    if (ref_x == 0) {
        // First frame: it becomes the sum, and the picked star (halved on a
        // binned image, whose pick was doubled) becomes the reference.
        start_sum(fredptr, trialptr);
        const int x = binned ? xcent / 2 : xcent;
        const int y = binned ? ycent / 2 : ycent;
        if (!locate_star(fredptr, x, y)) return kAccumNoStar;
        ref_x = xcent;
        ref_y = ycent;
        ref_max = fredptr[static_cast<long>(ycent) * width1 + xcent];
        return kAccumAdded;
    }

    // A star that cannot be found, or whose peak changed beyond a factor of
    // three, is lost: the sum so far goes back on show.
    if (!locate_star(fredptr, ref_x, ref_y)) {
        copy_image(fredptr, trialptr);
        return kAccumLost;
    }
    const long v = fredptr[static_cast<long>(ycent) * width1 + xcent];
    if (v > 3 * ref_max || v < 0.3 * static_cast<double>(ref_max)) {
        copy_image(fredptr, trialptr);
        return kAccumLost;
    }
    new_x = xcent;
    new_y = ycent;
    const long dx = new_x - ref_x, dy = new_y - ref_y;
    ref_x = new_x;
    ref_y = new_y;

    // Add the sum, shifted along with the star, onto the new frame. The source
    // row and column must lie strictly inside the plane (row 0 and column 0
    // are not taken); elsewhere the new frame's sample stays as it is.
    const unsigned div = static_cast<unsigned>(frame_divisor());
    const long y_lo = std::max(0L, dy + 1), y_hi = std::min<long>(height1, height1 + dy);
    const long x_lo = std::max(0L, dx + 1), x_hi = std::min<long>(width1, width1 + dx);
    for (long y = y_lo; y < y_hi; ++y) {
        unsigned short* out = fredptr + y * width1;
        const long from = (y - dy) * width1 - dx;
        if (div == 1) {
            for (long x = x_lo; x < x_hi; ++x) out[x] = clip_sum(out[x], trialptr[from + x]);
        } else {
            for (long x = x_lo; x < x_hi; ++x) out[x] = clip_sum(out[x] / div, trialptr[from + x]);
        }
    }
    backup_image(fredptr, trialptr);
    return kAccumAdded;
}

short slew_accumulate(unsigned short* fredptr, unsigned short* trialptr, int& ref_x, int& ref_y, int& /*new_x*/,
                      int& new_y, long& /*ref_max*/, long& ref_avg) {
    if (!fredptr || !trialptr || fredptr == trialptr) return kAccumLost;

    if (ref_avg == 0) {
        accumulate_histogram(fredptr);
        start_sum(fredptr, trialptr);
        const long n = std::min(10000L, plane_samples());
        std::uint64_t sum = 0;
        for (long i = 0; i < n; ++i) sum += fredptr[i];
        // A frame darker than one unit on average still holds a reference:
        // ref_avg 0 would make the next frame start the sum afresh.
        ref_avg = std::max(1L, static_cast<long>(static_cast<double>(sum) * 0.0001));

        // Look for a star in the window, moving it down by ten rows at a time.
        const unsigned wanted = static_cast<unsigned>(most_pop) * 375u;
        int offset = 0;
        for (;; offset += 10) {
            if (window_fits(offset) && window_peak(fredptr, offset) >= wanted) break;
            if (offset == 30) break;
        }
        new_y = offset;
        if (offset > 20 || !window_fits(offset)) return kAccumNoStar;
        build_profiles(fredptr, new_y, rowsum_1, colsum_1);
        ref_x = 0;
        ref_y = 0;
        return kAccumAdded;
    }

    if (!window_fits(new_y)) {
        copy_image(fredptr, trialptr);
        return kAccumLost;
    }
    accumulate_histogram(fredptr);
    build_profiles(fredptr, new_y, rowsum_2, colsum_2);
    long row_totals[kShifts], col_totals[kShifts];
    const int sy = best_shift(rowsum_1, rowsum_2, row_totals);
    const int sx = best_shift(colsum_1, colsum_2, col_totals);

    // Column profiles that hardly differ around no shift hold no star to match.
    if (col_totals[kReferenceStart - 1] + col_totals[kReferenceStart] + col_totals[kReferenceStart + 1] < kFlatMatch) {
        copy_image(fredptr, trialptr);
        return kAccumLost;
    }
    std::copy_n(rowsum_2, kProfileSize, rowsum_1);
    std::copy_n(colsum_2, kProfileSize, colsum_1);

    // Add the new frame, shifted back by the drift since the first frame, onto
    // the sum. The source row and column must lie strictly inside the plane.
    const long ty = static_cast<long>(sy) + ref_y, tx = static_cast<long>(sx) + ref_x;
    const unsigned div = static_cast<unsigned>(frame_divisor());
    const long y_lo = std::max(0L, 1 - ty), y_hi = std::min<long>(height1, height1 - ty);
    const long x_lo = std::max(0L, 1 - tx), x_hi = std::min<long>(width1, width1 - tx);
    for (long y = y_lo; y < y_hi; ++y) {
        unsigned short* out = trialptr + y * width1;
        const long from = (y + ty) * width1 + tx;
        if (div == 1) {
            for (long x = x_lo; x < x_hi; ++x) out[x] = clip_sum(out[x], fredptr[from + x]);
        } else {
            for (long x = x_lo; x < x_hi; ++x) out[x] = clip_sum(out[x], fredptr[from + x] / div);
        }
    }
    ref_x += sx;
    ref_y += sy;
    copy_image(fredptr, trialptr);
    return kAccumAdded;
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    colsum_1, colsum_2, merge_x, merge_y, orig_avg, orig_max, orig_x, orig_y, rowsum_1, rowsum_2,
    slew_sum_alt, slew_sum_average};
}  // namespace
