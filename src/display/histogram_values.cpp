// Histogram of display values and the background level most_pop.
#include "display/histogram_values.h"

#include <cstring>

namespace {

// The value with the largest count, not one of the excluded ones; the lowest
// among equal counts, and 0 when no value has a count above 0.
int most_counted(int not_a, int not_b) {
    int best = 0;
    unsigned int best_count = 0;
    for (int v = 0; v < 256; ++v) {
        if (v == not_a || v == not_b) continue;
        if (table[v] > best_count) {
            best_count = table[v];
            best = v;
        }
    }
    return best;
}

}  // namespace

void build_histogram(const unsigned short* plane) {
    std::memset(table, 0, sizeof table);
    if (!plane) return;
    const long start = width1 / 2;
    const long count = intlength - width1_10;
    for (long k = 0; k < count; ++k) ++table[plane[start + k] >> 8];
    // -1 excludes nothing; a search that finds no count above 0 yields 0.
    const int first = most_counted(-1, -1);
    const int second = most_counted(first, -1);
    const int third = most_counted(first, second);
    most_pop = (first + second + third) / 3;
}

void build_histogram(PlaneView plane) { build_histogram(plane.fred3 ? *plane.fred3 : nullptr); }

void find_most_pop(const unsigned short* plane) {
    std::memset(table, 0, sizeof table);
    if (!plane) return;
    for (long k = 10240; k <= 25599; ++k) ++table[plane[k] >> 8];
    int best = 0;
    for (int v = 1; v <= 256; ++v) {
        if (table[v] > table[best]) best = v;
    }
    most_pop = best;
}

void find_most_pop(PlaneView plane) { find_most_pop(plane.fred3 ? *plane.fred3 : nullptr); }

