// Clicks and pointer moves on the main window's picture in the running
// (headless) program: the five modes, the 150 % display, the focus frame.
#include "display/mouse.h"
#include "analysis/photometry.h"
#include "analysis/plots.h"
#include "process/merge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "calib/accumulate.h"
#include "core/command_ids.h"
#include "core/state.h"
#include "guide/centroid.h"
#include "platform/headless/headless_backend.h"
#include "support/headless_fixture.h"

namespace {

using platform::headless::json_escape;

// A modeless tool dialog that counts its paints, standing in for the
// row-profile, photometry and merge dialogs.
class CountingDialog : public platform::TDialog {
public:
    // Built from a dialog template carrying the given resource number, so each test can register
    // its own copy as a tool dialog.
    explicit CountingDialog(int resource) : TDialog(platform::DialogTemplate{resource, "tool", 100, 60, {}}) {}
    // Only the number of paints matters; nothing is drawn.
    void EvPaint(platform::DC&) override { ++paints; }
    // Opens it modeless and counts only the paints after that.
    bool Open() {
        const bool ok = Create();
        // Creating the dialog may already paint it, so the count restarts after Create.
        paints = 0;
        return ok;
    }
    int paints = 0;
};

class Mouse : public HeadlessApp {
protected:
    // Every test starts the app on the binned geometry with a flat plane.
    void SetUp() override {
        HeadlessApp::SetUp();
        Start();
        Geometry(true);
    }
    void Geometry(bool is_binned) {
        binned = is_binned ? 1 : 0;
        RZ_binned();
        // The flat background of 1000 lets only the pixels written by Star stand out.
        std::fill_n(image_int, kPlaneSamples, 1000);
    }
    // A star of a few pixels centred on (x, y) of a plane.
    void Star(unsigned short* plane, int x, int y) {
        // Each spot is a column offset, row offset and value: a 30000 centre with 12000 on its
        // four neighbours.
        const int spots[][3] = {{0, 0, 30000}, {-1, 0, 12000}, {1, 0, 12000}, {0, -1, 12000}, {0, 1, 12000}};
        // Planes are row-major with width1 samples per row.
        for (const auto& s : spots) plane[static_cast<long>(y + s[1]) * width1 + x + s[0]] = s[2];
    }
    std::size_t BoxCount() const { return backend.Events("box").size(); }
    // True when the last box shows the text formatted from `format` with a and b.
    bool LastBoxShows(const char* format, int a, int b) const {
        // The formatted text is escaped the same way the event record escapes it, so quotes or
        // backslashes still match.
        char text[200];
        std::snprintf(text, sizeof text, format, a, b);
        return LastEvent("box").find("\"text\":\"" + json_escape(text) + "\"") != std::string::npos;
    }
    // The sum over the square of radius r around (x, y), counted here sample by sample.
    long Sum(const unsigned short* plane, int x, int y, int r) const {
        // Samples beyond the frame are skipped rather than wrapped, so a square over an edge
        // counts only its in-frame part.
        long s = 0;
        for (int row = y - r; row <= y + r; ++row) {
            for (int col = x - r; col <= x + r; ++col) {
                if (row >= 0 && row < height1 && col >= 0 && col < width1) s += plane[row * width1 + col];
            }
        }
        return s;
    }
};

// ---- No mode ----

TEST_F(Mouse, WithNoModeClicksDoNothingAndMovesOnlyRebindTheImage) {
    // 17 is a marker: no click without a mode may touch xcent.
    xcent = 17;
    for (auto [x, y] : {std::pair{100, 100}, {0, 0}, {2000, 2000}, {-5, 3}}) {
        // A plane other than image_int is shown before each event, to see which events rebind it.
        image.fred3 = &trial_int;
        window().EvLButtonUp(x, y);
        window().EvRButtonUp(x, y);
        EXPECT_EQ(image.fred3, &trial_int);
        window().EvMouseMove(x, y);
        EXPECT_EQ(image.fred3, &image_int);
    }
    EXPECT_EQ(BoxCount(), 0u);
    EXPECT_EQ(xcent, 17);
    EXPECT_EQ(mast_x, 0);
    EXPECT_EQ(mast_val, 0);
    // 312 and 65 are the frame's starting place, the same the reset command restores below.
    EXPECT_EQ(focus_x, 312);
    EXPECT_EQ(focus_y, 65);
}

// ---- Bounds ----

TEST_F(Mouse, ClicksOutsideTheImageAreaAreRefusedWithTheirWindowPosition) {
    struct Case {
        bool pick, big;
        int rad, x, y;
        bool inside;
    };
    // Standard display: cur_rad ≤ x ≤ width2 − cur_rad (375 − r), likewise rows (289 − r);
    // a pick keeps 3 more; the 150 % display spans 563 × 434.
    const Case cases[] = {
        {false, false, 4, 4, 100, true},    {false, false, 4, 3, 100, false},  {false, false, 4, 371, 100, true},
        {false, false, 4, 372, 100, false}, {false, false, 4, 100, 4, true},   {false, false, 4, 100, 3, false},
        {false, false, 4, 100, 285, true},  {false, false, 4, 100, 286, false}, {false, false, 0, 0, 0, true},
        {false, false, 0, 375, 289, true},  {false, false, 0, 376, 289, false}, {true, false, 4, 7, 100, true},
        {true, false, 4, 6, 100, false},    {true, false, 4, 368, 282, true},  {true, false, 4, 369, 100, false},
        {true, false, 4, 100, 283, false},  {false, true, 4, 559, 430, true},  {false, true, 4, 560, 100, false},
        {false, true, 4, 100, 431, false},  {false, true, 4, 400, 300, true},
    };
    // With radius 4 the standard display accepts columns 4 to 371 and rows 4 to 285; a pick
    // narrows this to 7 … 368 and 7 … 282, and the 150 % display moves the right and bottom limits
    // to 559 and 430.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pick " << c.pick << " big " << c.big << " r " << c.rad << " at " << c.x
                                        << "," << c.y);
        // A row plot stores obj_y on an accepted click, a pick stores pick_xcent; both start at −1
        // so acceptance is visible.
        row_plot = c.pick ? 0 : 1;
        pick_star = c.pick ? 1 : 0;
        centre_it = 0;
        Big = c.big ? 1 : 0;
        cur_rad = c.rad;
        obj_y = -1;
        pick_xcent = -1;
        const std::size_t boxes = BoxCount();
        window().EvLButtonUp(c.x, c.y);
        const bool stored = c.pick ? pick_xcent != -1 : obj_y != -1;
        EXPECT_EQ(stored, c.inside);
        if (c.inside) {
            // An accepted pick reports its position in a box; an accepted row-plot click adds
            // none.
            if (c.pick) EXPECT_TRUE(LastBoxShows(kPositionText, xcent, ycent));
            else EXPECT_EQ(BoxCount(), boxes);
        } else {
            ASSERT_EQ(BoxCount(), boxes + 1);
            // A refused click names its window position, not an image position.
            EXPECT_TRUE(LastBoxShows(kOutsideImageText, c.x, c.y));
        }
    }
}

