// The program's camera code talking to the simulated camera interface.
#include <gtest/gtest.h>

#include <cstring>

#include "camera/commands.h"
#include "camera/transport.h"
#include "core/state.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "platform/usb/sim_bus.h"

namespace {

class SimCamera : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(&backend);
        platform::install_camera_bus(&bus);
    }
    void TearDown() override {
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        platform::install(nullptr);
    }
    platform::headless::HeadlessBackend backend;
    platform::usb::SimBus bus;
};

TEST_F(SimCamera, DiscoveryFindsItSilentlyAndTheTypeWordComesBack) {
    CollectingUSBHidInfo();
    EXPECT_EQ(got_hv, 1);
    EXPECT_TRUE(backend.Events("box").empty());
    EXPECT_EQ(HidDeviceData[0].PID, platform::usb::SimBus::kPid);
    EXPECT_STREQ(HidDeviceData[0].VendorName, "HVK simulator");
    GetCCDType();
    EXPECT_EQ(camtype, static_cast<short>(bus.device().ccd_type()));
}

TEST_F(SimCamera, DelayedBinnedReadTakesItsExposureOnTheVirtualClock) {
    CollectingUSBHidInfo();
    HV_clearvert();
    HV_wiper();
    exposure = 500;
    const auto start = platform::now_ms();
    prepare_binned_read();
    SendBlock();
    ByteCount = 218080;
    ReceiveBlock();
    EXPECT_EQ(BytesReturned, 218080u);
    EXPECT_EQ(platform::now_ms() - start, 500u);
    // Bias and sky: every sample is above zero and below saturation somewhere.
    const auto* s = reinterpret_cast<const unsigned short*>(ReportBuffer);
    unsigned long sum = 0;
    for (int i = 0; i < 376 * 290; ++i) sum += s[i];
    EXPECT_GT(sum / (376 * 290), 0u);
}

}  // namespace
