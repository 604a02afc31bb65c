// The status bar shows the image column, row and sample under the pointer in
// every display geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/state.h"
#include "display/display.h"
#include "display/display_window.h"
#include "support/headless_fixture.h"

namespace {

using PointerReadout = HeadlessApp;

// Each case sets binned and calls RZ_binned before Geo, Big and Fit are set. Case "fitted": the
// window point 367,199 is the middle of the 734 × 398 client, and it lands on 188,145, the middle
// of the 376 × 290 binned picture.
TEST_F(PointerReadout, ColumnRowAndSampleInEveryGeometry) {
    Start();
    struct Case {
        const char* name;
        int is_binned, geo, big, fit;
        int x, y;          // window point
        int col, row;      // image sample expected
    };
    const Case cases[] = {
        {"binned", 1, 0, 0, 0, 100, 50, 100, 50},
        {"full", 0, 0, 0, 0, 700, 500, 700, 500},
        {"150 %", 1, 0, 1, 0, 300, 150, 200, 100},
        {"RZ geometry", 1, 1, 0, 0, 300, 226, 200, 145},
        {"fitted", 1, 0, 0, 1, 367, 199, 188, 145},   // 734 × 398 client
        {"fitted full", 0, 0, 0, 1, 367, 199, 376, 290},
    };
    for (const auto& c : cases) {
        binned = c.is_binned;
        RZ_binned();
        Geo = c.geo;
        Big = c.big;
        window().Fit = c.fit;
        // The plane is cleared and one sample is marked 4242, so the readout's value proves which
        // sample the pointer mapped to. width1 is the row stride used in the index.
        std::fill_n(image_int, kPlaneSamples, static_cast<unsigned short>(0));
        image_int[static_cast<long>(c.row) * width1 + c.col] = 4242;
        image_prepare();
        backend.DoLine("move " + std::to_string(c.x) + " " + std::to_string(c.y));
        EXPECT_EQ(backend.View()->status_, "x " + std::to_string(c.col) + "   y " + std::to_string(c.row) +
                                               "   value 4242")
            << c.name;
    }
}

TEST_F(PointerReadout, EmptyOffThePicture) {
    Start();
    binned = 1;
    RZ_binned();
    image_prepare();
    // A point inside the picture fills the status first, so the later empty readings show the
    // status being cleared, not merely left unset.
    backend.DoLine("move 10 10");
    EXPECT_FALSE(backend.View()->status_.empty());
    // The binned picture spans columns 0–375 and rows 0–289, so x 376 and y 290 are the first
    // points past its right and bottom edges.
    for (auto [x, y] : {std::pair{376, 10}, {10, 290}, {600, 300}}) {
        backend.DoLine("move " + std::to_string(x) + " " + std::to_string(y));
        EXPECT_EQ(backend.View()->status_, "") << x << " " << y;
    }
}

}  // namespace
