// The libusb back end against an emulated USB device. umockdev builds a sysfs
// and /dev/bus/usb in a test bed and answers the usbdevfs ioctls from a tree of
// recorded URBs, so libusb runs unchanged without hardware or root. The test
// process must run under umockdev-wrapper (ctest starts it that way).
//
// A recorded OUT URB matches only a write of exactly its bytes; the IN URB
// below it is the device's answer. A write the tree does not know fails, as a
// device that refuses the block would.
//
// Replies here stay within one URB (16 KB). libusb submits every URB of a
// longer read at once, and the ioctl tree of umockdev 0.17 replays only one
// outstanding URB at a time (nor does it answer the capability request that
// would let libusb use a single URB), so a whole-field read of 436160 bytes
// cannot be replayed this way; the transport tests cover its length with a
// fake channel.
#include <gtest/gtest.h>
#include <umockdev.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "camera/commands.h"
#include "camera/fake_camera_bus.h"
#include "camera/transport.h"
#include "core/state.h"
#include "platform/usb/libusb_bus.h"
#include "support/scratch_dir.h"

namespace {

using camera_test::Bytes;

constexpr unsigned short kVid = 0x1234;  // ids of the emulated interface, for these tests only
constexpr unsigned short kPid = 0x5678;
constexpr int kEpOut = 0x02;
constexpr int kEpIn = 0x86;
constexpr const char* kNode = "/dev/bus/usb/001/005";

// Device descriptor (class 0xFF, ids above, strings 1 and 2), then one
// configuration with interface 0 holding bulk OUT 0x02 and bulk IN 0x86.
constexpr const char* kDescriptors =
    "12010002FF00004034127856000101020001"
    "090220000101008032"
    "0904000002FF000000"
    "07050202000200"
    "07058602000200";

std::string hex(const Bytes& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    s.reserve(b.size() * 2);
    for (unsigned char c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// One recorded bulk URB, reaped the way libusb reaps (without waiting).
std::string urb(int depth, int ep, int status, int flags, std::size_t length, const Bytes& data) {
    return std::string(depth, ' ') + "USBDEVFS_REAPURBNDELAY 0 3 " + std::to_string(ep) + " " +
           std::to_string(status) + " " + std::to_string(flags) + " " + std::to_string(length) + " " +
           std::to_string(data.size()) + " 0 " + hex(data) + "\n";
}

// The device accepts `command`, and a read of `asked` bytes then gets `reply`;
// with a non-zero `status` (a negative errno) that read fails instead.
std::string exchange(const Bytes& command, const Bytes& reply = {}, std::size_t asked = 0, int status = 0) {
    std::string text = urb(0, kEpOut, 0, 0, command.size(), command);
    if (asked == 0) asked = reply.size();
    if (asked > 0) text += urb(1, kEpIn, status, 0, asked, status ? Bytes{} : reply);
    return text;
}

// A device needs at least one recorded exchange; this one stands for "any".
const std::string kSomeExchange = exchange({0x40, 0x01, 0, 0, 0, 0, 0, 0});

bool under_umockdev() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "umockdev");
}

class LibusbCamera : public camera_test::CameraFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(under_umockdev()) << "run this test under umockdev-wrapper";
        CameraFixture::SetUp();
        testbed = umockdev_testbed_new();
        const std::string device = std::string(
                                       "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
                                       "N: bus/usb/001/005\n"
                                       "E: SUBSYSTEM=usb\n"
                                       "E: DEVTYPE=usb_device\n"
                                       "E: DEVNAME=/dev/bus/usb/001/005\n"
                                       "E: BUSNUM=001\n"
                                       "E: DEVNUM=005\n"
                                       "A: busnum=1\n"
                                       "A: devnum=5\n"
                                       "A: speed=480\n"
                                       "A: bConfigurationValue=1\n"
                                       "A: bNumConfigurations=1\n"
                                       "A: idVendor=1234\n"
                                       "A: idProduct=5678\n"
                                       "H: descriptors=") +
                                   kDescriptors + "\n";
        GError* error = nullptr;
        ASSERT_TRUE(umockdev_testbed_add_from_string(testbed, device.c_str(), &error))
            << (error ? error->message : "");
    }
    void TearDown() override {
        // The channel talks to the test bed; it has to go first.
        release_camera_channel();
        if (testbed) g_object_unref(testbed);
        CameraFixture::TearDown();
    }
    // What the device answers, as a tree of recorded URBs.
    void Device(const std::string& tree) {
        const std::string tree_path = (scratch / "device.tree").string();
        std::ofstream(tree_path) << "@DEV " << kNode << "\n" << tree;
        GError* error = nullptr;
        const bool loaded = umockdev_testbed_load_ioctl(testbed, kNode, tree_path.c_str(), &error);
        ASSERT_TRUE(loaded) << (error ? error->message : "");
    }
    // Discovery through libusb with the given ids.
    int Discover(unsigned short vid = kVid, unsigned short pid = kPid) {
        usb = std::make_unique<platform::usb::LibusbBus>(vid, pid);
        platform::install_camera_bus(usb.get());
        return CollectingUSBHidInfo();
    }

    UMockdevTestbed* testbed = nullptr;
    ScratchDir scratch{"hvk_usb_tree"};
    std::unique_ptr<platform::usb::LibusbBus> usb;
};

