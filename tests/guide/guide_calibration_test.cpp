// The guide calibration as values: the one mapping to the user's variables
// and the settings file, which calibration guider guiding uses and why, and
// the texts that say so.
#include "guide/guide_calibration.h"

#include <gtest/gtest.h>

#include <string>

#include "guide/guide_settings.h"
#include "guide/guiding_state.h"
#include "settings/settings.h"

namespace {

// Puts the user's calibration back as the program starts with it.
class GuideCalibrationValues : public ::testing::Test {
protected:
    // Restores default-constructed calibrations after each test, so the user's variables a test
    // sets and the settings file it saves carry nothing into the next test.
    void TearDown() override {
        set_main_calibration(MainCalibration{});
        set_guider_calibration(GuiderCalibration{});
    }
};

TEST_F(GuideCalibrationValues, MainValueRoundTripsThroughTheUsersVariablesAndTheSettingsFile) {
    // The checks below show where the values land: the first in slewx, the fourth in backlashy and
    // the sixth in hysty.
    const MainCalibration c{5, 3, 2, 1, 7, 9};
    set_main_calibration(c);
    EXPECT_EQ(slewx, 5);
    EXPECT_EQ(backlashy, 1);
    EXPECT_EQ(hysty, 9);
    EXPECT_EQ(main_calibration(), c);
    ASSERT_EQ(SaveINIFile(), 0);
    // Clearing before the load means the values compared next can only have come back from the
    // settings file.
    set_main_calibration(MainCalibration{});
    ASSERT_EQ(LoadINIFile(), 0);
    EXPECT_EQ(main_calibration(), c);
}

TEST_F(GuideCalibrationValues, GuiderValueRoundTripsAndTheFileKeepsOnlyTheDefaults) {
    GuiderCalibration c;
    // The second value lands in guider_slewy, as the check below shows.
    c.defaults = {4, 5, 2, 3, 1, 6, 12.0f};
    c.trained.RA_x = -3;
    c.trained.RA_y = 4;
    c.trained.RA_rate = 5;
    c.trained.quadrant = 2;
    c.has_trained = true;
    c.use_trained = true;
    c.ignore_ra_angle = false;
    // use_trained true reads back as guider_trained 1, and ignore_ra_angle false reads back as
    // ignore_RA_angle 0.
    set_guider_calibration(c);
    EXPECT_EQ(guider_slewy, 5);
    EXPECT_EQ(guider_trained, 1);
    EXPECT_EQ(ignore_RA_angle, 0);
    const GuiderCalibration back = guider_calibration();
    EXPECT_EQ(back.defaults, c.defaults);
    EXPECT_EQ(back.trained, c.trained);
    EXPECT_TRUE(back.uses_trained());

    ASSERT_EQ(SaveINIFile(), 0);
    set_guider_calibration(GuiderCalibration{});
    // This is set after the clear and before the load, so the load can put the in-memory training
    // back beside the defaults read from the file.
    latest_guider_training = c.trained;   // the training lives in memory only
    ASSERT_EQ(LoadINIFile(), 0);
    EXPECT_EQ(guider_calibration().defaults, c.defaults);
    EXPECT_EQ(guider_calibration().trained, c.trained);
}

TEST_F(GuideCalibrationValues, SaveLatestTakesTheTrainedRatesBacklashesAndAngleAndKeepsTheHysteresis) {
    GuiderTraining t;
    t.RA_rate = 9;
    t.Dec_rate = 4;
    t.RA_backlash = 2;
    t.Dec_backlash = 3;
    t.theta = 1.25f;
    GuiderDefaults before;
    before.hystx = 7;
    before.hysty = 8;
    // The expected order is {9, 4, 2, 3, 7, 8, 1.25}: the RA and Dec rates, then the RA and Dec
    // backlashes from the training, then the two hysteresis values kept from before, and theta
    // last.
    const GuiderDefaults d = defaults_from_training(before, t);
    EXPECT_EQ(d, (GuiderDefaults{9, 4, 2, 3, 7, 8, 1.25f}));
}

struct InUseCase {
    const char* name;
    bool has, use, ignore;
    GuiderSetAside want;
    const char* status;
    const char* log_head;   // how the guide log's calibration line begins
};

class GuiderInUse : public ::testing::TestWithParam<InUseCase> {};

TEST_P(GuiderInUse, StatusAndLogSayWhatGuidingUses) {
    const InUseCase& k = GetParam();
    GuiderCalibration c;
    c.has_trained = k.has;
    c.use_trained = k.use;
    c.ignore_ra_angle = k.ignore;
    // Every row has a trained rate of 7, so only a row that uses the training can show "RA_rate 7"
    // in its log head.
    c.trained.RA_rate = 7;
    EXPECT_EQ(c.set_aside(), k.want);
    EXPECT_EQ(c.uses_trained(), k.want == GuiderSetAside::None);
    EXPECT_EQ(guider_status_text(c), k.status);
    // rfind with position 0 returns 0 only when the description begins with log_head.
    EXPECT_EQ(describe(c).rfind(k.log_head, 0), 0u) << describe(c);
}

// Row NoTraining has Ignore RA Angle ticked yet reports NotTrained, so a missing training is named
// before the angle setting. The default rows read slewx 6 from the default-constructed defaults.
INSTANTIATE_TEST_SUITE_P(
    Table, GuiderInUse,
    ::testing::Values(
        InUseCase{"NoTraining", false, false, true, GuiderSetAside::NotTrained, "Using Default Vals",
                  "default: slewx 6 px/s"},
        InUseCase{"Trained", true, true, false, GuiderSetAside::None, "Using Trained Vals", "trained: RA_rate 7,"},
        InUseCase{"TrainedButAngleIgnored", true, true, true, GuiderSetAside::RaAngleIgnored,
                  "Using Default Vals (Ignore RA Angle)",
                  "default (trained values set aside: Ignore RA Angle is ticked): slewx 6 px/s"},
        InUseCase{"TrainedButDefaultsChosen", true, false, false, GuiderSetAside::DefaultsChosen,
                  "Using Default Vals", "default (trained values set aside: Use Default chosen): slewx 6"}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

}  // namespace