// ---- The 150 % display ----

TEST_F(Mouse, EnlargedDisplayClicksAreTakenAtTwoThirds) {
    CountingDialog tool(950);
    ASSERT_TRUE(tool.Open());
    // Neighbouring samples differ, so a measurement taken at the wrong place would show.
    for (long i = 0; i < kPlaneSamples; ++i) image_int[i] = static_cast<unsigned short>(i % 1000);
    Big = 1;
    cur_rad = 3;

    row_plot = 1;
    TRH = &tool;
    // On the 150 % display a click is scaled by two thirds: (300, 150) becomes image point (200,
    // 100).
    window().EvLButtonUp(300, 150);
    EXPECT_EQ(obj_y, 100);
    // Each mode repaints the dialog registered for it, here the same counting dialog under three
    // pointers.
    EXPECT_EQ(tool.paints, 1);
    row_plot = 0;

    photometry = 1;
    TPH = &tool;
    ph_object = 'c';
    window().EvLButtonUp(300, 150);
    EXPECT_EQ(comp_x, 200);
    EXPECT_EQ(comp_y, 100);
    EXPECT_EQ(comp_val, Sum(image_int, 200, 100, 3));
    EXPECT_EQ(tool.paints, 2);
    photometry = 0;

    merging = 1;
    TAD = &tool;
    orig = 1;
    // 301 × 2 / 3 and 152 × 2 / 3 truncate to 200 and 101.
    window().EvLButtonUp(301, 152);   // integer division
    EXPECT_EQ(orig_x, 200);
    EXPECT_EQ(orig_y, 101);
    EXPECT_EQ(tool.paints, 3);
    EXPECT_EQ(BoxCount(), 0u);
}

