// The histogram of display values, the background level, and the histogram
// dialog's chart and list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "analysis/histogram.h"
#include "core/state.h"
#include "support/headless_fixture.h"

namespace {

// Fills the counted part of the plane (from sample width1 / 2, intlength −
// width1_10 samples) with the given counts per display value, the rest with `rest`.
void fill_counts(const std::map<int, long>& counts, int rest) {
    std::fill(image_int, image_int + kPlaneSamples, static_cast<unsigned short>(rest << 8 | 0x7f));
    long k = width1 / 2;
    for (const auto& [value, n] : counts) {
        for (long i = 0; i < n; ++i) image_int[k++] = static_cast<unsigned short>(value << 8 | (i & 0xff));
    }
}

TEST(Histogram, ConstantImageGivesAThirdOfItsValue) {
    init_planes();
    for (int v : {0, 1, 2, 99, 255}) {
        std::fill(image_int, image_int + kPlaneSamples, static_cast<unsigned short>(v << 8 | 0xff));
        build_histogram(image);
        EXPECT_EQ(table[v], static_cast<unsigned>(intlength - width1_10)) << v;
        EXPECT_EQ(most_pop, v / 3) << v;
    }
}

struct TieCase {
    const char* name;
    std::map<int, long> counts;   // the rest of the counted samples take value `rest`
    int rest;
    int expected;
};

TEST(Histogram, ThreeMostPopulatedValuesAndTheirTies) {
    init_planes();
    const long total = intlength - width1_10;
    const TieCase cases[] = {
        // 40 fills most of the plane; 10 and 20 tie, so both beat 30.
        {"lower_wins_ties", {{30, 100}, {20, 200}, {10, 200}}, 40, (40 + 10 + 20) / 3},
        // Three-way tie below the main value: the two lowest are taken.
        {"three_way_tie", {{90, 300}, {60, 300}, {70, 300}}, 5, (5 + 60 + 70) / 3},
        // Only two values present: the third search finds nothing and yields 0.
        {"two_values", {{200, 1000}}, 100, (100 + 200 + 0) / 3},
        // Value 0 counted for real is a candidate like any other.
        {"zero_counts", {{0, 500}, {255, 400}}, 128, (128 + 0 + 255) / 3},
    };
    for (const auto& c : cases) {
        // Largest count first: the rest value has the remaining samples.
        std::map<int, long> counts = c.counts;
        fill_counts(counts, c.rest);
        build_histogram(image);
        long sum = 0;
        for (int v = 0; v < 256; ++v) sum += table[v];
        EXPECT_EQ(sum, total) << c.name;
        EXPECT_EQ(table[256], 0u) << c.name;
        EXPECT_EQ(most_pop, c.expected) << c.name;
    }
}

TEST(Histogram, CountsOnlyTheShownBandOfSamples) {
    for (int b : {1, 0}) {
        binned = b;
        RZ_binned();
        init_planes();
        std::fill(image_int, image_int + kPlaneSamples, static_cast<unsigned short>(10 << 8));
        const long first = width1 / 2, last = first + intlength - width1_10 - 1;
        image_int[first - 1] = 200 << 8;   // not counted
        image_int[first] = 201 << 8;
        image_int[last] = 202 << 8;
        image_int[last + 1] = 203 << 8;    // not counted
        build_histogram(image);
        EXPECT_EQ(table[200], 0u) << b;
        EXPECT_EQ(table[201], 1u) << b;
        EXPECT_EQ(table[202], 1u) << b;
        EXPECT_EQ(table[203], 0u) << b;
    }
}

TEST(Histogram, QuickBackgroundFromTheFixedBand) {
    init_planes();
    std::fill(image_int, image_int + kPlaneSamples, static_cast<unsigned short>(9 << 8));
    for (long k = 10240; k <= 25599; ++k) image_int[k] = static_cast<unsigned short>((k % 2 ? 70 : 60) << 8);
    image_int[10239] = 60 << 8;   // outside the band: would break the tie
    image_int[25600] = 60 << 8;
    find_most_pop(image);
    EXPECT_EQ(table[9], 0u);
    EXPECT_EQ(table[60], 7680u);
    EXPECT_EQ(table[70], 7680u);
    EXPECT_EQ(most_pop, 60) << "equal counts: the lower value";
    image_int[10241] = 60 << 8;
    find_most_pop(image);
    EXPECT_EQ(most_pop, 60);
    image_int[10240] = 70 << 8;
    image_int[10242] = 70 << 8;
    find_most_pop(image);
    EXPECT_EQ(most_pop, 70);
}

using HistogramDialog = HeadlessApp;

std::vector<std::string> lines_with(const std::vector<std::string>& ops, const std::string& part) {
    std::vector<std::string> out;
    for (const auto& o : ops) {
        if (o.find(part) != std::string::npos) out.push_back(o);
    }
    return out;
}

TEST_F(HistogramDialog, OpensOnceAndAgainAfterClose) {
    Start();
    backend.DoLine("key ctrl+h");
    ASSERT_NE(backend.OpenDialog(5), nullptr);
    EXPECT_NE(histogram_dialog(), nullptr);
    EXPECT_EQ(backend.OpenDialog(5)->Caption(), "Histogram of Current Image");
    backend.DoLine("command 6");
    EXPECT_EQ(backend.Events("dialog-open").size(), 1u) << "a second open does nothing";
    backend.DoLine("dialog 5 click 101");
    EXPECT_EQ(backend.OpenDialog(5), nullptr);
    EXPECT_EQ(histogram_dialog(), nullptr);
    backend.DoLine("command 6");
    EXPECT_NE(backend.OpenDialog(5), nullptr);
    EXPECT_EQ(backend.Events("dialog-open").size(), 2u);
    // The close box closes it as the button does.
    backend.DoLine("dialog 5 click 2");
    EXPECT_EQ(histogram_dialog(), nullptr);
    backend.DoLine("command 6");
    EXPECT_EQ(backend.Events("dialog-open").size(), 3u);
}

TEST_F(HistogramDialog, HelpShowsItsText) {
    Start();
    backend.DoLine("command 6");
    backend.DoLine("dialog 5 click 9");
    const std::string box = LastEvent("box");
    EXPECT_NE(box.find("\"caption\":\"Vexa_5 - Display Histogram\""), std::string::npos);
    EXPECT_NE(box.find("This shows a histogram of the values in the current main window."), std::string::npos);
    EXPECT_NE(box.find("Short key - CTL+H"), std::string::npos);
    EXPECT_NE(histogram_dialog(), nullptr);
}

TEST_F(HistogramDialog, ChartAxisTicksAndBars) {
    Start();
    std::memset(table, 0, sizeof table);
    table[0] = 4;      // bar of 0
    table[3] = 500;    // bar of 100
    table[7] = 1054;   // 210: still grey
    table[8] = 1055;   // cut at 210, red, listed
    table[255] = 436164;
    backend.DoLine("command 6");
    const auto ops = backend.DialogPaint(5);
    ASSERT_FALSE(ops.empty());
    EXPECT_NE(std::find(ops.begin(), ops.end(), "line 5 5 5 213 #0000ff"), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), "line 5 213 263 213 #0000ff"), ops.end());
    const std::pair<int, int> ticks[] = {{40, 217}, {72, 220}, {104, 217}, {136, 224},
                                         {168, 217}, {200, 220}, {232, 217}, {264, 217}};
    for (auto [x, y] : ticks) {
        const std::string tick = "line " + std::to_string(x) + " 213 " + std::to_string(x) + " " + std::to_string(y);
        EXPECT_EQ(lines_with(ops, tick).size(), 1u) << tick;
    }
    EXPECT_EQ(lines_with(ops, "line 8 210 8 210 #808080").size(), 1u);
    EXPECT_EQ(lines_with(ops, "line 11 210 11 110 #808080").size(), 1u);
    EXPECT_EQ(lines_with(ops, "line 15 210 15 0 #808080").size(), 1u);
    EXPECT_EQ(lines_with(ops, "line 16 210 16 0 #ff0000").size(), 1u);
    EXPECT_EQ(lines_with(ops, "line 263 210 263 0 #ff0000").size(), 1u);
    EXPECT_EQ(lines_with(ops, "text 270 2 350 270 val   count\n008    1055\n255  436160\n").size(), 1u);
}

