// The program's camera code talking to the simulated camera interface.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camera/commands.h"
#include "camera/exposure_call.h"
#include "camera/transport.h"
#include "core/state.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "platform/usb/sim_bus.h"

namespace {

// One read of the exposure call for `exposure` ms into the plane at charimageptr.
template <ReadoutMode mode>
void read() {
    ExposureRequest r;
    r.mode = mode;
    r.ms = exposure;
    r.plane = reinterpret_cast<unsigned short*>(charimageptr);
    read_frame(r);
}

class SimCamera : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(&backend);
        platform::install_camera_bus(&bus);
        // The program's camera as at start: the link not measured, no diagnostics.
        camera().set_link_ms(Camera::kLinkNotMeasured);
        Debug_Mode = 0;
        Show_Interface_Details = 0;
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
    std::vector<CameraNote> notes;
    camera().set_notes([&notes](const CameraNote& n) { notes.push_back(n); });
    CollectingUSBHidInfo();
    EXPECT_TRUE(camera().found());
    EXPECT_EQ(camera().device(0).PID, platform::usb::SimBus::kPid);
    EXPECT_STREQ(camera().device(0).VendorName, "HVK simulator");
    GetCCDType();
    EXPECT_EQ(camera().type_word(), static_cast<short>(bus.device().ccd_type()));
    EXPECT_TRUE(notes.empty());
    camera().set_notes(nullptr);
}

TEST_F(SimCamera, DelayedBinnedReadTakesItsExposureOnTheVirtualClock) {
    CollectingUSBHidInfo();
    HV_clearvert();
    HV_wiper();
    exposure = 500;
    const auto start = platform::now_ms();
    Camera& cam = camera();
    cam.send(cam.build_read(2, 3, kMainCamera, 0, 0, 752, 290, 2, 1, exposure));
    // The block reaches the device after the 1 ms latency; the device then
    // waits the 500 ms delay before it reads.
    EXPECT_EQ(platform::now_ms() - start, 1u + 500u);
    const auto sent = platform::now_ms();
    cam.receive(218080);
    EXPECT_EQ(cam.bytes_returned(), 218080u);
    // 218080 bytes at 1,000,000 bytes/s: 218.08 ms, ending in the 219th frame.
    EXPECT_EQ(platform::now_ms() - sent, 219u);
    // Bias and sky: every sample is above zero and below saturation somewhere.
    const auto* s = reinterpret_cast<const unsigned short*>(cam.reply());
    unsigned long sum = 0;
    for (int i = 0; i < 376 * 290; ++i) sum += s[i];
    EXPECT_GT(sum / (376 * 290), 0u);
}

TEST_F(SimCamera, ReadsTakeTheLinksTransferTimeAndTheFirstFullReadMeasuresIt) {
    CollectingUSBHidInfo();
    static unsigned short plane[752 * 580];
    charimageptr = reinterpret_cast<char*>(plane);
    exposure = 2000;   // read at once, long enough to measure
    ASSERT_EQ(camera().link_ms(), Camera::kLinkNotMeasured) << "not measured yet";
    struct Case {
        const char* name;
        void (*read)();
        std::uint32_t took;   // latency + transfer time of the reply
    };
    const Case cases[] = {
        {"full field", read<ReadoutMode::Field>, 1 + 437},    // 436160 bytes
        {"binned frame", read<ReadoutMode::Binned>, 1 + 219},  // 218080 bytes
        {"focus frame", read<ReadoutMode::Focus>, 1 + 33},     // 32768 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HV_wiper();
        const auto start = platform::now_ms();
        c.read();
        EXPECT_EQ(platform::now_ms() - start, c.took);
    }
    // The first full read timed its transfer alone, without the command's latency.
    EXPECT_EQ(camera().link_ms(), 437);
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
    read<ReadoutMode::Field>();
    // 436160 bytes at 250,000 bytes/s: 1744.64 ms.
    EXPECT_EQ(camera().link_ms(), 1745);
}

}  // namespace
