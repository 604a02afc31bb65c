// The trainings on the simulator, as the observer met them: the main training
// shows no box for a search it does not use, the guider dialog and the guide
// log name the calibration guiding really uses, a training's log records its
// pulses and the calibration it leaves, and the main window stops marking a
// pick that the training cleared.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "camera/camera.h"
#include "core/state.h"
#include "guide/centroid.h"
#include "guide/guide_calibration.h"
#include "guide/guide_log.h"
#include "guide/guider_dialog.h"
#include "support/guiding_session.h"
#include "support/headless_fixture.h"

namespace {

using guiding_session::Mode;
using guiding_session::Rig;

std::vector<std::string> LogLines() {
    std::ifstream in(guide_log_path());
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The last line of the log that begins with `head`.
std::string LastLogLine(const std::string& head) {
    const auto l = LogLines();
    for (auto it = l.rbegin(); it != l.rend(); ++it) {
        if (it->rfind(head, 0) == 0) return *it;
    }
    return {};
}

bool AnyBoxSays(const Rig& rig, const std::string& text) {
    const auto boxes = rig.backend.Events("box");
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const std::string& b) { return b.find(text) != std::string::npos; });
}

// A star picked on a binned picture has doubled coordinates: the guide frame
// is placed from them, and no search is made at them in the binned plane,
// which would lie outside it.
TEST(MainTrainingOnTheSimulator, PickOnABinnedPictureTrainsWithoutAFalseOutsideBox) {
    Rig rig;
    binned = 1;
    RZ_binned();
    exp_range = 's';
    exp_value = 1;
    rig.PickMainStar();   // unbinned column 376: the binned plane is 376 wide
    pick_small = pick_star_small = 1;
    camera().assume_found(true);
    CmTrainGuide();
    EXPECT_FALSE(AnyBoxSays(rig, kCentreOutside));
    EXPECT_TRUE(AnyBoxSays(rig, "slewx = "));
    EXPECT_EQ(slewx, 3);
    // The log counts the eight pulses and records the calibration left.
    EXPECT_EQ(LastLogLine("# result "), "# result trained: " + describe(main_calibration()));
    EXPECT_NE(LastLogLine("# run end").find(" 8 pulses,"), std::string::npos) << LastLogLine("# run end");
    set_main_calibration(MainCalibration{});
}

struct AngleCase {
    int ignore_angle;
    const char* status;
    const char* log_head;
};

class GuiderTrainingOnTheSimulator : public ::testing::TestWithParam<AngleCase> {
protected:
    void TearDown() override { set_guider_calibration(GuiderCalibration{}); }
};

// After a training the dialog and the guiding run's log say the same thing,
// and it is what guiding does: with "Ignore RA Angle" ticked the trained
// values are set aside, and both say so.
TEST_P(GuiderTrainingOnTheSimulator, DialogAndLogNameTheCalibrationGuidingUses) {
    const AngleCase& c = GetParam();
    Rig rig;
    ignore_RA_angle = c.ignore_angle;
    rig.PickGuiderStar();
    std::string status;
    rig.backend.OnDialog(TGHVDialog::kResource, [&status](platform::TDialog& d) {
        auto& g = static_cast<TGHVDialog&>(d);
        g.Train();
        status = g.GetDlgItemText(TGHVDialog::kStatus);
        g.CloseWindow(platform::IDCANCEL);
    });
    HV_Guider_Control();
    ASSERT_EQ(guider_trained, 1);
    EXPECT_TRUE(AnyBoxSays(rig, "slew RA = "));
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(guider_calibration().uses_trained(), c.ignore_angle == 0);
    // The training's log: its pulses, and the values it left with what guiding will use.
    EXPECT_NE(LastLogLine("# run end").find(" 8 pulses,"), std::string::npos) << LastLogLine("# run end");
    EXPECT_EQ(LastLogLine("# result "),
              "# result " + describe(latest_guider_training) + "; guiding uses " + describe(guider_calibration()));

    const guiding_session::Result r = rig.Run(Mode::Guider, 1);
    EXPECT_FALSE(r.lost);
    const std::string cal = LastLogLine("# calibration ");
    EXPECT_EQ(cal.rfind(std::string("# calibration ") + c.log_head, 0), 0u) << cal;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GuiderTrainingOnTheSimulator,
    ::testing::Values(AngleCase{1, "Using Default Vals (Ignore RA Angle)",
                                "default (trained values set aside: Ignore RA Angle is ticked): slewx 6 px/s"},
                      AngleCase{0, "Using Trained Vals", "trained: RA_rate "}),
    [](const auto& tpi) { return tpi.param.ignore_angle ? std::string("AngleIgnored") : std::string("AngleUsed"); });

// The training clears the pick; the window must then be painted without its cross.
class TrainingClearsThePick : public HeadlessApp {};

TEST_F(TrainingClearsThePick, TheGreenCrossGoesWithThePick) {
    Start();
    picked_star = 1;
    pick_star = 1;
    pick_xcent = 201;
    pick_ycent = 121;
    backend.View()->Paint();
    auto green = [this] {
        const auto& ops = backend.View()->LastPaint();
        return std::count_if(ops.begin(), ops.end(),
                             [](const std::string& op) { return op.find("#00ff00") != std::string::npos; });
    };
    ASSERT_GT(green(), 0);
    CmTrainGuide();   // no telescope link: message 53, and the pick is cleared all the same
    EXPECT_EQ(picked_star, 0);
    backend.Pump({}, 0);
    EXPECT_EQ(green(), 0);
}

}  // namespace