// ---- Pick ----

TEST_F(Mouse, PickRefinesOntoTheStarAndStoresUnbinnedCoordinates) {
    struct Case {
        bool is_binned;
        int star_x, star_y, click_x, click_y;
    };
    // Each click lands a few pixels off the star: binned (103, 62) for a star at (100, 60), full
    // size (298, 203) for one at (300, 200).
    const Case cases[] = {{true, 100, 60, 103, 62}, {false, 300, 200, 298, 203}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.is_binned ? "binned" : "full");
        Geometry(c.is_binned);
        Star(image_int, c.star_x, c.star_y);
        pick_star = 0;
        window().SendCommand(CM_PICKSTAR);   // arms the refinement, radius star_mask
        ASSERT_EQ(pick_star, 1);
        picked_star = 0;
        window().EvLButtonUp(c.click_x, c.click_y);
        // Binned positions are stored doubled, so the binned star at (100, 60) is kept as (200,
        // 120).
        const int f = c.is_binned ? 2 : 1;
        EXPECT_EQ(picked_star, 1);
        EXPECT_EQ(pick_xcent, c.star_x * f);
        EXPECT_EQ(pick_ycent, c.star_y * f);
        EXPECT_EQ(xcent, pick_xcent);
        // pick_small and pick_star_small record that the pick was made on the binned display.
        EXPECT_EQ(pick_small, c.is_binned ? 1 : 0);
        EXPECT_EQ(pick_star_small, c.is_binned ? 1 : 0);
        EXPECT_EQ(centre_it, 0);
        EXPECT_EQ(pick_star, 1);
        EXPECT_TRUE(LastBoxShows(kPositionText, c.star_x * f, c.star_y * f));
        // The screen pointer follows the star from where the click was.
        EXPECT_EQ(backend.View()->pointer_x, c.star_x);
        EXPECT_EQ(backend.View()->pointer_y, c.star_y);
    }
}

TEST_F(Mouse, PickWithoutRefinementTakesTheClickedPointOnce) {
    pick_star = 1;
    centre_it = 0;
    xcent = 55;   // an earlier pick, already doubled
    ycent = 77;
    window().EvLButtonUp(150, 100);
    // On the binned display the click (150, 100) is stored doubled as (300, 200).
    EXPECT_EQ(pick_xcent, 300);
    EXPECT_EQ(pick_ycent, 200);
    // A repeated click stores the same point, so the result depends on the click alone and not on
    // xcent from the earlier pick.
    window().EvLButtonUp(150, 100);
    EXPECT_EQ(pick_xcent, 300);
    EXPECT_EQ(pick_ycent, 200);
}