TEST_F(HistogramDialog, OnlyTheFirstFifteenCrowdedValuesAreListed) {
    std::memset(table, 0, sizeof table);
    for (int j = 20; j < 40; ++j) table[j] = 2000 + static_cast<unsigned>(j);
    std::string expected = "val   count\n";
    char line[32];
    for (int j = 20; j < 35; ++j) {
        std::snprintf(line, sizeof line, "%03d  %6ld\n", j, static_cast<long>((2000 + j) / 5 * 5));
        expected += line;
    }
    EXPECT_EQ(histogram_list(), expected);
}

TEST_F(HistogramDialog, MainWindowPaintRebuildsTheTableTheDialogShows) {
    Start();
    backend.View()->Paint();   // the first paint shows the ramp and counts it
    // Each display value of the ramp covers one or two rows of 376 samples.
    const long rows_of_22 = table[22] / 376;
    EXPECT_GE(rows_of_22, 1);
    EXPECT_LE(rows_of_22, 2);
    std::fill(image_int, image_int + kPlaneSamples, static_cast<unsigned short>(33 << 8));
    backend.View()->Paint();
    EXPECT_EQ(table[33], static_cast<unsigned>(intlength - width1_10));
    EXPECT_EQ(table[22], 0u);
    backend.DoLine("command 6");
    EXPECT_EQ(lines_with(backend.DialogPaint(5), "line 41 210 41 0 #ff0000").size(), 1u);
}

}  // namespace