TEST_F(LibusbCamera, FindsTheDeviceByItsIds) {
    Device(kSomeExchange);
    platform::usb::LibusbBus bus_ids(kVid, kPid);
    std::vector<platform::UsbInterfaceInfo> found;
    ASSERT_TRUE(bus_ids.Enumerate(found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].index, 0);
    EXPECT_EQ(found[0].vid, kVid);
    EXPECT_EQ(found[0].pid, kPid);
    EXPECT_EQ(found[0].path, "usb:001:005");
    // The emulation records no string requests: the strings cannot be read.
    EXPECT_EQ(found[0].vendor, "");

    platform::usb::LibusbBus other_product(kVid, kPid + 1);
    ASSERT_TRUE(other_product.Enumerate(found));
    EXPECT_TRUE(found.empty());
}

TEST_F(LibusbCamera, DiscoveryOpensTheDevice) {
    Device(kSomeExchange);
    Show_Interface_Details = 1;
    EXPECT_EQ(Discover(), 1);
    EXPECT_TRUE(camera().found());
    EXPECT_EQ(camera().device(0).VID, kVid);
    EXPECT_EQ(camera().device(0).PID, kPid);
    EXPECT_STREQ(camera().device(0).VendorName, "- not present -");
    ASSERT_EQ(NoteTexts().size(), 1u);
    EXPECT_EQ(NoteTexts()[0].rfind("Camera Found, \nHVKIO = ", 0), 0u);
}

TEST_F(LibusbCamera, DiscoveryWithOtherIdsFindsNothing) {
    Device(kSomeExchange);
    EXPECT_EQ(Discover(0x0BAD, 0x0001), 0);
    EXPECT_EQ(NoteTexts(), std::vector<std::string>{"USB HVKIO device not found"});
    EXPECT_FALSE(camera().found());
}

TEST_F(LibusbCamera, TypeWordRequestWrittenAndItsReplyRead) {
    Device(exchange({0xC0, 0x0E, 0, 0, 0, 0, 0x02, 0}, {0x34, 0x12}));
    ASSERT_EQ(Discover(), 1);
    GetCCDType();
    EXPECT_EQ(camera().bytes_written(), 8u);
    EXPECT_EQ(camera().bytes_returned(), 2u);
    EXPECT_EQ(camera().type_word(), 0x1234);
    EXPECT_TRUE(NoteTexts().empty());
}

TEST_F(LibusbCamera, SerialReplyShorterThanAskedIsNotAnError) {
    const std::string answer = "+12*34'56#";
    Device(exchange({0x40, 0x0B, 0, 0, 0x02, 0, 0x21, 0}, Bytes(answer.begin(), answer.end()), 33));
    ASSERT_EQ(Discover(), 1);
    std::memset(camera().reply(), 0, 64);
    ReadSerial(2);
    EXPECT_EQ(camera().bytes_returned(), answer.size());
    EXPECT_STREQ(move_error, "+12*34'56");
    EXPECT_TRUE(NoteTexts().empty());
}

