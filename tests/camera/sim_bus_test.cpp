// The program's camera code talking to the simulated camera interface.
#include <gtest/gtest.h>

#include <cstring>

#include "camera/commands.h"
#include "camera/readout.h"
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
    // The block reaches the device after the 1 ms latency; the device then
    // waits the 500 ms delay before it reads.
    EXPECT_EQ(platform::now_ms() - start, 1u + 500u);
    const auto sent = platform::now_ms();
    ByteCount = 218080;
    ReceiveBlock();
    EXPECT_EQ(BytesReturned, 218080u);
    // 218080 bytes at 1,000,000 bytes/s: 218.08 ms, ending in the 219th frame.
    EXPECT_EQ(platform::now_ms() - sent, 219u);
    // Bias and sky: every sample is above zero and below saturation somewhere.
    const auto* s = reinterpret_cast<const unsigned short*>(ReportBuffer);
    unsigned long sum = 0;
    for (int i = 0; i < 376 * 290; ++i) sum += s[i];
    EXPECT_GT(sum / (376 * 290), 0u);
}

TEST_F(SimCamera, ReadsTakeTheLinksTransferTimeAndTheFirstFullReadMeasuresIt) {
    CollectingUSBHidInfo();
    static unsigned short plane[752 * 580];
    charimageptr = reinterpret_cast<char*>(plane);
    exposure = 2000;   // read at once, long enough to measure
    ASSERT_EQ(download_time, 3000) << "not measured yet";
    struct Case {
        const char* name;
        void (*read)();
        std::uint32_t took;   // latency + transfer time of the reply
    };
    const Case cases[] = {
        {"full field", HV_first_read, 1 + 437},   // 436160 bytes
        {"binned frame", HV_binned_read, 1 + 219},   // 218080 bytes
        {"focus frame", HV_focus_read, 1 + 33},   // 32768 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HV_wiper();
        const auto start = platform::now_ms();
        c.read();
        EXPECT_EQ(platform::now_ms() - start, c.took);
    }
    // The first full read timed its transfer alone, without the command's latency.
    EXPECT_EQ(download_time, 437);
}

TEST_F(SimCamera, MeasuredTransferTimeFollowsTheLinkRate) {
    sim::CameraModel::Params slow;
    slow.link_bytes_per_s = 250000;
    bus.device().SetParams(slow);
    CollectingUSBHidInfo();
    static unsigned short plane[752 * 580];
    charimageptr = reinterpret_cast<char*>(plane);
    exposure = 800;   // a delayed read: the delay passes before the transfer is timed
    HV_wiper();
    HV_first_read();
    // 436160 bytes at 250,000 bytes/s: 1744.64 ms.
    EXPECT_EQ(download_time, 1745);
}

}  // namespace
