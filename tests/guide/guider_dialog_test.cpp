// The guider camera dialog as the user drives it: exposure ranges and arrows,
// the dark frame switch, the calibration buttons, picking a star on the
// guider image, and the one-shot exit buttons.
#include "guide/guider_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "camera/readout.h"
#include "camera/transport.h"
#include "core/state.h"
#include "guide/centroid.h"
#include "guide/guide_settings.h"
#include "guide/guiding.h"
#include "guide/guiding_state.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "platform/usb/sim_bus.h"
#include "scope/scope_state.h"

namespace {

using D = TGHVDialog;

class GuiderDialog : public ::testing::Test {
protected:
    // The backend must be installed before the camera bus and the HID scan, and the scan must find
    // the simulated camera, or no dialog test can run.
    void SetUp() override {
        bus = std::make_unique<platform::usb::SimBus>();
        platform::install(&backend);
        platform::install_camera_bus(bus.get());
        CollectingUSBHidInfo();
        ASSERT_TRUE(camera().found());
        // The dialog's state as the program starts with it, whatever ran before.
        exp_guider_range = 's';
        exp_guider_value = 1;
        guider_use_darkframe = 0;
        guider_use_median = 1;
        guider_darkframe_loaded = 0;
        guider_picked_star = 0;
        guider_pick_star = 0;
    }
    void TearDown() override {
        // Teardown undoes SetUp in reverse: the camera channel is released while the bus is still
        // installed, then the bus and backend are removed.
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        platform::install(nullptr);
    }
    // Opens the dialog, runs `work` in it, closes it.
    void Run(const std::function<void(D&)>& work) {
        // The headless backend calls this hook when the dialog with this resource opens, so `work`
        // runs inside the modal loop.
        backend.OnDialog(D::kResource, [work](platform::TDialog& d) {
            auto& g = static_cast<D&>(d);
            work(g);
            // If `work` left the dialog open, it is cancelled here so HV_Guider_Control can
            // return.
            if (g.IsOpen()) g.CloseWindow(platform::IDCANCEL);
        });
        HV_Guider_Control();
    }
    std::vector<std::string> Boxes() const { return backend.Events("box"); }

    platform::headless::HeadlessBackend backend;
    std::unique_ptr<platform::usb::SimBus> bus;
};

struct RangeCase {
    int button, arrows;
    char range;
    short want;
};
class GuiderRange : public GuiderDialog, public ::testing::WithParamInterface<RangeCase> {};
// Starting from the value SetUp leaves, each LineUp adds one until the range's limit: 1 + 3 = 4
// seconds, while 10 arrows stop at 10 seconds. The text box and the globals must agree afterwards.
TEST_P(GuiderRange, UpArrowsStopAtTheRangesLimit) {
    const RangeCase c = GetParam();
    Run([c](D& d) {
        d.EvCommand(c.button);
        for (int i = 0; i < c.arrows; ++i) d.EvScroll(D::kSpin, platform::ScrollCode::LineUp, 0);
        EXPECT_EQ(d.GetDlgItemText(D::kValue), std::to_string(c.want));
    });
    EXPECT_EQ(exp_guider_range, c.range);
    EXPECT_EQ(exp_guider_value, c.want);
}
// Limits shown by the table are 10 seconds, 500 hundredths and 100 tenths; the arrow counts run
// past each one to prove the clamp.
INSTANTIATE_TEST_SUITE_P(Table, GuiderRange,
                         ::testing::Values(RangeCase{D::kSeconds, 10, 's', 10}, RangeCase{D::kSeconds, 3, 's', 4},
                                           RangeCase{D::kHundredths, 600, 'h', 500},
                                           RangeCase{D::kTenths, 200, 't', 100}),
                         [](const auto& tpi) {
                             // Names such as "s10Arrows" keep the two seconds cases apart.
                             return std::string(1, tpi.param.range) + std::to_string(tpi.param.arrows) + "Arrows";
                         });

// Nine LineDown presses would pass zero from any small starting value, so the value staying at 1
// shows the lower clamp.
TEST_F(GuiderDialog, DownArrowStopsAtOne) {
    Run([](D& d) {
        d.EvCommand(D::kTenths);
        for (int i = 0; i < 9; ++i) d.EvScroll(D::kSpin, platform::ScrollCode::LineDown, 0);
    });
    EXPECT_EQ(exp_guider_value, 1);
}

// Until a dark frame exists, the apply box refuses to stay checked. After TakeDarkframe it checks,
// and the status names the 1-second exposure SetUp chose.
TEST_F(GuiderDialog, ApplyDarkframeBeforeAnyDarkStaysUnchecked) {
    Run([](D& d) {
        d.EvCommand(D::kApplyDark);
        EXPECT_FALSE(d.IsDlgButtonChecked(D::kApplyDark));
        EXPECT_EQ(d.GetDlgItemText(D::kDarkStatus), "No darkframe has been taken");
        d.TakeDarkframe();
        d.EvCommand(D::kApplyDark);
        EXPECT_TRUE(d.IsDlgButtonChecked(D::kApplyDark));
        EXPECT_EQ(d.GetDlgItemText(D::kDarkStatus), " 1 second darkframe being used");
    });
    EXPECT_EQ(guider_use_darkframe, 1);
    EXPECT_EQ(guider_darkframe_loaded, 1);
}

struct UseCase {
    int trained, use;
    int want_use;
    const char* want_text;
};
class GuiderUseDefault : public GuiderDialog, public ::testing::WithParamInterface<UseCase> {};
TEST_P(GuiderUseDefault, SwitchesBetweenTrainedAndDefaultValues) {
    const UseCase c = GetParam();
    guider_trained = c.trained;
    guider_use_trained = c.use;
    // Restored to 1 at the end because the flag is global and other tests expect it set.
    ignore_RA_angle = 0;   // the trained mode needs the angle
    Run([c](D& d) {
        d.EvCommand(D::kUseDefault);
        EXPECT_EQ(d.GetDlgItemText(D::kUseDefault), c.want_text);
        EXPECT_EQ(d.Caption(), "Auto Guider Camera Control");
        EXPECT_EQ(d.GetDlgItemText(D::kStatus),
                  c.trained && c.want_use ? "Using Trained Vals" : "Using Default Vals");
    });
    EXPECT_EQ(guider_use_trained, c.want_use);
    ignore_RA_angle = 1;
}
// Without training, the switch always ends on default values whatever was set. With training, each
// click flips guider_use_trained and the button text changes with it.
INSTANTIATE_TEST_SUITE_P(Table, GuiderUseDefault,
                         ::testing::Values(UseCase{0, 0, 0, "Use Defaults"}, UseCase{0, 1, 0, "Use Defaults"},
                                           UseCase{1, 1, 0, "Use Trained"}, UseCase{1, 0, 1, "Use Defaults"}),
                         [](const auto& tpi) {
                             return "Trained" + std::to_string(tpi.param.trained) + "Used" + std::to_string(tpi.param.use);
                         });

struct ClickCase {
    int x, y;
    bool ok;
};
class GuiderPickArea : public ::testing::TestWithParam<ClickCase> {};
// The accepted area at cur_rad 8 runs from x 18 to 502 and y 53 to 327 inclusive; 502 − 18 = 484 =
// 500 − 2 × 8 and 327 − 53 = 274 = 290 − 2 × 8. Each case sits one pixel either side of an edge.
TEST_P(GuiderPickArea, CurRadFromTheImagesEdges) {
    cur_rad = 8;
    EXPECT_EQ(guider_pick_point_ok(GetParam().x, GetParam().y), GetParam().ok);
}
INSTANTIATE_TEST_SUITE_P(Table, GuiderPickArea,
                         ::testing::Values(ClickCase{18, 53, true}, ClickCase{17, 53, false}, ClickCase{18, 52, false},
                                           ClickCase{502, 327, true}, ClickCase{503, 327, false},
                                           ClickCase{502, 328, false}),
                         [](const auto& tpi) {
                             return "At" + std::to_string(tpi.param.x) + "_" + std::to_string(tpi.param.y);
                         });

TEST_F(GuiderDialog, AClickOutsideThePickableAreaGivesMessage40) {
    cur_rad = 8;
    Run([](D& d) {
        d.EvCommand(D::kSelect);
        // (17, 53) lies one pixel left of the accepted area, so the pick is refused and no star is
        // marked picked.
        d.EvLButtonUp(17, 53);
    });
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().find("Sorry, outside Image area - try again"), std::string::npos);
    EXPECT_EQ(guider_picked_star, 0);
}