TEST_F(LibusbCamera, StalledReadGivesTheTransportMessageAndKeepsTheBuffer) {
    // The serial read is accepted, but the IN endpoint stalls (-EPIPE).
    Device(exchange({0x40, 0x0B, 0, 0, 0x01, 0, 0x21, 0}, {}, 33, -32));
    ASSERT_EQ(Discover(), 1);
    std::memcpy(camera().reply(), "earlier#", 8);
    ReadSerial(1);
    EXPECT_EQ(NoteTexts(), std::vector<std::string>{"Error -9 trying to read HVKIO data from USB\n"});
    EXPECT_STREQ(move_error, "earlier");
}

TEST_F(LibusbCamera, RefusedWriteGivesTheTransportMessage) {
    Device(exchange({0x40, 0x01, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(Discover(), 1);
    HV_wiper();  // known to the device
    EXPECT_TRUE(NoteTexts().empty());
    HV_clearvert();  // not
    EXPECT_EQ(NoteTexts(), std::vector<std::string>{"Could not write HVKIO Output - try rebooting USB device"});
    EXPECT_EQ(camera().bytes_written(), 0u);
}

TEST_F(LibusbCamera, OpeningADeviceThatIsGone) {
    Device(kSomeExchange);
    platform::usb::LibusbBus bus_ids(kVid, kPid);
    platform::UsbInterfaceInfo gone;
    gone.path = "usb:001:099";
    platform::OpenFailure why = platform::OpenFailure::None;
    EXPECT_EQ(bus_ids.Open(gone, why), nullptr);
    EXPECT_EQ(why, platform::OpenFailure::NoPath);
}

TEST(LibusbIds, ParsesHexadecimalIdPairs) {
    struct Case {
        const char* text;
        bool ok;
        unsigned short vid, pid;
    };
    const Case cases[] = {
        {"1234:abcd", true, 0x1234, 0xABCD}, {"0:FFFF", true, 0, 0xFFFF}, {"12345:1", false, 0, 0},
        {"12:", false, 0, 0},                {"xyz:1", false, 0, 0},      {"1234", false, 0, 0},
    };
    for (const auto& c : cases) {
        unsigned short vid = 7, pid = 7;
        EXPECT_EQ(platform::usb::parse_ids(c.text, vid, pid), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(vid, c.vid) << c.text;
            EXPECT_EQ(pid, c.pid) << c.text;
        }
    }
}

TEST(LibusbIds, DevicePathsRoundTrip) {
    int bus = 0, address = 0;
    EXPECT_EQ(platform::usb::device_path(3, 17), "usb:003:017");
    ASSERT_TRUE(platform::usb::parse_device_path("usb:003:017", bus, address));
    EXPECT_EQ(bus, 3);
    EXPECT_EQ(address, 17);
    EXPECT_FALSE(platform::usb::parse_device_path("usb:3", bus, address));
    EXPECT_FALSE(platform::usb::parse_device_path("usb:3:4x", bus, address));
    EXPECT_FALSE(platform::usb::parse_device_path("fake:0", bus, address));
}

}  // namespace

namespace {

// One program at a time: while a channel is open, a second open of the same
// device (another program, or the INDI driver) is refused in words that say
// why; once the first closes, the device opens again.
TEST_F(LibusbCamera, ASecondOpenOfTheSameDeviceSaysItIsInUse) {
    Device(kSomeExchange);
    platform::usb::LibusbBus first(kVid, kPid), second(kVid, kPid);
    std::vector<platform::UsbInterfaceInfo> found;
    ASSERT_TRUE(first.Enumerate(found));
    ASSERT_EQ(found.size(), 1u);
    platform::OpenFailure why = platform::OpenFailure::None;
    auto channel = first.Open(found[0], why);
    ASSERT_NE(channel, nullptr) << first.LastReason();

    EXPECT_EQ(second.Open(found[0], why), nullptr);
    EXPECT_EQ(why, platform::OpenFailure::CannotOpen);
    EXPECT_EQ(second.LastReason(), platform::usb::kInUseText);

    channel.reset();
    auto again = second.Open(found[0], why);
    EXPECT_NE(again, nullptr) << second.LastReason();
    EXPECT_TRUE(second.LastReason().empty());
}

}  // namespace
