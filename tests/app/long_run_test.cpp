// A long run holds no more than a short one: continuous exposures on the
// simulated camera leave every store of the headless platform and of the
// simulated device at the size it had after the first few.
#include <gtest/gtest.h>

#include <cstdint>

#include "capture/camera_dialog.h"
#include "camera/transport.h"
#include "core/command_ids.h"
#include "platform/host.h"
#include "platform/usb/sim_bus.h"
#include "support/headless_fixture.h"

namespace {

using platform::headless::HeadlessBackend;

constexpr std::size_t kWindow = 64;

HeadlessBackend::Options small_window() {
    HeadlessBackend::Options o;
    o.recent_lines = kWindow;
    return o;
}

class LongRun : public HeadlessApp {
protected:
    LongRun() : HeadlessApp(small_window()) {}
    void SetUp() override {
        HeadlessApp::SetUp();
        platform::install_camera_bus(&bus);
    }
    void TearDown() override {
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        HeadlessApp::TearDown();
    }
    // Continuous binned exposures of 1 ms, each followed by the one-second
    // pause, until a key press `ms` milliseconds from now ends the run.
    void ContinuousFor(std::uint32_t ms) {
        backend.ScheduleLine(platform::now_ms() + ms, "key esc");
        backend.OnDialog(THVDialog::kResource, [](platform::TDialog& d) {
            d.CheckDlgButton(THVDialog::kRangeThousandths, true);   // thousandths of a second
            d.EvCommand(THVDialog::kRangeThousandths);
            d.SetDlgItemInt(THVDialog::kExposureValue, 1);
            if (!d.IsDlgButtonChecked(THVDialog::kContinuous)) {   // continuous stays chosen once chosen
                d.CheckDlgButton(THVDialog::kContinuous, true);
                d.EvCommand(THVDialog::kContinuous);
            }
            d.EvCommand(THVDialog::kTakePhoto);
        });
        window().SendCommand(CM_CAMERA);
    }
    sim::CameraModel& device() { return bus.device(); }
    platform::usb::SimBus bus;
};

TEST_F(LongRun, ContinuousExposuresLeaveEveryStoreAtItsSize) {
    Start();
    ContinuousFor(30000);   // the stores fill to their working size
    const std::uint64_t reads = device().read_count();
    const std::uint64_t lines = backend.LinesWritten();
    const HeadlessBackend::Held first = backend.Holding();
    const std::size_t knots = device().mount().knot_count();
    ASSERT_GE(reads, 10u);
    EXPECT_EQ(first.lines, kWindow);

    ContinuousFor(360000);
    const HeadlessBackend::Held last = backend.Holding();
    EXPECT_GE(device().read_count() - reads, 200u) << "a few hundred exposures";
    EXPECT_GE(backend.LinesWritten() - lines, 1000u) << "the transcript went on";
    EXPECT_EQ(last.lines, kWindow) << "only the recent lines are kept";
    EXPECT_LE(last.clipboard, first.clipboard);
    EXPECT_LE(last.launched, first.launched);
    EXPECT_LE(last.queued_events, first.queued_events);
    EXPECT_LE(last.scheduled_lines, first.scheduled_lines);
    EXPECT_LE(last.open_dialogs, first.open_dialogs);
    EXPECT_LE(last.paint_ops, first.paint_ops);
    EXPECT_LE(device().mount().knot_count(), knots + 2);
    EXPECT_EQ(backend.Events("box").size(), 0u) << "no exposure failed";
}

}  // namespace
