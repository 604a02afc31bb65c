/*
 * Tests the camera command functions against the fake bus of CameraFixture. Each command runs, and
 * the single block it writes, the read lengths it asks for and the notes it raises are compared
 * with expected values. SetUp adds one interface and collects it, so every test starts with a
 * found camera. Replies are queued on bus.wire before a command runs, and its reads take them in
 * order. The serial tests check how reply text up to the first '#' reaches move_error and
 * scope_error, at most 33 characters.
 */
#include <cstring>
#include <functional>
#include <string>

#include "camera/commands.h"
#include "camera/exposure_call.h"
#include "camera/transport.h"
#include "core/state.h"
#include "fake_camera_bus.h"
#include "scope/scope_state.h"

namespace {

using camera_test::Bytes;
using camera_test::CameraFixture;

class CameraCommands : public CameraFixture {
protected:
    // Every test relies on exactly one collected interface; the ASSERT stops the test before any
    // command runs if collection finds none or more.
    void SetUp() override {
        CameraFixture::SetUp();
        bus.Add(0, 0x1234, 0x5678);
        ASSERT_EQ(CollectingUSBHidInfo(), 1);
    }
    // An index past the recorded writes gives an empty block, so a missing write compares unequal
    // instead of reading out of range.
    Bytes Written(std::size_t i) const { return i < bus.wire->writes.size() ? bus.wire->writes[i] : Bytes{}; }
};

// The bytes carry no terminating zero, so the command sees only the queued characters.
Bytes reply_text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One read of the exposure call with these values: its command goes out and its reply is asked for.
std::function<long()> reading(ReadoutMode mode, int ms, int field = 3, int x = 0, int y = 0, int delayed = -1) {
    // Captures the values by copy, so each case keeps its own request after reading() returns.
    return [=] {
        ExposureRequest r;
        r.mode = mode;
        r.ms = ms;
        r.field = field;
        r.x = x;
        r.y = y;
        r.delayed = delayed;
        read_frame(r);
        // Returns 0 only to fit Case::run, whose result each case compares with its reply field.
        return 0L;
    };
}

// Each case sets globals, runs one command and must produce exactly one write equal to sent, plus
// the read lengths in reads.
TEST_F(CameraCommands, BlocksOnTheWire) {
    // reads lists the length of each read the command asks for, in order; an empty list means the
    // command reads nothing.
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<long()> run;
        Bytes sent;
        std::vector<std::size_t> reads;
        long reply;
    };
    // Wraps a command that takes no arguments into the long-returning shape of Case::run.
    auto plain = [](void (*f)()) {
        return [f] {
            f();
            return 0L;
        };
    };
    auto nothing = [] {};
    const Case cases[] = {
        {"HV_wiper", nothing, plain(HV_wiper), {0x40, 0x01, 0, 0, 0, 0, 0, 0}, {}, 0},
        {"HV_clearvert", nothing, plain(HV_clearvert), {0x40, 0x01, 0x08, 0, 0, 0, 0, 0}, {}, 0},
        {"HV_guider_clear", nothing, plain(HV_guider_clear), {0x40, 0x01, 0, 0, 0x01, 0, 0, 0}, {}, 0},
        {"EchoCCD", nothing, plain(EchoCCD), {0x40, 0x00, 0, 0, 0, 0, 0x01, 0, 0x00}, {1}, 0},
        {"GetCCDType", nothing, plain(GetCCDType), {0xC0, 0x0E, 0, 0, 0, 0, 0x02, 0}, {2}, 0},
        {"NoctlinkWrite", [] { Noctlinkcommand = 0x0A; }, plain(NoctlinkWrite),
         {0x40, 0x09, 0x0A, 0, 0, 0, 0, 0}, {}, 0},
        {"WriteSerial", nothing,
         [] {
             // Port 1 goes in bytes 4–5 and the length 5 in bytes 6–7, low byte first, followed by
             // the five characters.
             WriteSerial(1, "#:MS#", 5);
             return 0L;
         },
         {0x40, 0x0A, 0, 0, 0x01, 0, 0x05, 0, '#', ':', 'M', 'S', '#'}, {}, 0},
        {"WriteSerial stops at the terminating zero", nothing,
         [] {
             // The length stays 5, but the data stops at the embedded zero, so the bytes after it
             // are sent as zero rather than "cd".
             WriteSerial(2, "ab\0cd", 5);
             return 0L;
         },
         {0x40, 0x0A, 0, 0, 0x02, 0, 0x05, 0, 'a', 'b', 0, 0, 0}, {}, 0},
        {"ReadSerial", nothing,
         [] {
             // The requested reply length, 33 (0x21), goes in bytes 6–7 and is also the length of
             // the one read.
             ReadSerial(2);
             return 0L;
         },
         {0x40, 0x0B, 0, 0, 0x02, 0, 0x21, 0}, {33}, 0},
        {"filter position 3", [] { Filterbox_Filter = 3; }, plain(change_filterbox_filter),
         {0x40, 0x0A, 0x00, 0x00, 0x02, 0x00, 0x04, 0x00, 0xA5, 0x01, 0x03, 0xA9}, {}, 0},
        {"filter position 1", [] { Filterbox_Filter = 1; }, plain(change_filterbox_filter),
         {0x40, 0x0A, 0, 0, 0x02, 0, 0x04, 0, 0xA5, 0x01, 0x01, 0xA7}, {}, 0},
        {"filter position 7 on port 3",
         [] {
             // The last payload byte is the low byte of the sum of the three before it: 0xA5 +
             // 0x01 + 0x07 = 0xAD; port 3 goes in byte 4.
             Filterbox_Filter = 7;
             filter_wheel_comport = 3;
         },
         plain(change_filterbox_filter), {0x40, 0x0A, 0, 0, 0x03, 0, 0x04, 0, 0xA5, 0x01, 0x07, 0xAD}, {}, 0},
        {"filter position 8 continues the pattern",
         [] {
             // Position 8 is above the default Max_Filters of 7 and is still encoded: 0xA5 + 0x01
             // + 0x08 = 0xAE.
             Filterbox_Filter = 8;
             filter_wheel_comport = 2;
         },
         plain(change_filterbox_filter),
         {0x40, 0x0A, 0, 0, 0x02, 0, 0x04, 0, 0xA5, 0x01, 0x08, 0xAE}, {}, 0},
        // Read commands of the exposure call. The delayed form has 14 parameter bytes, the last two unused.
        // Full-field read: delayed up to and including one second.
        {"field read at 1000 ms", nothing, reading(ReadoutMode::Field, 1000, 1),
         {0x40, 0x02, 0x01, 0, 0, 0, 0x0E, 0, 0, 0, 0, 0, 0xF0, 0x02, 0x22, 0x01, 1, 1, 0xE8, 0x03, 0, 0}, {436160}, 0},
        {"field read at 20 ms of field 2", nothing, reading(ReadoutMode::Field, 20, 2),
         {0x40, 0x02, 0x02, 0, 0, 0, 0x0E, 0, 0, 0, 0, 0, 0xF0, 0x02, 0x22, 0x01, 1, 1, 0x14, 0x00, 0, 0}, {436160}, 0},
        {"field read at 1001 ms", nothing, reading(ReadoutMode::Field, 1001, 2),
         {0x40, 0x03, 0x02, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0, 0xF0, 0x02, 0x22, 0x01, 1, 1}, {436160}, 0},
        // Binned read: delayed only below one second.
        {"binned read at 1000 ms", nothing, reading(ReadoutMode::Binned, 1000),
         {0x40, 0x03, 0x03, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0, 0xF0, 0x02, 0x22, 0x01, 2, 1}, {218080}, 0},
        {"binned read at 999 ms", nothing, reading(ReadoutMode::Binned, 999),
         {0x40, 0x02, 0x03, 0, 0, 0, 0x0E, 0, 0, 0, 0, 0, 0xF0, 0x02, 0x22, 0x01, 2, 1, 0xE7, 0x03, 0, 0}, {218080}, 0},
        {"focus read at 1000 ms", nothing, reading(ReadoutMode::Focus, 1000, 1, 300, 100),
         {0x40, 0x02, 0x01, 0, 0, 0, 0x0E, 0, 0x2C, 0x01, 0x64, 0, 0x80, 0, 0x80, 0, 1, 1, 0xE8, 0x03, 0, 0}, {32768}, 0},
        {"focus read at 5000 ms", nothing, reading(ReadoutMode::Focus, 5000, 3, 600, 150),
         {0x40, 0x03, 0x03, 0, 0, 0, 0x0A, 0, 0x58, 0x02, 0x96, 0, 0x80, 0, 0x80, 0, 1, 1}, {32768}, 0},
        // Guide read: whether it is delayed is decided by the main exposure; the delay is the self-guiding one.
        {"guide read delayed by 250 ms", nothing, reading(ReadoutMode::Guide, 250, 2, 10, 20, 1),
         {0x40, 0x02, 0x02, 0, 0, 0, 0x0E, 0, 0x0A, 0, 0x14, 0, 0x80, 0, 0x80, 0, 1, 1, 0xFA, 0x00, 0, 0}, {32768}, 0},
        {"guide read now", nothing, reading(ReadoutMode::Guide, 250, 2, 10, 20, 0),
         {0x40, 0x03, 0x02, 0, 0, 0, 0x0A, 0, 0x0A, 0, 0x14, 0, 0x80, 0, 0x80, 0, 1, 1}, {32768}, 0},
        {"guider camera read", nothing,
         [] {
             // The guider read sends the immediate form with byte 4 set to 1 and asks for a single
             // read of 145000.
             read_guider(camera(), nullptr);
             return 0L;
         },
         {0x40, 0x03, 0x03, 0, 0x01, 0, 0x0A, 0, 0, 0, 0, 0, 0xF4, 0x01, 0x22, 0x01, 1, 1}, {145000}, 0},
    };
    // The wire is cleared for each case, so the single-write and read-length checks see only that
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bus.wire->writes.clear();
        bus.wire->read_sizes.clear();
        // Leftovers of an earlier command must not reach the wire.
        std::memset(camera().command(), 0xFF, Camera::kCommandBytes);
        c.setup();
        EXPECT_EQ(c.run(), c.reply);
        // ASSERT rather than EXPECT, so a case that wrote nothing stops before Written(0) is
        // compared.
        ASSERT_EQ(bus.wire->writes.size(), 1u);
        EXPECT_EQ(Written(0), c.sent);
        EXPECT_EQ(bus.wire->read_sizes, c.reads);
        // Bytes the command does not set are zero, sent or not.
        for (std::size_t i = c.sent.size(); i < Camera::kCommandBytes; ++i)
            EXPECT_EQ(camera().command()[i], 0) << "byte " << i;
    }
    // The fixture turns Debug_Mode off, so no command in the table may raise a note.
    EXPECT_TRUE(Notes().empty());
}

