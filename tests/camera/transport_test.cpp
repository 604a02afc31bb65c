/*
 * Tests the camera transport against a fake USB bus: discovery through CollectingUSBHidInfo, which
 * walks the bus's devices by index, opens them and keeps the highest-index one as the camera
 * channel, and the send and receive transfers over that channel. Each test arranges the fake bus
 * (devices, per-index open failures, queued replies, failing reads or writes) before calling
 * discovery or a transfer. UsbTransfers runs a successful discovery in its SetUp, so every
 * transfer test starts with an open channel. Outcomes show up as notes, each with its text and an
 * error flag, and in whether the camera stays found.
 */
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

#include "camera/transport.h"
#include "core/state.h"
#include "fake_camera_bus.h"

namespace {

using camera_test::Bytes;
using camera_test::CameraFixture;
using platform::OpenFailure;

class UsbDiscovery : public CameraFixture {};

// A failed discovery leaves no channel and records one note that is not flagged as an error.
// Nothing is cached, so the second call enumerates again (enumerations reaches 2). The first note
// stays the only one because a successful discovery without the diagnostic switches adds none.
TEST_F(UsbDiscovery, NoCameraNotesNotFoundAndTheNextCallTriesAgain) {
    EXPECT_EQ(CollectingUSBHidInfo(), 0);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].text, "USB HVKIO device not found");
    EXPECT_FALSE(Notes()[0].error);
    EXPECT_FALSE(camera().found());
    EXPECT_EQ(camera().channel(), nullptr);

    // The camera is plugged in meanwhile: the next discovery finds it.
    bus.Add(0, 0x1234, 0x5678);
    EXPECT_EQ(CollectingUSBHidInfo(), 1);
    EXPECT_EQ(bus.enumerations, 2);
    EXPECT_TRUE(camera().found());
    EXPECT_NE(camera().channel(), nullptr);
    EXPECT_EQ(Notes().size(), 1u);
}

// With no bus installed, discovery still returns 0 with the usual not-found note. Later transfers
// return false, and the read note carries error code 0.
TEST_F(UsbDiscovery, WithoutAnyBusTheCameraIsNotPresent) {
    platform::install_camera_bus(nullptr);
    EXPECT_EQ(CollectingUSBHidInfo(), 0);
    EXPECT_EQ(NoteTexts(), std::vector<std::string>{"USB HVKIO device not found"});
    EXPECT_FALSE(camera().found());
    // Transfers then fail with the transport's messages instead of crashing.
    EXPECT_FALSE(camera().send(8));
    EXPECT_FALSE(camera().receive(2));
    EXPECT_EQ(NoteTexts().back(), "Error 0 trying to read HVKIO data from USB\n");
}

// When enumeration itself cannot start, discovery stops before opening any device, as the empty
// opens list shows.
TEST_F(UsbDiscovery, EnumerationThatCannotStart) {
    bus.Add(0, 0x1234, 0x5678);
    bus.can_enumerate = false;
    EXPECT_EQ(CollectingUSBHidInfo(), 0);
    EXPECT_EQ(NoteTexts(), std::vector<std::string>{"Could not attach to PnP node"});
    EXPECT_TRUE(bus.opens.empty());
    EXPECT_FALSE(camera().found());
}

// Devices are added as index 5 and then index 2, yet opens come back as {2, 5}. The last one
// opened, index 5, is the channel the send writes through. Slots with no device keep VID 0,
// checked up to slot 19.
TEST_F(UsbDiscovery, TwoCamerasTheHighestIndexIsUsed) {
    // Listed out of order: discovery still goes by index.
    bus.Add(5, 0x1234, 0x0002, "Maker", "Second");
    bus.Add(2, 0x1234, 0x0001, "Maker", "First");
    EXPECT_EQ(CollectingUSBHidInfo(), 1);
    EXPECT_EQ(bus.opens, (std::vector<int>{2, 5}));
    EXPECT_TRUE(camera().found());
    EXPECT_TRUE(Notes().empty());  // silent without the diagnostic switches

    ASSERT_TRUE(camera().send(8));
    EXPECT_EQ(bus.wire->opened_index, 5);

    EXPECT_EQ(camera().device(2).PID, 0x0001);
    EXPECT_STREQ(camera().device(2).ProductName, "First");
    EXPECT_EQ(camera().device(5).VID, 0x1234);
    EXPECT_EQ(camera().device(5).PID, 0x0002);
    EXPECT_STREQ(camera().device(5).VendorName, "Maker");
    EXPECT_STREQ(camera().device(5).ProductName, "Second");
    for (int i : {0, 1, 3, 4, 6, 19}) EXPECT_EQ(camera().device(i).VID, 0) << i;
}

