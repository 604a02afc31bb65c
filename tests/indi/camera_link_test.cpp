// The INDI driver's camera adapter on the simulated camera interface, and on
// one that stops answering: every failure comes back as a reason, never as a
// frame made of stale bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <thread>
#include <memory>
#include <string>

#include "indi/camera_link.h"
#include "indi/driver_platform.h"
#include "platform/camera_channel.h"
#include "platform/host.h"
#include "platform/usb/sim_bus.h"

namespace {

using hvk_indi::CameraLink;
using hvk_indi::ExposeResult;
using hvk_indi::Frame;
using hvk_indi::ReadoutMode;
using hvk_indi::StopFlag;

// The simulator behind a link that breaks after a number of reads: the device
// is unplugged (reads fail with libusb's "no device", -4) or hangs (reads time
// out, -7, with nothing received).
struct Breakdown {
    int reads_left = 1 << 30;
    int error = -4;
};

class BreakingChannel : public platform::CameraChannel {
public:
    BreakingChannel(std::unique_ptr<platform::CameraChannel> inner, std::shared_ptr<Breakdown> b)
        : inner_(std::move(inner)), b_(std::move(b)) {}
    bool Write(const unsigned char* data, std::size_t n, std::size_t& written) override {
        if (b_->reads_left <= 0 && b_->error == -4) {
            written = 0;
            return false;
        }
        return inner_->Write(data, n, written);
    }
    bool Read(unsigned char* data, std::size_t n, std::size_t& got) override {
        if (b_->reads_left-- <= 0) {
            got = 0;
            return false;
        }
        return inner_->Read(data, n, got);
    }
    int LastError() const override { return b_->error; }
    const platform::UsbInterfaceInfo& Info() const override { return inner_->Info(); }

private:
    std::unique_ptr<platform::CameraChannel> inner_;
    std::shared_ptr<Breakdown> b_;
};

class BreakingBus : public platform::CameraBus {
public:
    explicit BreakingBus(std::shared_ptr<Breakdown> b) : b_(std::move(b)) {}
    bool Enumerate(std::vector<platform::UsbInterfaceInfo>& found) override { return sim_.Enumerate(found); }
    std::unique_ptr<platform::CameraChannel> Open(const platform::UsbInterfaceInfo& which,
                                                  platform::OpenFailure& why) override {
        return std::make_unique<BreakingChannel>(sim_.Open(which, why), b_);
    }

private:
    platform::usb::SimBus sim_;
    std::shared_ptr<Breakdown> b_;
};

class CameraLinkTest : public ::testing::Test {
protected:
    void SetUp() override { platform::install(&platform_); }
    void TearDown() override {
        link_.Close();
        platform::install(nullptr);
    }
    hvk_indi::DriverPlatform platform_;
    CameraLink link_;
};

TEST_F(CameraLinkTest, EveryModeGivesItsFrameOnTheSimulator) {
    std::string why;
    ASSERT_TRUE(link_.Open("sim", why)) << why;
    EXPECT_GT(link_.FieldTransferMs(), 100);   // the simulated link moves a field in about 0.44 s
    struct Case {
        ReadoutMode mode;
        int ms, width, height;
        ReadoutMode used;
    } cases[] = {
        {ReadoutMode::Binned, 50, 376, 290, ReadoutMode::Binned},
        {ReadoutMode::FastHighRes, 50, 752, 580, ReadoutMode::FastHighRes},
        {ReadoutMode::Progressive, 1000, 752, 580, ReadoutMode::Progressive},
        // Shorter than a field's transfer: read as two exposures instead.
        {ReadoutMode::Progressive, 50, 752, 580, ReadoutMode::Interlaced},
        {ReadoutMode::Interlaced, 50, 752, 580, ReadoutMode::Interlaced},
    };
    for (const Case& c : cases) {
        StopFlag stop;
        Frame frame;
        ASSERT_EQ(link_.Expose(hvk_indi::main_exposure(c.mode, c.ms), stop, frame, why), ExposeResult::Done) << why;
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_EQ(frame.mode_used, c.used);
        ASSERT_EQ(frame.pixels.size(), static_cast<std::size_t>(c.width * c.height));
        // Light arrived: the brightest sample stands well above the sky.
        const auto peak = *std::max_element(frame.pixels.begin(), frame.pixels.end());
        EXPECT_GT(peak, 2000) << hvk_indi::mode_label(c.mode);
        EXPECT_GE(static_cast<std::int32_t>(frame.end_ms - frame.start_ms), c.ms);
    }
    Frame guider;
    StopFlag stop;
    ASSERT_EQ(link_.ExposeGuider(100, stop, guider, why), ExposeResult::Done) << why;
    EXPECT_EQ(guider.width, 500);
    EXPECT_EQ(guider.height, 290);
}

TEST_F(CameraLinkTest, AStopEndsTheWaitAtOnce) {
    std::string why;
    ASSERT_TRUE(link_.Open("sim", why)) << why;
    StopFlag stop;
    Frame frame;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.Set();
    });
    const std::uint32_t t0 = hvk_indi::monotonic_ms();
    const ExposeResult r = link_.Expose(hvk_indi::main_exposure(ReadoutMode::Binned, 60000), stop, frame, why);
    const std::uint32_t took = hvk_indi::monotonic_ms() - t0;
    stopper.join();
    EXPECT_EQ(r, ExposeResult::Stopped);
    EXPECT_LT(took, 2000u);
    EXPECT_TRUE(frame.pixels.empty());
}