// A Gaussian star peaking at 53000 over a 3000 background gives the centroid search one clear
// maximum.
TEST_F(GuiderDialog, PickingAStarCentroidsItOntoTheStar) {
    // A star at guider pixel (200, 100) on a flat background.
    for (int y = 0; y < kGuiderHeight; ++y) {
        for (int x = 0; x < kGuiderWidth; ++x) {
            const double r2 = (x - 200.0) * (x - 200.0) + (y - 100.0) * (y - 100.0);
            image_guider_int[y * kGuiderWidth + x] =
                static_cast<unsigned short>(3000 + 50000 * std::exp(-r2 / 4.0));
        }
    }
    cur_rad = 8;
    Run([](D& d) {
        d.EvCommand(D::kSelect);
        EXPECT_EQ(guider_pick_star, 1);
        // The click is in dialog coordinates, so the image origin is added; it lands 4 right and 3
        // above the star so the search must move it.
        d.EvLButtonUp(200 + D::kImageX + 4, 100 + D::kImageY - 3);
        EXPECT_EQ(d.GetDlgItemText(D::kPickX), std::to_string(guider_pick_xcent));
    });
    EXPECT_EQ(guider_picked_star, 1);
    EXPECT_EQ(guider_pick_star, 0);
    // The picked position is whole pixels plus tenths from the shown centre; together they must
    // land within a pixel of the true star.
    EXPECT_NEAR(guider_pick_xcent + shown_guider_centre().xdec / 10.0, 200.0, 1.0);
    EXPECT_NEAR(guider_pick_ycent + shown_guider_centre().ydec / 10.0, 100.0, 1.0);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().find("x position =  "), std::string::npos) << Boxes().back();
}

// After the dialog closes, start_maincam_request and start_guider read 0 again, so each button's
// request is consumed during HV_Guider_Control. The start-guiding button also closes the dialog
// itself.
TEST_F(GuiderDialog, ExitButtonsAreOneShotRequests) {
    Run([](D& d) { d.EvCommand(D::kGoMain); });
    EXPECT_EQ(start_maincam_request, 0);
    EXPECT_EQ(got_guidercam, 1);
    bool closed_by_button = false;
    Run([&closed_by_button](D& d) {
        d.EvCommand(D::kStartGuiding);
        closed_by_button = !d.IsOpen();
    });
    EXPECT_TRUE(closed_by_button);
    EXPECT_EQ(start_guider, 0);
}

}  // namespace