TEST_F(Mouse, FailedRefinementStoresNothing) {
    struct Case {
        bool big;
        int x, y;
        const char* box;
    };
    // Blank sky; and on the 150 % display a click near the left edge, whose
    // search box would reach beyond the frame.
    const Case cases[] = {{false, 150, 100, kCentreNothing}, {true, 13, 100, kCentreOutside}};
    // On the 150 % display x = 13 maps to image column 8, so a radius of 10 would search from
    // column −2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        Big = c.big ? 1 : 0;
        pick_star = 1;
        centre_it = 1;
        cur_rad = 10;
        // picked_star, xcent and pick_xcent carry an earlier pick; on failure picked_star is
        // cleared while pick_xcent must stay.
        picked_star = 1;
        xcent = 40;
        pick_xcent = 80;
        const std::size_t boxes = BoxCount();
        window().EvLButtonUp(c.x, c.y);
        EXPECT_EQ(picked_star, 0);
        EXPECT_EQ(pick_xcent, 80);
        // A failure leaves the refinement armed.
        EXPECT_EQ(centre_it, 1);
        ASSERT_EQ(BoxCount(), boxes + 1);
        EXPECT_NE(LastEvent("box").find(c.box), std::string::npos);
    }
}

// ---- Focus frame ----

TEST_F(Mouse, FocusFramePlacementAndLimits) {
    struct Case {
        bool is_binned, big;
        int x, y, focus_x, focus_y;
    };
    // From these cases, xx is the column at full size (doubled when binned) and yy the row at half
    // height (halved when not binned); focus_x = xx − 64 is held within 3 … 622 and focus_y = yy −
    // 64 within 1 … 162.
    const Case cases[] = {
        {true, false, 10, 100, 3, 36},     // binned column 10: xx = 20 < 67
        {false, false, 400, 300, 336, 86}, // unbinned column 400
        {true, false, 350, 200, 622, 136}, // xx = 700 > 686
        {false, false, 687, 453, 622, 162},// yy = 226 stays, 453 / 2 = 226 → 162
        {false, false, 686, 454, 622, 162},// yy = 227 > 226
        {false, false, 67, 130, 3, 1},     // xx = 67 → 3, yy = 65 → 1
        {false, false, 66, 129, 3, 1},
        {true, true, 300, 150, 336, 36},   // 150 %: (200, 100) → xx 400, yy 100
        {true, false, 380, 300, 622, 162}, // outside the image: still placed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "binned " << c.is_binned << " big " << c.big << " at " << c.x << ","
                                        << c.y);
        Geometry(c.is_binned);
        Big = c.big ? 1 : 0;
        // The command arms a one-shot frame placement and turns centring off.
        window().SendCommand(CM_FOCUSFRAME);
        ASSERT_EQ(focus_frame, 1);
        EXPECT_EQ(centre_it, 0);
        window().EvLButtonUp(c.x, c.y);
        EXPECT_EQ(focus_x, c.focus_x);
        EXPECT_EQ(focus_y, c.focus_y);
        EXPECT_EQ(focus_frame, 0);
        // The box shows the frame's centre at full size: focus (336, 86) is reported as (400,
        // 300).
        EXPECT_TRUE(LastBoxShows(kPositionText, c.focus_x + 64, (c.focus_y + 64) * 2));
    }
    // One click only: the next does nothing.
    const std::size_t boxes = BoxCount();
    // The last placement disarmed the frame, so this click shows no box.
    window().EvLButtonUp(200, 100);
    EXPECT_EQ(BoxCount(), boxes);
    // The reset command puts the frame back in the middle.
    window().SendCommand(CM_FOCUSFRAMERESET);
    EXPECT_EQ(focus_x, 312);
    EXPECT_EQ(focus_y, 65);
}

TEST_F(Mouse, FocusFrameCommandShowsTheArrowCursorAndIsOnCtrlW) {
    // The cross is set first so the switch to the arrow is visible.
    platform::set_cursor(platform::Cursor::Cross);
    centre_it = 1;
    window().SendCommand(CM_FOCUSFRAME);
    EXPECT_EQ(backend.LastCursor(), platform::Cursor::Arrow);
    EXPECT_EQ(centre_it, 0);
    bool found = false;
    // Looks up the accelerator bound to CM_FOCUSFRAME and compares its key with 'W' and only the
    // first modifier flag set.
    for (const auto& a : backend.View()->spec().accelerators) {
        if (a.command == CM_FOCUSFRAME) found = a.key == platform::KeyStroke{'W', true, false, false};
    }
    EXPECT_TRUE(found);
}

