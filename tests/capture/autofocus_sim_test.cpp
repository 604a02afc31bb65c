// Autofocus as the user runs it: the menu command on the headless platform,
// the simulated camera and its LX200 focuser, the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "camera/readout.h"
#include "camera/transport.h"
#include "capture/autofocus_loop.h"
#include "capture/focus_assistant.h"
#include "core/state.h"
#include "platform/host.h"
#include "platform/usb/sim_bus.h"
#include "scope/scope_state.h"
#include "support/headless_fixture.h"
#include "support/sim_frames.h"
#include "support/transcript.h"

namespace {

class AutofocusSim : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        platform::install_camera_bus(&bus);
        Start();
        // The LX200 link on the camera's first serial port; the focus frame
        // on the one star of the still sky; half-second frames without gain.
        telescope = 'l';
        Port = 1;
        focus_x = 132;
        focus_y = 13;
        exp_range = 't';
        exp_value = 5;
        focus_stretch = 16;
    }
    void TearDown() override {
        close_focus_assistant();
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        HeadlessApp::TearDown();
    }
    static sim::CameraModel::Params sky() {
        sim::CameraModel::Params p = sim_frames::still_sky();
        p.star_count = 0;
        return p;
    }
    sim::CameraModel& device() { return bus.device(); }
    int best() { return device().params().focuser_best_position; }
    // The star size in a focus frame taken now.
    StarSize FrameStar() {
        static unsigned short frame[kFocusSamples];
        char* saved = charimageptr;
        charimageptr = reinterpret_cast<char*>(frame);
        HV_camera_read();
        charimageptr = saved;
        const StarSize s = measure_focus_frame(frame);
        EXPECT_TRUE(s.measured()) << star_size_text(s.status);
        return s;
    }
    double FrameHfd() { return FrameStar().hfd; }
    void AddStar() {
        device().star_field().Clear();
        // In the middle of the focus frame at (132, 13): column 196, field row 77.
        device().star_field().AddStar(196.3, 154.4, 150000);
    }

    platform::usb::SimBus bus{sky()};
};

TEST_F(AutofocusSim, EndsWithinAThirdOfAPixelOfTheBestFocus) {
    AddStar();
    // The smallest star these optics give: the focuser at its best position.
    ASSERT_EQ(CollectingUSBHidInfo(), 1);
    device().SetFocuserPosition(best());
    double sharpest = 0;
    for (int i = 0; i < 3; ++i) sharpest += FrameHfd() / 3;
    ASSERT_GT(sharpest, 1.0);

    struct Case {
        const char* name;
        int offset;   // focuser steps from best focus at the start (20 a second at the slow speed)
    };
    for (const Case c : {Case{"inside, below focus", -60}, Case{"inside, above focus", 70},
                         Case{"beyond the first scan, below", -150}, Case{"far out above", 420},
                         Case{"far out below", -380}}) {
        SCOPED_TRACE(c.name);
        device().SetFocuserPosition(best() + c.offset);
        window().SendCommand(CM_AUTOFOCUS);
        const std::string done = LastEvent("autofocus");
        ASSERT_EQ(json_field(done, "result"), "done") << done;
        const double hfd = json_number(done, "hfd");
        EXPECT_EQ(json_number(done, "position"), json_number(done, "best"));
        EXPECT_LT(hfd, sharpest + 0.3);
        // The focuser stays there: a frame taken afterwards agrees.
        EXPECT_LT(FrameHfd(), sharpest + 0.3);
        EXPECT_NEAR(device().focuser_position(), best(), 6);
        // The assistant shows the result and the V-curve.
        ASSERT_NE(focus_assistant(), nullptr);
        EXPECT_NE(focus_assistant()->GetDlgItemText(TFocusAssistant::kStatus).find("Best focus"), std::string::npos);
        EXPECT_TRUE(focus_assistant()->IsControlEnabled(TFocusAssistant::kAutofocus));
        EXPECT_FALSE(focus_assistant()->IsControlEnabled(TFocusAssistant::kStop));
        EXPECT_EQ(run_in_progress, 0);
    }
}