// build_read returns the block length: 22 for code 2, with the 16-bit delay at bytes 18–19 low
// first (0x1234 gives 0x34, 0x12), and 18 for code 3.
TEST_F(CameraCommands, ReadCommandBuilderSetsTheLengthOfEachForm) {
    Camera& cam = camera();
    EXPECT_EQ(cam.build_read(2, 1, 0, 1, 2, 3, 4, 5, 6, 0x1234), 22);
    EXPECT_EQ(cam.command()[18], 0x34);
    EXPECT_EQ(cam.command()[19], 0x12);
    EXPECT_EQ(cam.build_read(3, 1, 0, 1, 2, 3, 4, 5, 6, 0x1234), 18);
    EXPECT_EQ(cam.command()[18], 0);  // no delay in the immediate form
    EXPECT_EQ(cam.command()[19], 0);
}

// The two reply bytes are read as a signed short, low byte first: {0x34, 0x12} gives 0x1234 and
// {0xFF, 0xFF} gives -1.
TEST_F(CameraCommands, TypeWordIsStoredFirstByteLow) {
    struct Case {
        Bytes reply;
        short type;
    };
    const Case cases[] = {{{0x34, 0x12}, 0x1234}, {{0x05, 0x00}, 5}, {{0xFF, 0xFF}, -1}};
    for (const auto& c : cases) {
        bus.wire->replies.push_back(c.reply);
        GetCCDType();
        EXPECT_EQ(camera().type_word(), c.type);
    }
    EXPECT_TRUE(Notes().empty());
}