// ---- Photometry ----

TEST_F(Mouse, PhotometryClickSumsTheSquareOfTheClickedPlane) {
    CountingDialog tool(951);
    ASSERT_TRUE(tool.Open());
    TPH = &tool;
    photometry = 1;
    cur_rad = 2;
    // The multiplier spreads the samples, so a square measured at the wrong place, or on the flat
    // image_int, would give a different sum.
    for (long i = 0; i < kPlaneSamples; ++i) trial_int[i] = static_cast<unsigned short>((i * 7919) % 65536);
    struct Case {
        char which;
        int x, y;
    };
    // 'b' and 'x' both go to the background fields by the branch below, so 'x' at (120, 20)
    // overwrites the 'b' measurement.
    const Case cases[] = {{'o', 50, 60}, {'c', 200, 100}, {'b', 300, 250}, {'x', 120, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        ph_object = c.which;
        image.fred3 = &trial_int;   // the shown plane is the one measured
        window().EvLButtonUp(c.x, c.y);
        // The click measures the plane that was shown, then rebinds image to image_int.
        EXPECT_EQ(image.fred3, &image_int);
        const long want = Sum(trial_int, c.x, c.y, 2);
        int got_x, got_y;
        long got;
        if (c.which == 'o') got_x = obj_x, got_y = obj_y, got = obj_val;
        else if (c.which == 'c') got_x = comp_x, got_y = comp_y, got = comp_val;
        else got_x = back_x, got_y = back_y, got = back_val;
        EXPECT_EQ(got_x, c.x);
        EXPECT_EQ(got_y, c.y);
        EXPECT_EQ(got, want);
    }
    // One repaint per click.
    EXPECT_EQ(tool.paints, 4);
    // The object and comparison kept their own measurements.
    EXPECT_EQ(obj_val, Sum(trial_int, 50, 60, 2));
    EXPECT_EQ(comp_val, Sum(trial_int, 200, 100, 2));
    EXPECT_EQ(back_x, 120);
    EXPECT_EQ(BoxCount(), 0u);
}

TEST_F(Mouse, RightClickMeasuresAtTheStarCentreLeftClickWhereClicked) {
    photometry = 1;
    cur_rad = 4;
    ph_object = 'o';
    Star(image_int, 120, 80);
    // The right button refines from (122, 82) onto the star at (120, 80) before measuring, and
    // moves the screen pointer there.
    window().EvRButtonUp(122, 82);
    EXPECT_EQ(obj_x, 120);
    EXPECT_EQ(obj_y, 80);
    EXPECT_EQ(obj_val, Sum(image_int, 120, 80, 4));
    EXPECT_EQ(centre_it, 0);
    EXPECT_EQ(backend.View()->pointer_x, 120);
    EXPECT_EQ(backend.View()->pointer_y, 80);

    // The left button measures at the clicked point with no refinement.
    window().EvLButtonUp(122, 82);
    EXPECT_EQ(obj_x, 122);
    EXPECT_EQ(obj_y, 82);
    EXPECT_EQ(obj_val, Sum(image_int, 122, 82, 4));

    // Outside photometry the right button does nothing.
    photometry = 0;
    pick_star = 1;
    // With photometry off the right button is ignored even with pick_star set: pick_xcent keeps
    // its starting 0.
    window().EvRButtonUp(122, 82);
    EXPECT_EQ(centre_it, 0);
    EXPECT_EQ(pick_xcent, 0);
}

// On the 150 % display the square of a click near the corner reaches beyond
// the frame; only the samples on the frame count.
TEST_F(Mouse, PhotometrySquareStaysOnTheFrame) {
    photometry = 1;
    Big = 1;
    cur_rad = 6;
    std::fill_n(image_int, kPlaneSamples, 1);
    window().EvLButtonUp(6, 6);   // image point (4, 4): rows and columns −2 … 10
    EXPECT_EQ(obj_x, 4);
    // Of columns and rows −2 … 10 only 0 … 10 lie on the frame: 11 × 11 samples of 1.
    EXPECT_EQ(obj_val, 11 * 11);
    window().EvLButtonUp(557, 428);   // (371, 285): columns up to 377, rows up to 291
    EXPECT_EQ(obj_x, 371);
    EXPECT_EQ(obj_y, 285);
    // Columns stop at 375 and rows at 289, the last of the frame, leaving 11 × 11 samples.
    EXPECT_EQ(obj_val, (375 - 365 + 1) * (289 - 279 + 1));
}

TEST_F(Mouse, PointerMovesReportTheSampleUnderThePointerInPhotometry) {
    CountingDialog tool(952);
    ASSERT_TRUE(tool.Open());
    TPH = &tool;
    // Samples differ along the plane, so the reported value shows which sample was read.
    for (long i = 0; i < kPlaneSamples; ++i) comparison_int[i] = static_cast<unsigned short>(i % 50000);
    struct Case {
        int x, y;
        bool reported;
    };
    // Only positions with x in 2 … 374 and y in 2 … 288 are reported; the cases sit just inside
    // and just outside each edge.
    const Case cases[] = {{2, 2, true},   {1, 50, false},   {50, 1, false},  {374, 288, true},
                          {375, 50, false}, {50, 289, false}, {200, 100, true}};
    photometry = 1;
    int paints = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // −1 marks a move that reported nothing.
        mast_x = mast_y = -1;
        image.fred3 = &comparison_int;
        window().EvMouseMove(c.x, c.y);
        EXPECT_EQ(image.fred3, &image_int);
        if (c.reported) {
            ++paints;
            EXPECT_EQ(mast_x, c.x);
            EXPECT_EQ(mast_y, c.y);
            // The value comes from comparison_int, the plane shown at the move, even though image
            // has been rebound since.
            EXPECT_EQ(mast_val, comparison_int[c.y * width1 + c.x]);
        } else {
            EXPECT_EQ(mast_x, -1);
        }
        EXPECT_EQ(tool.paints, paints);
    }
}