TEST_F(CameraLinkTest, AnUnknownChoiceIsRefusedWithTheAccepted) {
    std::string why;
    EXPECT_FALSE(link_.Open("firewire", why));
    EXPECT_NE(why.find("use sim or usb:VID:PID"), std::string::npos) << why;
    EXPECT_FALSE(link_.IsOpen());
}

// A camera that stops answering, during the connection or in a frame's
// readout: the failure names what happened and the transport's own message
// is kept for the driver to pass on.
TEST_F(CameraLinkTest, ACameraThatStopsAnsweringFailsWithAReason) {
    struct Case {
        const char* what;
        int error;
        bool opens;
        const char* message;
    } cases[] = {
        {"hangs at once", -7, false, "Error -7 trying to read HVKIO data from USB"},
        {"unplugged at once", -4, false, "Could not write HVKIO Output"},
        {"hangs in the readout", -7, true, "Error -7 trying to read HVKIO data from USB"},
        {"unplugged in the readout", -4, true, "Could not write HVKIO Output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto breakdown = std::make_shared<Breakdown>();
        breakdown->error = c.error;
        CameraLink link;
        std::string why;
        // Discovery and the type word take two reads, the link measurement a third.
        breakdown->reads_left = c.opens ? 3 : 1;
        platform_.TakeMessages();
        const bool opened = link.Open(std::make_unique<BreakingBus>(breakdown), "test", why);
        ASSERT_EQ(opened, c.opens) << why;
        if (!opened) {
            EXPECT_NE(why.find("does not answer"), std::string::npos) << why;
        } else {
            breakdown->reads_left = 0;   // the readout's own reads fail
            StopFlag stop;
            Frame frame;
            EXPECT_EQ(link.Expose(hvk_indi::main_exposure(ReadoutMode::Binned, 10), stop, frame, why), ExposeResult::Failed);
            EXPECT_NE(why.find("sent 0 of 218080 bytes"), std::string::npos) << why;
            EXPECT_TRUE(frame.pixels.empty());
        }
        bool seen = false;
        for (const std::string& m : platform_.TakeMessages()) seen = seen || m.find(c.message) != std::string::npos;
        EXPECT_TRUE(seen) << "no message '" << c.message << "'";
        link.Close();
    }
}

// Binning averages each whole block (rounding half up); the columns and rows
// left over at the right and bottom are dropped.
TEST(IndiBinFrame, EachBlockBecomesItsMean) {
    Frame in;
    in.width = 7;
    in.height = 5;
    for (int i = 0; i < in.width * in.height; ++i) in.pixels.push_back(static_cast<std::uint16_t>(1000 + 37 * i + (i % 3)));
    in.pixels[0] = 65535;   // a saturated sample does not wrap
    for (int bin : {1, 2, 3}) {
        SCOPED_TRACE(bin);
        const Frame out = hvk_indi::bin_frame(in, bin);
        ASSERT_EQ(out.width, in.width / bin);
        ASSERT_EQ(out.height, in.height / bin);
        ASSERT_EQ(out.pixels.size(), static_cast<std::size_t>(out.width * out.height));
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                double sum = 0;
                for (int dy = 0; dy < bin; ++dy)
                    for (int dx = 0; dx < bin; ++dx) sum += in.pixels[(y * bin + dy) * in.width + x * bin + dx];
                EXPECT_EQ(out.pixels[y * out.width + x], std::floor(sum / (bin * bin) + 0.5)) << x << "," << y;
            }
        }
    }
}

}  // namespace
