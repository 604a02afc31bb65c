// The guiding arithmetic: thresholds, glitch limits, backlash on a change of
// direction, hysteresis, the trained-mode projections and directions, the
// saturation of large errors, and the training formulas.
#include "guide/corrections.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One row of the main-camera table: the error on each axis in thousandths of a pixel, the
// threshold, backlash and hysteresis settings, the RA letter sent last, and the expected outcome.
// ra_why is checked on every row, and the length and letter only when an RA pulse is expected.
struct MainCase {
    const char* name;
    int dx, dy;
    int ignore_small, switching;
    int backlashx, hystx;
    char lastx;
    bool ra_sent, dec_sent;
    int ra_ms;      // checked when ra_sent
    char ra_dir;    // checked when ra_sent
    NoPulse ra_why;
};

class MainCorrection : public ::testing::TestWithParam<MainCase> {};

// Both rates are fixed at 2, so a pulse lasts the error over 2: 1001 gives 500 ms by integer
// division, 3000 gives 1500 and 51 gives 25. ignore_small raises the floor, so 1000 is dropped and
// 1001 passes. 6000 counts as a glitch unless switching is set. Turning from east to west with 2
// px of backlash gives 1000 ms, where the same error gives 2000 ms when the last letter was
// already west.
TEST_P(MainCorrection, PulsesAsTheThresholdsAndCalibrationSay) {
    const MainCase& c = GetParam();
    MainGuideParams p;
    p.ignore_small = c.ignore_small;
    p.switching = c.switching;
    p.slewx = 2;
    p.slewy = 2;
    p.backlashx = c.backlashx;
    p.hystx = c.hystx;
    // Dec starts north and no row has a negative dy, so this table never meets a Dec change of
    // direction.
    char lastx = c.lastx, lasty = 'n';
    const Correction r = main_correction(c.dx, c.dy, p, lastx, lasty);
    EXPECT_EQ(r.ra.sent(), c.ra_sent);
    EXPECT_EQ(r.dec.sent(), c.dec_sent);
    EXPECT_EQ(r.ra.why, c.ra_why);
    if (c.ra_sent) {
        EXPECT_EQ(r.ra.ms, c.ra_ms);
        EXPECT_EQ(r.ra.dir, c.ra_dir);
        // The RA letter passed by reference must end as the letter just sent, since the next call
        // compares against it when it decides on backlash.
        EXPECT_EQ(lastx, c.ra_dir);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MainCorrection,
    ::testing::Values(
        MainCase{"ExactlyOnePixelIgnored", 1000, 0, 1, 0, 0, 0, 'e', false, false, 0, 0, NoPulse::Small},
        MainCase{"JustOverOnePixel", 1001, 0, 1, 0, 0, 0, 'e', true, false, 500, 'e', NoPulse::None},
        MainCase{"DecNeedsFivePixelsWhenIgnoringSmall", 0, 3000, 1, 0, 0, 0, 'e', false, false, 0, 0, NoPulse::Small},
        MainCase{"RaTakesThreePixels", 3000, 0, 1, 0, 0, 0, 'e', true, false, 1500, 'e', NoPulse::None},
        MainCase{"FiftyIsSmallWithoutIgnore", 50, 0, 0, 0, 0, 0, 'e', false, false, 0, 0, NoPulse::Small},
        MainCase{"FiftyOneIsCorrected", 51, 31, 0, 0, 0, 0, 'e', true, true, 25, 'e', NoPulse::None},
        MainCase{"BacklashOnTurnWest", -4000, 0, 0, 0, 2, 0, 'e', true, false, 1000, 'w', NoPulse::None},
        MainCase{"NoBacklashSameWay", -4000, 0, 0, 0, 2, 0, 'w', true, false, 2000, 'w', NoPulse::None},
        MainCase{"HysteresisLongerThanPulse", 2000, 0, 0, 0, 0, 11, 'e', false, false, 0, 0, NoPulse::Short},
        MainCase{"GlitchSkipped", 6000, 0, 0, 0, 0, 0, 'e', false, false, 0, 0, NoPulse::Glitch},
        MainCase{"SwitchingStillCorrects", 6000, 0, 0, 1, 0, 0, 'e', true, false, 3000, 'e', NoPulse::None}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

// With slewy 4, an error of 2000 north gives 500 ms. The turn to south then takes the 1000 of
// backlash off the error, leaving -1000 and 250 ms. lasty is left at 's' for the next call.
TEST(MainCorrectionDec, DirectionAndBacklashFollowTheSign) {
    MainGuideParams p;
    p.slewy = 4;
    p.backlashy = 1;
    char lastx = 'e', lasty = 'n';
    Correction r = main_correction(0, 2000, p, lastx, lasty);
    EXPECT_EQ(r.dec.dir, 'n');
    EXPECT_EQ(r.dec.ms, 500);
    r = main_correction(0, -2000, p, lastx, lasty);
    EXPECT_EQ(r.dec.dir, 's');
    EXPECT_EQ(r.dec.error, -1000);
    EXPECT_EQ(r.dec.ms, 250);
    EXPECT_EQ(lasty, 's');
}

// With this letters array, positive errors on both axes come out as west and south, and those sent
// letters are what is remembered.
TEST(MainCorrectionLetters, SwappedLettersAreSentAndRemembered) {
    MainGuideParams p;
    p.letters = {'s', 'n', 'w', 'e'};
    char lastx = 'e', lasty = 'n';
    const Correction r = main_correction(2000, 2000, p, lastx, lasty);
    EXPECT_EQ(r.ra.dir, 'w');
    EXPECT_EQ(r.dec.dir, 's');
    EXPECT_EQ(lastx, 'w');
    EXPECT_EQ(lasty, 's');
}

// A west-to-east turn with 30 px of backlash on a 7000 error goes past what 16 bits hold. The
// error and, at rate 1, the pulse both stop at 32767. Negative values stop at -32767, not -32768,
// and values in range pass unchanged.
TEST(Saturation, LargeBacklashSaturatesInsteadOfWrapping) {
    GuiderDefaultParams p;
    p.slewx = 1;
    p.backlashx = 30;
    char lastx = 'w', lasty = 'n';
    const Correction r = guider_default_correction(7000, 0, p, lastx, lasty);
    EXPECT_EQ(r.ra.error, 32767);
    EXPECT_EQ(r.ra.dir, 'e');
    EXPECT_EQ(r.ra.ms, 32767);
    EXPECT_EQ(saturate16(-40000), -32767);
    EXPECT_EQ(saturate16(-1234), -1234);
}

struct ErrorCase {
    int ref, ref_dec, cent, cent_dec, want;
};
class GuideError : public ::testing::TestWithParam<ErrorCase> {};
// The error is the reference minus the centroid, each a whole pixel plus tenths, in thousandths:
// 64.5 − 63.2 gives 1300, 64.0 − 65.9 gives -1900, and 10.9 − 10.0 gives 900.
TEST_P(GuideError, ThousandthsFromPixelsAndTenths) {
    const ErrorCase& c = GetParam();
    EXPECT_EQ(guide_error(c.ref, c.ref_dec, c.cent, c.cent_dec), c.want);
}
INSTANTIATE_TEST_SUITE_P(Table, GuideError,
                         ::testing::Values(ErrorCase{64, 5, 63, 2, 1300}, ErrorCase{64, 0, 65, 9, -1900},
                                           ErrorCase{10, 9, 10, 0, 900}, ErrorCase{10, 0, 10, 0, 0}),
                         [](const auto& tpi) { return "Case" + std::to_string(tpi.index); });

struct GuiderDefaultCase {
    const char* name;
    int dx, dy, ignore_small, hystx;
    bool ra_sent, dec_sent;
    int ra_ms, dec_ms;
};
class GuiderDefault : public ::testing::TestWithParam<GuiderDefaultCase> {};
// The rates of 6 divide the error: 31 gives 5 ms on either sign, 301 gives 50 and 8000 gives 1333.
// Below 31 nothing is sent, ignore_small moves the floor so that 300 is dropped, and -8001 on Dec
// is a glitch. Hysteresis here counts hundreds of ms, so 5 takes 500 off the 1000 ms of a 6000
// error.
TEST_P(GuiderDefault, ThresholdsGlitchAndLengths) {
    const GuiderDefaultCase& c = GetParam();
    GuiderDefaultParams p;  // rates 6, 6
    p.ignore_small = c.ignore_small;
    p.hystx = c.hystx;
    char lastx = 'e', lasty = 'n';
    const Correction r = guider_default_correction(c.dx, c.dy, p, lastx, lasty);
    EXPECT_EQ(r.ra.sent(), c.ra_sent);
    EXPECT_EQ(r.dec.sent(), c.dec_sent);
    if (c.ra_sent) {
        EXPECT_EQ(r.ra.ms, c.ra_ms);
    }
    if (c.dec_sent) {
        EXPECT_EQ(r.dec.ms, c.dec_ms);
    }
}
INSTANTIATE_TEST_SUITE_P(
    Table, GuiderDefault,
    ::testing::Values(GuiderDefaultCase{"ThirtyIsSmall", 30, -30, 0, 0, false, false, 0, 0},
                      GuiderDefaultCase{"ThirtyOneIsNot", 31, -31, 0, 0, true, true, 5, 5},
                      GuiderDefaultCase{"ThreeHundredWhenIgnoring", 300, 301, 1, 0, false, true, 0, 50},
                      GuiderDefaultCase{"EightThousandIsAllowed", 8000, 0, 0, 0, true, false, 1333, 0},
                      GuiderDefaultCase{"OverEightThousandIsAGlitch", 0, -8001, 0, 0, false, false, 0, 0},
                      GuiderDefaultCase{"HysteresisInHundredsOfMs", 6000, 0, 0, 5, true, false, 500, 0}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

// At theta 0 and rates 1, an error of 3000 in dy goes wholly to RA. Dec's length is then 0 minus
// the 20 ms of hysty, which is negative, so no Dec pulse is sent. 3000 in dx goes to Dec as 2980
// ms. Setting hystx to 20 takes 2000 off RA, so RA hysteresis counts hundreds of ms while Dec's
// counts single ms.
TEST(GuiderTrained, HysteresisIsHundredsInRaAndMillisecondsInDec) {
    GuiderTrainedParams p;
    p.RA_rate = 1;
    p.Dec_rate = 1;
    p.theta = 0.0f;  // RA axis along the rows' direction
    p.hystx = 0;
    p.hysty = 20;
    char lastx = 'e', lasty = 'n';
    // An error along the row axis projects wholly on RA (phi 0).
    Correction r = guider_trained_correction(0, 3000, p, lastx, lasty);
    EXPECT_EQ(r.ra.ms, 3000);
    EXPECT_EQ(r.dec.ms, -20);
    EXPECT_FALSE(r.dec.sent());
    // An error across it projects on Dec, shortened by 20 ms only.
    r = guider_trained_correction(3000, 0, p, lastx, lasty);
    EXPECT_EQ(r.dec.ms, 3000 - 20);
    p.hystx = 20;
    r = guider_trained_correction(0, 3000, p, lastx, lasty);
    EXPECT_EQ(r.ra.ms, 3000 - 2000);
}

struct QuadrantCase {
    int quadrant, dx, dy;
    char ra, dec;
};
class TrainedDirections : public ::testing::TestWithParam<QuadrantCase> {};
// For errors with both signs positive, quadrant 1 gives east and north, quadrant 2 keeps east but
// gives south, and quadrant 3 gives west and south. Negating the error reverses both letters, and
// quadrant 4 with a negative dy gives west and south.
TEST_P(TrainedDirections, DirectionsFollowTheQuadrant) {
    const QuadrantCase& c = GetParam();
    GuiderTrainedParams p;
    p.quadrant = c.quadrant;
    p.theta = 0.7f;
    char lastx = 'e', lasty = 'n';
    const Correction r = guider_trained_correction(c.dx, c.dy, p, lastx, lasty);
    EXPECT_EQ(r.ra.dir, c.ra);
    EXPECT_EQ(r.dec.dir, c.dec);
}
INSTANTIATE_TEST_SUITE_P(Table, TrainedDirections,
                         ::testing::Values(QuadrantCase{1, 500, 500, 'e', 'n'}, QuadrantCase{1, -500, -500, 'w', 's'},
                                           QuadrantCase{2, 500, 500, 'e', 's'}, QuadrantCase{2, -500, -500, 'w', 'n'},
                                           QuadrantCase{3, 500, 500, 'w', 's'}, QuadrantCase{3, -500, -500, 'e', 'n'},
                                           QuadrantCase{4, 500, -500, 'w', 's'}),
                         [](const auto& tpi) {
                             // The name joins the quadrant and the sign of dx, so a quadrant may
                             // have at most one row of each sign or the names clash.
                             return "Quadrant" + std::to_string(tpi.param.quadrant) + (tpi.param.dx > 0 ? "Plus" : "Minus");
                         });

// The trained axis (2, 1) has length √5, so (2000, 1000) projects as 2236 on RA and next to
// nothing on Dec. (-1000, 2000), at right angles to it, does the reverse. With the rates left
// unset, the test expects lengths equal to these projections.
TEST(TrainedProjection, MagnitudesAreProjectionsOnTheTrainedAxis) {
    GuiderTrainedParams p;
    p.RA_x = 2;  // RA axis (2, 1): columns 2, rows 1
    p.RA_y = 1;
    p.theta = static_cast<float>(std::atan(2.0));
    char lastx = 'e', lasty = 'n';
    // An error along the RA axis: all RA, no Dec.
    Correction r = guider_trained_correction(2000, 1000, p, lastx, lasty);
    EXPECT_NEAR(r.ra.ms, 2236, 1);
    EXPECT_LE(r.dec.ms, 1);
    // An error at right angles to it: all Dec.
    r = guider_trained_correction(-1000, 2000, p, lastx, lasty);
    EXPECT_LE(r.ra.ms, 1);
    EXPECT_NEAR(r.dec.ms, 2236, 1);
    // Neither phi of 0 nor of 1 radian: a 45° error on an axis at atan(2).
    EXPECT_NEAR(trained_phi(1000, 1000, 2, 1, p.theta), std::atan(2.0) - std::atan(1.0), 1e-6);
}

// The first call turns RA from east to west, so it adds 2 px of backlash: (3000 + 2000) / 2 gives
// 2500 ms. The repeat finds lastx already west and gives 1500 ms.
TEST(TrainedBacklash, AddedOnAChangeOfDirection) {
    GuiderTrainedParams p;
    p.RA_backlash = 2;
    p.RA_rate = 2;
    char lastx = 'e', lasty = 'n';
    // Quadrant 1, theta 0: the error lies on the RA axis and dx = 0 points west.
    Correction r = guider_trained_correction(0, 3000, p, lastx, lasty);
    EXPECT_EQ(r.ra.dir, 'w');
    EXPECT_EQ(r.ra.ms, (3000 + 2000) / 2);
    EXPECT_EQ(lastx, 'w');
    r = guider_trained_correction(0, 3000, p, lastx, lasty);
    EXPECT_EQ(r.ra.ms, 3000 / 2);
}

// With g 2, slewx is 3 from (7 + 5) / 4 and backlashx is 1 from 6 / 4. slewy is 2 and backlashy 1.
// All use integer division, so remainders are dropped.
TEST(MainTrainingFormula, SpansAndBacklash) {
    // North twice by 4 px, south twice by 3 px; east twice by 5, west twice by 7.
    const int y[5] = {64, 60, 56, 59, 62};
    const int x[5] = {64, 59, 54, 61, 68};
    const MainTraining t = main_training_figures(y, x, 2);
    EXPECT_EQ(t.slewx, (7 + 5) / 4);
    EXPECT_EQ(t.backlashx, (4 + 2) / 4);
    EXPECT_EQ(t.slewy, 4 / 2);
    EXPECT_EQ(t.backlashy, 2 / 2);
}

// A star that never moves yields zero for every rate and backlash rather than a division failure.
TEST(MainTrainingFormula, StarThatDoesNotMoveGivesZeroRates) {
    const int y[5] = {50, 50, 50, 50, 50};
    const int x[5] = {70, 70, 70, 70, 70};
    const MainTraining t = main_training_figures(y, x, 1);
    EXPECT_EQ(t.slewx, 0);
    EXPECT_EQ(t.slewy, 0);
    EXPECT_EQ(t.backlashx, 0);
    EXPECT_EQ(t.backlashy, 0);
}

// The position (94, 108) is two steps from (100, 100), so RA is (-3, 4). Its length 5 is the rate,
// its signs give quadrant 2, and theta comes from 3 / 4 = 0. The backlash parts are |−6 − (−3)| =
// 3 and |8 − 4| = 4, with length 5. Dec_x is (110 − 0) / 2 = 55.
TEST(GuiderTrainingFormula, MinusThreeFourGivesRateFiveQuadrantTwo) {
    // g = 1: pos2 is start + 2 × (RA_x, RA_y).
    const int px[8] = {0, 0, 94, 100, 0, 0, 110, 108};
    const int py[8] = {0, 0, 108, 100, 100, 0, 100, 100};
    const GuiderTraining t = guider_training_figures(100, 100, px, py, 1);
    EXPECT_EQ(t.RA_x, -3);
    EXPECT_EQ(t.RA_y, 4);
    EXPECT_EQ(t.RA_rate, 5);
    EXPECT_EQ(t.quadrant, 2);
    EXPECT_FLOAT_EQ(t.theta, 0.0f);  // integer quotient 3 / 4 = 0
    EXPECT_EQ(t.RA_backx, std::abs((94 - 100) - (-3)));
    EXPECT_EQ(t.RA_backy, std::abs((108 - 100) - 4));
    EXPECT_EQ(t.RA_backlash, 5);
    EXPECT_EQ(t.Dec_x, (110 - 0) / 2);
    EXPECT_EQ(t.Dec_y, 0);
}

// With no movement the rates come out as 1, not 0, with no backlash, theta 0 and quadrant 1.
TEST(GuiderTrainingFormula, StarThatDoesNotMove) {
    const int px[8] = {50, 50, 50, 50, 50, 50, 50, 50};
    const int py[8] = {40, 40, 40, 40, 40, 40, 40, 40};
    const GuiderTraining t = guider_training_figures(50, 40, px, py, 2);
    EXPECT_EQ(t.RA_rate, 1);
    EXPECT_EQ(t.Dec_rate, 1);
    EXPECT_EQ(t.RA_backlash, 0);
    EXPECT_FLOAT_EQ(t.theta, 0.0f);
    EXPECT_EQ(t.quadrant, 1);
}

// The RA vector (9, -4) lands in quadrant 2 like (-3, 4), and 9 / 4 truncates to 2, so theta is
// atan(2), not atan(2.25).
TEST(GuiderTrainingFormula, ThetaFromTheIntegerQuotient) {
    const int px[8] = {0, 0, 100 + 2 * 9, 0, 0, 0, 0, 0};
    const int py[8] = {0, 0, 100 - 2 * 4, 0, 0, 0, 0, 0};
    const GuiderTraining t = guider_training_figures(100, 100, px, py, 1);
    EXPECT_EQ(t.quadrant, 2);
    EXPECT_FLOAT_EQ(t.theta, static_cast<float>(std::atan(2.0)));  // 9 / 4 = 2
}

// With RA_x and RA_y both zero, phi comes from theta alone and is measured from the dy axis. At
// theta atan(2) the error (2000, 1000) lies on the axis, and at theta 0 a pure dx error lies at
// π/2.
TEST(TrainedProjection, ThetaAloneGivesTheAxisWhenNoVectorIsKnown) {
    const float theta = static_cast<float>(std::atan(2.0));
    EXPECT_NEAR(trained_phi(2000, 1000, 0, 0, theta), 0.0, 1e-6);
    EXPECT_NEAR(trained_phi(0, 1000, 0, 0, 0.0f), 0.0, 1e-9);
    EXPECT_NEAR(trained_phi(1000, 0, 0, 0, 0.0f), std::acos(0.0), 1e-9);
}

}  // namespace