// ---- Merge ----

TEST_F(Mouse, MergeClicksMarkTheStarInEachImage) {
    CountingDialog tool(953);
    ASSERT_TRUE(tool.Open());
    TAD = &tool;
    merging = 1;
    cur_rad = 6;
    Star(image_int, 150, 120);

    // With orig set, the click is stored as clicked and merge_x is left alone.
    orig = 1;
    merge_centre = 0;
    window().EvLButtonUp(153, 118);
    EXPECT_EQ(orig_x, 153);
    EXPECT_EQ(orig_y, 118);
    EXPECT_EQ(merge_x, 0);
    // After the click extfredptr points to image_int and exttrialptr to trial_int.
    EXPECT_EQ(extfredptr.fred3, &image_int);
    EXPECT_EQ(exttrialptr.fred3, &trial_int);

    orig = 0;
    // With merge_centre set, the second click is refined onto the star at (150, 120) and the
    // original mark is kept.
    merge_centre = 1;
    window().EvLButtonUp(153, 118);
    EXPECT_EQ(merge_x, 150);
    EXPECT_EQ(merge_y, 120);
    EXPECT_EQ(orig_x, 153);
    EXPECT_EQ(tool.paints, 2);
}

// Modes other than merging take the click first; a closed dialog is not painted.
TEST_F(Mouse, PhotometryTakesTheClickBeforeMergingAndClosedDialogsAreLeftAlone) {
    CountingDialog tool(954);
    // The dialog is registered but never created, so it must not be painted.
    TPH = &tool;   // never opened
    photometry = 1;
    merging = 1;
    orig = 1;
    window().EvLButtonUp(100, 100);
    // Photometry takes the click, and merging leaves orig_x at 0.
    EXPECT_EQ(obj_x, 100);
    EXPECT_EQ(orig_x, 0);
    EXPECT_EQ(tool.paints, 0);
}

}  // namespace