// An empty manufacturer string is stored as the placeholder "- not present -", while the product
// name and VID are kept as given.
TEST_F(UsbDiscovery, MissingManufacturerStringIsNotedAsNotPresent) {
    bus.Add(0, 0xABCD, 0x0100, "", "HVKIO");
    ASSERT_EQ(CollectingUSBHidInfo(), 1);
    EXPECT_STREQ(camera().device(0).VendorName, "- not present -");
    EXPECT_STREQ(camera().device(0).ProductName, "HVKIO");
    EXPECT_EQ(camera().device(0).VID, 0xABCD);
}

// FakeBusReset clears the bus between cases, so opens and failures start empty. A failure on index
// 1 ends the walk and makes discovery return 0 with one error note, even though index 0 opened.
TEST_F(UsbDiscovery, OpenFailuresNoteTheirErrorAndStopDiscovery) {
    struct Case {
        OpenFailure why;
        const char* text;
    };
    const Case cases[] = {
        {OpenFailure::NoPath, "Could not find the system name for this HID device"},
        {OpenFailure::CannotOpen, "Could not open HID device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FakeBusReset();
        bus.Add(0, 0x1234, 0x5678);
        bus.Add(1, 0x1234, 0x5678);
        bus.Add(2, 0x1234, 0x5678);
        bus.failures[1] = c.why;
        const auto before = Notes().size();
        EXPECT_EQ(CollectingUSBHidInfo(), 0);
        ASSERT_EQ(Notes().size(), before + 1);
        EXPECT_EQ(Notes().back().text, c.text);
        EXPECT_TRUE(Notes().back().error);
        EXPECT_EQ(bus.opens, (std::vector<int>{0, 1}));  // index 2 is never tried
        EXPECT_FALSE(camera().found());
    }
}

// The expected O/S line comes from the host's own uname release, with major and minor each in a
// four-wide field. For example, release "6.5.0" gives "\nO/S = " followed by "   6.   5".
TEST_F(UsbDiscovery, DetailsNoteOnlyWithShowInterfaceDetailsOrDebugMode) {
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    int major = 0, minor = 0;
    std::sscanf(u.release, "%d.%d", &major, &minor);
    char os[40];
    std::snprintf(os, sizeof os, "\nO/S = %4d.%4d", major, minor);

    struct Case {
        int show, debug;
        bool box;
    };
    // The details note appears when either switch is nonzero; only the all-zero case stays silent.
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Show_Interface_Details " << c.show << " Debug_Mode " << c.debug);
        FakeBusReset();
        bus.Add(0, 0x1234, 0x5678);
        Show_Interface_Details = c.show;
        Debug_Mode = c.debug;
        const auto before = Notes().size();
        EXPECT_EQ(CollectingUSBHidInfo(), 1);
        ASSERT_EQ(Notes().size(), before + (c.box ? 1 : 0));
        if (c.box) {
            const std::string text = Notes().back().text;
            EXPECT_FALSE(Notes().back().error);
            EXPECT_EQ(text.rfind("Camera Found, \nHVKIO = ", 0), 0u) << text;
            // The handle number is a six-wide field between the two lines.
            EXPECT_EQ(text.size(), std::strlen("Camera Found, \nHVKIO = ") + 6 + std::strlen(os)) << text;
            EXPECT_EQ(text.substr(text.size() - std::strlen(os)), os);
        }
        EXPECT_TRUE(camera().found());
    }
}

class UsbTransfers : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        bus.Add(0, 0x1234, 0x5678);
        ASSERT_EQ(CollectingUSBHidInfo(), 1);
    }
};

