// The pick-star command and the three-pass refinement of a clicked point, in
// the running (headless) program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_ids.h"
#include "core/state.h"
#include "calib/star_centre.h"
#include "guide/centroid.h"
#include "platform/headless/headless_backend.h"
#include "support/headless_fixture.h"

namespace {

using PickStar = HeadlessApp;

// CM_PICKSTAR turns on pick mode and arms refinement (centre_it). It takes cur_rad from star_mask
// (11 here) and resets the cross cursor to the arrow, all without a message box.
TEST_F(PickStar, CommandTogglesPickModeAndArmsTheRefinement) {
    Start();
    star_mask = 11;
    cur_rad = 4;
    platform::set_cursor(platform::Cursor::Cross);
    window().SendCommand(CM_PICKSTAR);
    EXPECT_EQ(pick_star, 1);
    EXPECT_EQ(centre_it, 1);
    EXPECT_EQ(cur_rad, 11);
    EXPECT_EQ(backend.LastCursor(), platform::Cursor::Arrow);
    EXPECT_TRUE(window().QueryCommand(21).checked);
    EXPECT_TRUE(backend.Events("box").empty());

    // A second choice ends pick mode and leaves the radius alone.
    cur_rad = 5;
    window().SendCommand(CM_PICKSTAR);
    EXPECT_EQ(pick_star, 0);
    EXPECT_EQ(cur_rad, 5);
    EXPECT_FALSE(window().QueryCommand(21).checked);
}

// Each display mode adds exactly one warning box, yet pick mode still flips. Two passes flip it
// twice, so it ends where it began.
TEST_F(PickStar, FittedOrResampledDisplayWarnsButStillToggles) {
    Start();
    for (int fit : {1, 0}) {
        SCOPED_TRACE(fit ? "fit" : "geo");
        window().Fit = fit;
        Geo = !fit;
        const std::size_t before = backend.Events("box").size();
        const int was = pick_star;
        window().SendCommand(CM_PICKSTAR);
        const auto boxes = backend.Events("box");
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_NE(boxes.back().find("Sorry, Can Only Select Star in Standard or 150% Display Options."),
                  std::string::npos);
        EXPECT_EQ(pick_star, !was);
    }
}

TEST_F(PickStar, AcceleratorIsCtrlP) {
    Start();
    bool found = false;
    for (const auto& a : backend.View()->spec().accelerators) {
        if (a.command == CM_PICKSTAR) {
            found = true;
            // Expected to be 'P' with the first modifier flag set; the test name calls that
            // modifier Ctrl.
            EXPECT_EQ(a.key, (platform::KeyStroke{'P', true, false, false}));
        }
    }
    EXPECT_TRUE(found);
}

// binned = 1 and RZ_binned() set the plane geometry, width1 included, before a flat 1000
// background is laid down.
class SearchCentre : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        binned = 1;
        RZ_binned();
        plane.assign(kPlaneSamples, 1000);
    }
    // A star of a few pixels centred on (x, y).
    void Star(int x, int y) {
        // A bright centre with four equal neighbours is symmetric, so its centroid falls exactly
        // on (x, y).
        const int spots[][3] = {{0, 0, 30000}, {-1, 0, 12000}, {1, 0, 12000}, {0, -1, 12000}, {0, 1, 12000}};
        for (const auto& s : spots) plane[static_cast<std::size_t>(y + s[1]) * width1 + x + s[0]] = s[2];
    }
    std::vector<unsigned short> plane;
};

TEST_F(SearchCentre, PointAndPointerFollowTheStar) {
    Start();
    cur_rad = 8;
    Star(120, 90);
    TPoint p{114, 95};
    // The click at (114, 95) lies 6 left and 5 below the star; the point and the window's pointer
    // both move onto (120, 90).
    search_centre(0, 0, plane.data(), 0, p);
    EXPECT_EQ(p.x, 120);
    EXPECT_EQ(p.y, 90);
    EXPECT_EQ(backend.View()->pointer_x, 120);
    EXPECT_EQ(backend.View()->pointer_y, 90);
    EXPECT_TRUE(backend.Events("box").empty());
}

TEST_F(SearchCentre, EnlargedDisplayMovesThePointerByTheSameShift) {
    Start();
    Big = 1;
    cur_rad = 8;
    Star(120, 90);
    // On the enlarged display the plane point scales by 1.5: 114 × 1.5 = 171 and 94 × 1.5 = 141.
    // The pointer moves by the plane shift of (+6, −4) unscaled, to (177, 137).
    TPoint p{114, 94};   // clicked at (171, 141) on the enlarged display
    search_centre(0, 0, plane.data(), 0, p);
    EXPECT_EQ(p.x, 120);
    EXPECT_EQ(p.y, 90);
    EXPECT_EQ(backend.View()->pointer_x, 171 + 6);
    EXPECT_EQ(backend.View()->pointer_y, 141 - 4);
}

// The radius is cur_rad: a star just beyond it is out of reach, inside it is caught.
TEST_F(SearchCentre, UsesCurRadNotTheRadiusGiven) {
    Start();
    Star(150, 100);
    // The click is 6 pixels from the star: cur_rad 4 leaves it out of reach so p stays at 144, and
    // cur_rad 8 reaches it. The 144, 100 and 19 passed in make no difference.
    for (int radius : {4, 8}) {
        SCOPED_TRACE(radius);
        cur_rad = radius;
        TPoint p{144, 100};
        search_centre(144, 100, plane.data(), 19, p);
        EXPECT_EQ(p.x, radius == 8 ? 150 : 144);
    }
}

// A search that stores no centroid must not move the point onto an old star.
TEST_F(SearchCentre, PointStaysWhenNoCentroidIsFound) {
    Start();
    cur_rad = 8;
    // An earlier star in xcent/ycent and a pointer of −7 act as markers: if either is copied into
    // p or the pointer, the search reused old results.
    xcent = 300;
    ycent = 200;   // an earlier star
    backend.View()->pointer_x = -7;
    struct Case {
        int x, y;
        const char* box;
    };
    // A flat region yields no star, and x = 3 puts the search box past the plane's edge; each case
    // must show its message box.
    const Case cases[] = {{60, 60, kCentreNothing}, {3, 60, kCentreOutside}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        TPoint p{c.x, c.y};
        search_centre(0, 0, plane.data(), 0, p);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(backend.View()->pointer_x, -7);
        EXPECT_NE(backend.Events("box").back().find(c.box), std::string::npos);
    }
}

// Runs with only a backend installed and no app window, so search_centre must still refine the
// point. The single bright pixel at (60, 50) is 3 pixels off the click on each axis, within
// cur_rad 7.
TEST(SearchCentreWithoutWindow, RefinesThePointAlone) {
    platform::headless::HeadlessBackend backend;
    platform::install(&backend);
    binned = 1;
    RZ_binned();
    std::vector<unsigned short> plane(kPlaneSamples, 1000);
    plane[static_cast<std::size_t>(50) * width1 + 60] = 30000;
    cur_rad = 7;
    TPoint p{57, 53};
    search_centre(0, 0, plane.data(), 0, p);
    EXPECT_EQ(p.x, 60);
    EXPECT_EQ(p.y, 50);
    // Uninstalled because the backend lives on this test's stack and must not outlive it.
    platform::install(nullptr);
}

}  // namespace
