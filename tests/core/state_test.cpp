/*
 * Checks the shared camera state globals. RZ_binned must switch every geometry variable between
 * the 376 × 290 binned frame and the 752 × 580 full frame. The static defaults must hold the
 * expected values. init_planes must point each plane view at its backing array and fill the
 * start-up ramps. The tests read and change these globals directly, so each test sets the flags it
 * depends on before calling RZ_binned or init_planes.
 */
#include <gtest/gtest.h>

#include "core/state.h"
#include "scope/scope_state.h"

namespace {

// One row of expected geometry. In both rows width1_10 is ten times width1, width2 and height2 are
// one less than width1 and height1, and width3 is twice width1. intlength is four more than width1
// × height1 (376 × 290 = 109040, plus 4 = 109044), and writefile16 is that product over 16 (109040
// / 16 = 6815).
struct Geometry {
    int binned_flag;
    int width1, width1_10, width2, width3, height1, height2;
    long intlength;
    int writefile16;
};

class GeometryTest : public ::testing::TestWithParam<Geometry> {};

TEST_P(GeometryTest, RZBinnedRewritesEveryGeometryVariable) {
    const Geometry g = GetParam();
    // Start from the other geometry so every variable has to change.
    binned = !g.binned_flag;
    // RZ_binned runs first under the opposite flag, so a value left over from an earlier test
    // cannot satisfy the checks by accident.
    RZ_binned();
    binned = g.binned_flag;
    RZ_binned();
    EXPECT_EQ(width1, g.width1);
    EXPECT_EQ(width1_10, g.width1_10);
    EXPECT_EQ(width2, g.width2);
    EXPECT_EQ(width3, g.width3);
    EXPECT_EQ(height1, g.height1);
    EXPECT_EQ(height2, g.height2);
    EXPECT_EQ(intlength, g.intlength);
    EXPECT_EQ(writefile16, g.writefile16);
    // After the switch, the float copies of width and height must equal the integer sizes exactly.
    EXPECT_FLOAT_EQ(width1f, static_cast<float>(g.width1));
    EXPECT_FLOAT_EQ(height1f, static_cast<float>(g.height1));
}

INSTANTIATE_TEST_SUITE_P(BothGeometries, GeometryTest,
                         ::testing::Values(Geometry{1, 376, 3760, 375, 752, 290, 289, 109044, 6815},
                                           Geometry{0, 752, 7520, 751, 1504, 580, 579, 436164, 27260}),
                         [](const auto& p) { return p.param.binned_flag ? "Binned" : "Full"; });

TEST(State, StaticDefaultsAreTheBinnedGeometry) {
    // These values match the Binned row of the parameter table above.
    EXPECT_EQ(binned, 1);
    EXPECT_EQ(width1, 376);
    EXPECT_EQ(height1, 290);
    EXPECT_EQ(intlength, 109044);
    EXPECT_EQ(writefile16, 6815);
}

TEST(State, FullGeometryClearsBigAndGeoButBinnedKeepsThem) {
    Big = 1;
    Geo = 1;
    binned = 1;
    RZ_binned();
    // Only the switch to the full frame clears Big and Geo; the binned switch leaves them as they
    // were set.
    EXPECT_EQ(Big, 1);
    EXPECT_EQ(Geo, 1);
    binned = 0;
    RZ_binned();
    EXPECT_EQ(Big, 0);
    EXPECT_EQ(Geo, 0);
}

TEST(State, SharedDefaults) {
    EXPECT_EQ(exp_range, 's');
    EXPECT_EQ(exp_value, 1);
    EXPECT_EQ(max_exp, 300);
    EXPECT_EQ(pause_secs, 10);
    EXPECT_EQ(ccd_frame, 3);
    EXPECT_EQ(apply_correction, 1);
    EXPECT_EQ(focus_x, 312);
    EXPECT_EQ(focus_y, 65);
    EXPECT_EQ(focus_stretch, 14);
    EXPECT_EQ(xcent, 50);
    EXPECT_EQ(old_xcent, 64);
    EXPECT_EQ(cur_rad, 4);
    EXPECT_EQ(star_mask, 8);
    EXPECT_STREQ(info_caption, "Guiding Info");
    EXPECT_STREQ(ini_file, "c:\\autosave\\HVK_r4.INI");
    EXPECT_EQ(telescope, 'n');
    EXPECT_EQ(sizeof process_info, 680u);
}

TEST(State, StartUpBindsTheViewsAndFillsTheBinnedRamp) {
    // Index 376 × 290 = 109040 is the first sample past the binned plane, so init_planes must
    // write only the binned area.
    image_int[376 * 290] = 7;   // outside the binned ramp: must stay as it was
    init_planes();
    EXPECT_EQ(*image.fred3, image_int);
    EXPECT_EQ(static_cast<void*>(*image.fred2), static_cast<void*>(image_int));
    EXPECT_EQ(*trial.fred3, trial_int);
    EXPECT_EQ(*undo.fred3, undo_int);
    EXPECT_EQ(*save.fred3, save_int);
    EXPECT_EQ(*comparison.fred3, comparison_int);
    EXPECT_EQ(*guider_image.guider3, image_guider_int);
    EXPECT_EQ(*guider_trial.guider3, trial_guider_int);
    EXPECT_EQ(*guider_darkframe.guider3, guider_darkframe_int);

    // The ramps are constant along each row and rise by 225 per row, so row 289 holds 289 × 225 =
    // 65025, which still fits an unsigned short. The guider plane is 500 wide and rises by 200 per
    // row.
    for (int y : {0, 1, 150, 289}) {
        for (int x : {0, 200, 375}) {
            const int i = y * 376 + x;
            EXPECT_EQ(image_int[i], y * 225);
            EXPECT_EQ(trial_int[i], y * 225);
            EXPECT_EQ(undo_int[i], y * 225);
            EXPECT_EQ(save_int[i], 0);
        }
        EXPECT_EQ(image_guider_int[y * 500 + 499], y * 200);
    }
    EXPECT_EQ(image_int[376 * 290], 7);
    // The byte view sees little-endian samples: row 1 holds 225.
    EXPECT_EQ((*image.fred2)[2 * 376], 225);
    EXPECT_EQ((*image.fred2)[2 * 376 + 1], 0);
    // After start-up the lookup table is all zero and the grey palette maps each index i to (i, i,
    // i).
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(table[i], 0u);
        EXPECT_EQ(greyPal[i], (platform::Color{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                               static_cast<std::uint8_t>(i)}));
    }
}

}  // namespace
