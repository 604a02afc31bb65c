// Quitting while an exposure runs: Exit by its accelerator asks first, as the
// menu item and the close box do, and a declined Exit leaves the exposure to
// finish; on the headless platform with the simulated camera.
#include <gtest/gtest.h>

#include <string>

#include "camera/transport.h"
#include "capture/camera_dialog.h"
#include "core/command_ids.h"
#include "core/state.h"
#include "platform/usb/sim_bus.h"
#include "support/headless_fixture.h"

namespace {

class QuitDuringRun : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        platform::install_camera_bus(&bus);
    }
    void TearDown() override {
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        HeadlessApp::TearDown();
    }
    // A single exposure of `seconds`, from the camera dialog's Take Photo.
    void TakePhoto(int seconds) {
        backend.OnDialog(THVDialog::kResource, [seconds](platform::TDialog& d) {
            d.CheckDlgButton(THVDialog::kRangeSeconds, true);
            d.EvCommand(THVDialog::kRangeSeconds);
            d.SetDlgItemInt(THVDialog::kExposureValue, seconds);
            d.EvCommand(THVDialog::kTakePhoto);
        });
        window().SendCommand(CM_CAMERA);
    }
    int Boxes() const { return static_cast<int>(backend.Events("box").size()); }
    platform::usb::SimBus bus;
};

TEST_F(QuitDuringRun, AltXAsksAndADeclinedExitLetsTheExposureFinish) {
    Start();
    Script("box NO\n");
    backend.ScheduleLine(5000, "key alt+x");
    TakePhoto(30);
    ASSERT_EQ(Boxes(), 1);
    EXPECT_NE(LastEvent("box").find("A run is in progress. Stop it and quit?"), std::string::npos);
    EXPECT_EQ(end_loop, 0) << "Alt+X is not a stop request of its own";
    EXPECT_GE(platform::now_ms(), 30000u) << "the exposure ran its full length";
    EXPECT_FALSE(backend.ViewWasClosed());
}

TEST_F(QuitDuringRun, AltXAnsweredYesStopsTheRunAndQuits) {
    Start();
    Script("box YES\n");
    backend.ScheduleLine(5000, "key alt+x");
    TakePhoto(30);
    ASSERT_EQ(Boxes(), 1);
    EXPECT_NE(LastEvent("box").find("A run is in progress. Stop it and quit?"), std::string::npos);
    EXPECT_LT(platform::now_ms(), 30000u);
    EXPECT_EQ(run_in_progress, 0);
    EXPECT_TRUE(backend.ViewWasClosed());
}

// Keys without Alt still stop the run at once, an accelerator among them,
// which then runs its command.
TEST_F(QuitDuringRun, EscapeStopsTheRunWithoutAsking) {
    Start();
    backend.ScheduleLine(5000, "key esc");
    TakePhoto(30);
    EXPECT_EQ(end_loop, 1);
    EXPECT_LT(platform::now_ms(), 30000u);
    EXPECT_EQ(Boxes(), 0);
    EXPECT_FALSE(backend.ViewWasClosed());
}

TEST_F(QuitDuringRun, AnAcceleratorDuringARunStopsItAndRunsItsCommand) {
    Start();
    backend.ScheduleLine(5000, "key ctrl+h");
    TakePhoto(30);
    EXPECT_EQ(end_loop, 1);
    EXPECT_LT(platform::now_ms(), 30000u);
    EXPECT_EQ(Boxes(), 0);
    bool histogram = false;
    for (const auto& l : backend.Events("dialog-open")) {
        if (l.find("Histogram") != std::string::npos) histogram = true;
    }
    EXPECT_TRUE(histogram);
}

}  // namespace