// With Debug_Mode on, the type word is reported once as a note, in decimal: 0x1234 is 4660.
TEST_F(CameraCommands, TypeWordShownInDebugMode) {
    Debug_Mode = 1;
    bus.wire->replies.push_back({0x34, 0x12});
    GetCCDType();
    EXPECT_EQ(NoteTexts(), std::vector<std::string>{"Camera Type is -   4660"});
}

// Copying stops before the first '#' or after 33 characters, whichever comes first; 33 'q' then
// '#' gives all 33.
TEST_F(CameraCommands, SerialRepliesAreCopiedToTheFirstHashAtMost33Characters) {
    const std::string forty(40, 'k');
    struct Case {
        const char* name;
        std::string reply;
        std::string expected;
    };
    const Case cases[] = {
        {"text then hash", "1.5 deg#rest", "1.5 deg"},
        {"hash first", "#abc", ""},
        {"no hash", forty, forty.substr(0, 33)},
        {"hash at 33", std::string(33, 'q') + "#", std::string(33, 'q')},
        {"hash at 32", std::string(32, 'q') + "#x", std::string(32, 'q')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filling with 'Z' makes a missing terminator or a leftover character show up in the
        // string comparison.
        std::memset(move_error, 'Z', sizeof move_error);
        bus.wire->replies.push_back(reply_text(c.reply));
        ReadSerial(1);
        EXPECT_EQ(std::string(move_error), c.expected);
    }
}

// A first reply of "0" accepts: scope_error is emptied, and only the one 1-byte read is asked for,
// so the second queued reply stays unread.
TEST_F(CameraCommands, CheckSerialReturnAcceptedReadsNothingMore) {
    std::strcpy(scope_error, "old reason");
    bus.wire->replies.push_back(reply_text("0"));
    bus.wire->replies.push_back(reply_text("must not be read#"));
    CheckSerialReturn(1);
    EXPECT_STREQ(scope_error, "");
    ASSERT_EQ(bus.wire->writes.size(), 1u);
    EXPECT_EQ(Written(0), (Bytes{0x40, 0x0B, 0, 0, 0x01, 0, 0x01, 0}));
    EXPECT_EQ(bus.wire->read_sizes, std::vector<std::size_t>{1});
}

// A first reply other than "0" makes a second command ask for 33 bytes, and that text up to '#'
// becomes scope_error.
TEST_F(CameraCommands, CheckSerialReturnRejectedBringsTheReason) {
    const std::string forty(40, 'r');
    struct Case {
        const char* first;
        std::string reason;
        std::string expected;
    };
    const Case cases[] = {
        {"1", "Object Below Horizon#", "Object Below Horizon"},
        {"2", forty, forty.substr(0, 33)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        bus.wire->writes.clear();
        bus.wire->read_sizes.clear();
        bus.wire->replies.push_back(reply_text(c.first));
        bus.wire->replies.push_back(reply_text(c.reason));
        CheckSerialReturn(3);
        EXPECT_EQ(std::string(scope_error), c.expected);
        ASSERT_EQ(bus.wire->writes.size(), 2u);
        EXPECT_EQ(Written(0), (Bytes{0x40, 0x0B, 0, 0, 0x03, 0, 0x01, 0}));
        EXPECT_EQ(Written(1), (Bytes{0x40, 0x0B, 0, 0, 0x03, 0, 0x21, 0}));
        EXPECT_EQ(bus.wire->read_sizes, (std::vector<std::size_t>{1, 33}));
    }
}

TEST_F(CameraCommands, FailedSerialReadCopiesTheStaleBuffer) {
    // The command does not check its reply: after a failed read it takes what
    // the buffer held from before.
    std::memcpy(camera().reply(), "stale#", 6);
    // The fake fails every read with error -1, which must come back as exactly one note naming the
    // error.
    bus.wire->fail_reads = true;
    bus.wire->error = -1;
    ReadSerial(1);
    EXPECT_STREQ(move_error, "stale");
    EXPECT_EQ(NoteTexts(), std::vector<std::string>{"Error -1 trying to read HVKIO data from USB\n"});
}

// Pins the values these command globals hold when this test runs.
TEST_F(CameraCommands, DefaultsOfTheCommandState) {
    EXPECT_EQ(Port, 1);
    EXPECT_EQ(filter_wheel_comport, 2);
    EXPECT_EQ(Filterbox_Filter, 1);
    EXPECT_EQ(Max_Filters, 7);
    EXPECT_EQ(Noctlinkcommand, 0);
    EXPECT_EQ(selfguiding_exposure, 0);
}

}  // namespace