TEST_F(UsbTransfers, SendWritesTheCountOfTheCommandBlockAtMost64) {
    unsigned char* block = camera().command();
    for (int i = 0; i < 64; ++i) block[i] = static_cast<unsigned char>(i + 1);
    struct Case {
        long count;
        std::size_t sent;
    };
    // Counts above 64 are clipped to the command block, so 65 and 5000 both send bytes 1 to 64.
    // Zero or negative counts write an empty block, and send still returns true.
    const Case cases[] = {{8, 8}, {22, 22}, {64, 64}, {65, 64}, {5000, 64}, {0, 0}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        bus.wire->writes.clear();
        EXPECT_TRUE(camera().send(c.count));
        ASSERT_EQ(bus.wire->writes.size(), 1u);
        EXPECT_EQ(bus.wire->writes[0], Bytes(block, block + c.sent));
        EXPECT_EQ(camera().bytes_written(), c.sent);
    }
    EXPECT_TRUE(Notes().empty());
}

// Each failed write returns false, notes the same message again and leaves bytes_written at 0. The
// channel stays open, so clearing fail_writes lets the next send go through.
TEST_F(UsbTransfers, FailedWriteNotesItsMessageEachTime) {
    bus.wire->fail_writes = true;
    EXPECT_FALSE(camera().send(8));
    EXPECT_FALSE(camera().send(8));
    EXPECT_EQ(NoteTexts(), (std::vector<std::string>{"Could not write HVKIO Output - try rebooting USB device",
                                                    "Could not write HVKIO Output - try rebooting USB device"}));
    EXPECT_EQ(camera().bytes_written(), 0u);
    EXPECT_TRUE(camera().found());  // the link stays open; the next command uses it again
    bus.wire->fail_writes = false;
    EXPECT_TRUE(camera().send(8));
}

TEST_F(UsbTransfers, ReceiveReadsTheCountIntoTheReplyBuffer) {
    // The reply buffer is prefilled with 'S' so the check can see exactly which bytes the read
    // replaced. Five bytes arrived, so from the sixth byte on the buffer still holds 'S'.
    std::memset(camera().reply(), 'S', 200);
    bus.wire->replies.push_back(Bytes{'a', 'b', 'c', 'd', 'e'});
    EXPECT_TRUE(camera().receive(5));
    EXPECT_EQ(bus.wire->read_sizes, std::vector<std::size_t>{5});
    EXPECT_EQ(std::string(camera().reply(), 7), "abcdeSS");
    EXPECT_EQ(camera().bytes_returned(), 5u);
}

TEST_F(UsbTransfers, ShortReadReplacesOnlyWhatArrived) {
    std::memset(camera().reply(), 'S', 200);
    bus.wire->replies.push_back(Bytes{'x', 'y', 'z'});
    // bytes_returned reports the 3 bytes that arrived rather than the 33 asked for, and bytes 3 to
    // 39 keep their old 'S'.
    EXPECT_TRUE(camera().receive(33));  // not an error
    EXPECT_EQ(camera().bytes_returned(), 3u);
    EXPECT_EQ(std::string(camera().reply(), 40), "xyz" + std::string(37, 'S'));
    EXPECT_TRUE(Notes().empty());
}

// A failed read leaves all 200 prefilled bytes untouched and puts the bus's error code, here -7,
// into the note text.
TEST_F(UsbTransfers, FailedReadNotesTheErrorCodeAndKeepsTheStaleBuffer) {
    std::memset(camera().reply(), 'S', 200);
    bus.wire->fail_reads = true;
    bus.wire->error = -7;
    EXPECT_FALSE(camera().receive(100));
    EXPECT_EQ(NoteTexts(), std::vector<std::string>{"Error -7 trying to read HVKIO data from USB\n"});
    EXPECT_EQ(std::string(camera().reply(), 200), std::string(200, 'S'));
    EXPECT_TRUE(camera().found());
}

TEST_F(UsbTransfers, NoReadBeyondTheReplyBufferWhateverTheCountSays) {
    struct Case {
        long count;
        std::size_t asked;
    };
    // Counts up to 1,000,000 are requested as given, and larger ones are clipped to 1,000,000. A
    // count of -1 becomes a zero-size read that still returns true.
    const Case cases[] = {
        {436160, 436160}, {1000000, 1000000}, {1000001, 1000000}, {4000000, 1000000}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        bus.wire->read_sizes.clear();
        // A device that would send more than asked gets cut at the size asked.
        bus.wire->replies.push_back(Bytes(1200000, 0x5A));
        EXPECT_TRUE(camera().receive(c.count));
        EXPECT_EQ(bus.wire->read_sizes, std::vector<std::size_t>{c.asked});
        EXPECT_EQ(camera().bytes_returned(), c.asked);
    }
}

}  // namespace