// At best focus the star is as wide as the seeing makes it, across the rows
// and down the columns alike, though each focus-frame row sums two sensor rows.
TEST_F(AutofocusSim, FocusFrameWidthsAtFocusAreTheSeeing) {
    AddStar();
    ASSERT_EQ(CollectingUSBHidInfo(), 1);
    device().SetFocuserPosition(best());
    const double seeing = sim::EffectiveFwhm(device().params().seeing_fwhm_px, device().current_defocus_px());
    double fwhm_x = 0, fwhm_y = 0;
    for (int i = 0; i < 3; ++i) {
        const StarSize s = FrameStar();
        fwhm_x += s.fwhm_x / 3;
        fwhm_y += s.fwhm_y / 3;
    }
    EXPECT_NEAR(fwhm_x, seeing, 0.04 * seeing);
    EXPECT_NEAR(fwhm_y, seeing, 0.04 * seeing);
}

TEST_F(AutofocusSim, TakingUpTheFocusersPlayFromBelowLandsOnFocus) {
    // A focuser with 40 steps (two seconds at the slow speed) of play.
    sim::CameraModel::Params p = sky();
    p.focuser_backlash_steps = 40;
    device().SetParams(p);
    AddStar();
    ASSERT_EQ(CollectingUSBHidInfo(), 1);
    device().SetFocuserPosition(best());
    const double sharpest = FrameHfd();
    struct Case {
        const char* backlash_ms;
        bool sharp;
    };
    for (const Case c : {Case{"0", false}, Case{"2500", true}}) {
        SCOPED_TRACE(c.backlash_ms);
        device().SetFocuserPosition(best() - 80);
        open_focus_assistant().SetDlgItemText(TFocusAssistant::kBacklashMs, c.backlash_ms);
        window().SendCommand(CM_AUTOFOCUS);
        ASSERT_EQ(json_field(LastEvent("autofocus"), "result"), "done");
        // Without taking up the play the last move, downwards, leaves the
        // drawtube the play away from where the scan saw focus.
        if (c.sharp) {
            EXPECT_NEAR(device().focuser_position(), best(), 6);
            EXPECT_LT(FrameHfd(), sharpest + 0.3);
        } else {
            EXPECT_GT(std::abs(device().focuser_position() - best()), 30);
            EXPECT_GT(FrameHfd(), sharpest + 0.4);
        }
    }
}

TEST_F(AutofocusSim, AKeyOrTheStopButtonEndsItWhereTheFocuserIs) {
    AddStar();
    for (const char* line : {"key esc", "dialog 40 click 108", "click 20 20"}) {
        SCOPED_TRACE(line);
        device().SetFocuserPosition(best() + 200);
        backend.ScheduleLine(platform::now_ms() + 7000, line);
        window().SendCommand(CM_AUTOFOCUS);
        EXPECT_EQ(json_field(LastEvent("autofocus"), "result"), "stopped");
        ASSERT_NE(focus_assistant(), nullptr);
        EXPECT_EQ(focus_assistant()->GetDlgItemText(TFocusAssistant::kStatus),
                  "Autofocus stopped - the focuser stays where it is");
        // It moved, and it has stopped moving: no run-away focuser, no return.
        const int stopped_at = device().focuser_position();
        EXPECT_NE(stopped_at, best() + 200);
        platform::sleep_until(platform::now_ms() + 3000);
        device().StopFocuser();   // brings the model's position up to date
        EXPECT_EQ(device().focuser_position(), stopped_at);
        EXPECT_EQ(run_in_progress, 0);
        EXPECT_TRUE(focus_assistant()->IsControlEnabled(TFocusAssistant::kAutofocus));
    }
}

TEST_F(AutofocusSim, RefusedWithoutAFocuserOrAStar) {
    struct Case {
        const char* name;
        char telescope;
        bool star;
        const char* status;
    };
    const Case cases[] = {
        {"no telescope link", 'n', true, kAutofocusNoFocuser},
        {"the autoguider socket has no focuser", 'b', true, kAutofocusNoFocuser},
        {"no star in the focus frame", 'l', false, kStarSizeNoStar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        telescope = c.telescope;
        // The menu entry is greyed where there is no focuser.
        EXPECT_EQ(CeAutofocus().enabled, c.telescope == 'l');
        if (c.star) AddStar();
        else device().star_field().Clear();
        run_autofocus();
        ASSERT_NE(focus_assistant(), nullptr);
        EXPECT_EQ(focus_assistant()->GetDlgItemText(TFocusAssistant::kStatus), c.status);
        EXPECT_EQ(run_in_progress, 0);
    }
}

}  // namespace
