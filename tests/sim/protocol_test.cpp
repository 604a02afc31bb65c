// The wire protocol of the simulated camera interface: which blocks are
// accepted, the exact reply lengths, short reads, serial ports, the filter
// wheel and the relays.
#include "sim/protocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim_test_support.h"

// Each test starts from a device built by Make with QuietParams; Make, Send, Reply, clock, proto
// and cam come from SimDeviceTest, and Make can be called again inside a test to rebuild the
// device with other parameters.
class SimProtocolTest : public SimDeviceTest {
protected:
    void SetUp() override { Make(QuietParams()); }

    // Builds a serial-write block with request type 0x40 and code 10, the port in the index field
    // and the payload size in the length field, followed by the payload. So ":Mn#" gives 8 + 4 =
    // 12 bytes. The length must match the bytes appended; dropping one is refused in the
    // malformed-block test.
    std::vector<std::uint8_t> SerialWrite(int port, const std::string& data) {
        std::vector<std::uint8_t> b = CommandBlock(0x40, 10, 0, static_cast<std::uint16_t>(port),
                                                   static_cast<std::uint16_t>(data.size()));
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }

    // A serial-read block carries no payload; its length field is the number of bytes wanted back,
    // and the reply is exactly that long (33 gives 33 bytes). Lengths 0 and 65 are refused in the
    // malformed-block test.
    static std::vector<std::uint8_t> SerialRead(int port, int length) {
        return CommandBlock(0x40, 11, 0, static_cast<std::uint16_t>(port), static_cast<std::uint16_t>(length));
    }

};

// Each accepted block must leave a reply of a fixed size. For reads the size is width / horizontal
// binning × height × 2 bytes per sample: 752 × 290 × 2 = 436160. Binned by 2 it halves to 376 ×
// 290 × 2 = 218080. A 128 × 128 focus read gives 32768, and the 500-wide guider read gives 145000.
// A delay adds 4 bytes to the block, so 18 becomes 22.
TEST_F(SimProtocolTest, EveryCommandHasItsReplyLength) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> block;
        std::size_t written;
        std::size_t reply;
    } cases[] = {
        {"wiper", CommandBlock(0x40, 1, 0, 0, 0), 8, 0},
        {"clear vertical", CommandBlock(0x40, 1, 8, 0, 0), 8, 0},
        {"guider clear", CommandBlock(0x40, 1, 0, 1, 0), 8, 0},
        {"echo", CommandBlock(0x40, 0, 0, 0, 1, {0}), 9, 1},
        {"type", CommandBlock(0xC0, 14, 0, 0, 2), 8, 2},
        {"first read now", ReadCommand(1, 0, 0, 0, 752, 290, 1, 1), 18, 436160},
        {"first read delayed", ReadCommand(2, 0, 0, 0, 752, 290, 1, 1, 1000), 22, 436160},
        {"combined read", ReadCommand(3, 0, 0, 0, 752, 290, 1, 1), 18, 436160},
        {"binned read", ReadCommand(3, 0, 0, 0, 752, 290, 2, 1, 999), 22, 218080},
        {"binned read now", ReadCommand(3, 0, 0, 0, 752, 290, 2, 1), 18, 218080},
        {"focus read", ReadCommand(1, 0, 312, 81, 128, 128, 1, 1, 500), 22, 32768},
        {"focus read at the corner", ReadCommand(2, 0, 624, 162, 128, 128, 1, 1), 18, 32768},
        {"guider read", ReadCommand(3, 1, 0, 0, 500, 290, 1, 1), 18, 145000},
        {"serial write", SerialWrite(1, ":Mn#"), 12, 0},
        {"serial write 12", SerialWrite(1, ":Sr12:34:56#"), 20, 0},
        {"serial read", SerialRead(1, 33), 8, 33},
        {"serial check", SerialRead(1, 1), 8, 1},
        {"relays", CommandBlock(0x40, 9, 0x05, 0, 0), 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks the builders first, so a change in CommandBlock or ReadCommand shows up here
        // rather than as a refused block.
        ASSERT_EQ(c.block.size(), c.written);
        ASSERT_TRUE(Send(c.block));
        EXPECT_EQ(proto->pending(), c.reply);
        // The 100 extra bytes are prefilled with 0xEE, so any write past the reply shows at
        // buf[c.reply].
        std::vector<std::uint8_t> buf(c.reply + 100, 0xEE);
        EXPECT_EQ(proto->Read(buf.data(), buf.size()), c.reply);  // asking for more gives what is there
        EXPECT_EQ(buf[c.reply], 0xEE);                            // and nothing past it is written
        EXPECT_EQ(proto->pending(), 0u);
        // Once the reply is drained, further reads return 0 rather than repeating it.
        EXPECT_EQ(proto->Read(buf.data(), buf.size()), 0u);
    }
}

// The device must refuse each block whole: Write returns false, the pending reply stays, the clock
// does not move, and no counter or record in the camera changes.
TEST_F(SimProtocolTest, MalformedBlocksAreRefusedAndChangeNothing) {
    // The helpers take the block by value, so read_now and read_delayed stay intact for the next
    // case.
    auto with = [](std::vector<std::uint8_t> b, std::size_t at, std::uint8_t v) {
        b[at] = v;
        return b;
    };
    auto without_last = [](std::vector<std::uint8_t> b) {
        b.pop_back();
        return b;
    };
    auto with_extra = [](std::vector<std::uint8_t> b) {
        b.push_back(0);
        return b;
    };
    // These are the base blocks for the altered cases: 18 bytes without a delay and 22 with one.
    // Byte 6 is overwritten to put a wrong length in the header. The value 14 matches the delayed
    // layout rather than this one, and 10 is shorter than the delayed payload.
    const std::vector<std::uint8_t> read_now = ReadCommand(1, 0, 0, 0, 752, 290, 1, 1);
    const std::vector<std::uint8_t> read_delayed = ReadCommand(1, 0, 0, 0, 752, 290, 1, 1, 800);
    const struct {
        const char* name;
        std::vector<std::uint8_t> block;
    } cases[] = {
        {"empty", {}},
        {"short header", {0x40, 1, 0, 0, 0, 0, 0}},
        {"unknown code", CommandBlock(0x40, 5, 0, 0, 0)},
        {"wiper as a request", CommandBlock(0xC0, 1, 0, 0, 0)},
        {"type without request flag", CommandBlock(0x40, 14, 0, 0, 2)},
        {"type with wrong length", CommandBlock(0xC0, 14, 0, 0, 1)},
        {"clear with unknown value", CommandBlock(0x40, 1, 4, 0, 0)},
        {"clear vertical of the guider", CommandBlock(0x40, 1, 8, 1, 0)},
        {"clear of camera 2", CommandBlock(0x40, 1, 0, 2, 0)},
        {"clear with parameters", CommandBlock(0x40, 1, 0, 0, 1, {0})},
        {"echo without its byte", CommandBlock(0x40, 0, 0, 0, 1)},
        {"echo length 2", CommandBlock(0x40, 0, 0, 0, 2, {0, 0})},
        {"read now one byte short", without_last(read_now)},
        {"read now one byte long", with_extra(read_now)},
        {"read now with delayed length", with(read_now, 6, 14)},
        {"delayed read one byte short", without_last(read_delayed)},
        {"delayed read with short length", with(read_delayed, 6, 10)},
        {"field 0", ReadCommand(0, 0, 0, 0, 752, 290, 1, 1)},
        {"field 4", ReadCommand(4, 0, 0, 0, 752, 290, 1, 1)},
        {"field in the high byte", with(read_now, 3, 1)},
        {"camera 2", ReadCommand(1, 2, 0, 0, 128, 128, 1, 1)},
        {"binning 3", ReadCommand(1, 0, 0, 0, 750, 290, 3, 1)},
        {"binning 0", ReadCommand(1, 0, 0, 0, 752, 290, 0, 1)},
        {"vertical binning 2", ReadCommand(1, 0, 0, 0, 752, 290, 1, 2)},
        {"odd width binned", ReadCommand(1, 0, 0, 0, 751, 290, 2, 1)},
        {"too wide", ReadCommand(1, 0, 0, 0, 754, 290, 1, 1)},
        {"past the right edge", ReadCommand(1, 0, 640, 0, 128, 128, 1, 1)},
        {"past the bottom", ReadCommand(1, 0, 0, 163, 128, 128, 1, 1)},
        {"580 rows", ReadCommand(3, 0, 0, 0, 752, 580, 1, 1)},
        {"zero width", ReadCommand(1, 0, 0, 0, 0, 290, 1, 1)},
        {"zero height", ReadCommand(1, 0, 0, 0, 752, 0, 1, 1)},
        {"guider main-camera width", ReadCommand(3, 1, 0, 0, 752, 290, 1, 1)},
        {"guider binned", ReadCommand(3, 1, 0, 0, 500, 290, 2, 1)},
        {"relays on camera 1", CommandBlock(0x40, 9, 1, 1, 0)},
        {"relays value above a byte", CommandBlock(0x40, 9, 0x101, 0, 0)},
        {"serial write count mismatch", without_last(SerialWrite(1, ":Mn#"))},
        {"serial write empty", CommandBlock(0x40, 10, 0, 1, 0)},
        {"serial read without length", SerialRead(1, 0)},
        {"serial read too long", SerialRead(1, 65)},
        {"serial read with data", with_extra(SerialRead(1, 33))},
        {"oversized block", with_extra(SerialWrite(1, std::string(56, 'x')))},
    };
    // A pending reply and the device state must survive every refused block.
    ASSERT_TRUE(Send(CommandBlock(0xC0, 14, 0, 0, 2)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // proto->Write is called directly here rather than through Send, and a refused block must
        // leave the clock where it was.
        const std::uint32_t t = clock.t;
        EXPECT_FALSE(proto->Write(c.block.data(), c.block.size()));
        EXPECT_EQ(proto->pending(), 2u);
        EXPECT_EQ(clock.t, t);
    }
    // Every case is counted once as refused, so the count equals the number of cases.
    EXPECT_EQ(proto->refused_count(), std::size(cases));
    EXPECT_EQ(cam->wipe_count() + cam->clear_vertical_count() + cam->guider_clear_count(), 0u);
    EXPECT_EQ(cam->read_count(), 0u);
    EXPECT_TRUE(cam->relay_events().empty());
    EXPECT_TRUE(cam->serial_writes(1).empty());
    // The two-byte answer to the type request sent before the loop comes out unchanged after all
    // the refused blocks, low byte first.
    EXPECT_EQ(Reply(), (std::vector<std::uint8_t>{410 & 0xFF, 410 >> 8}));
}

// A 16 × 2 read gives 64 bytes. Reads of 10 and 50 take exactly that much, and the last one asks
// for 50 but gets only the 4 left.
TEST_F(SimProtocolTest, ReplyCanBeReadInPiecesAndANewCommandReplacesIt) {
    ASSERT_TRUE(Send(ReadCommand(1, 0, 0, 0, 16, 2, 1, 1)));
    ASSERT_EQ(proto->pending(), 64u);
    std::vector<std::uint8_t> buf(64);
    EXPECT_EQ(proto->Read(buf.data(), 10), 10u);
    EXPECT_EQ(proto->Read(buf.data() + 10, 50), 50u);
    EXPECT_EQ(proto->Read(buf.data() + 60, 50), 4u);
    EXPECT_EQ(proto->pending(), 0u);

    // After 3 of the 64 bytes have been read, the echo's reply replaces the remaining 61 instead
    // of queueing behind them.
    ASSERT_TRUE(Send(ReadCommand(1, 0, 0, 0, 16, 2, 1, 1)));
    EXPECT_EQ(proto->Read(buf.data(), 3), 3u);
    ASSERT_TRUE(Send(CommandBlock(0x40, 0, 0, 0, 1, {0})));  // echo
    EXPECT_EQ(Reply(), std::vector<std::uint8_t>{0});
    ASSERT_TRUE(Send(ReadCommand(1, 0, 0, 0, 16, 2, 1, 1)));
    ASSERT_TRUE(Send(WiperCommand()));  // a command without an answer clears the old one
    EXPECT_EQ(proto->pending(), 0u);
}

// With no light at all, every sample is the bias, 0x1234, sent as 0x34 then 0x12. The 4 × 2 read
// gives 8 samples and 16 bytes.
TEST_F(SimProtocolTest, SamplesAreLittleEndianRowByRow) {
    sim::CameraModel::Params p = QuietParams();
    p.star_count = 0;
    p.hot_pixel_count = 0;
    p.sky_e_per_px_s = 0.0;
    p.dark_e_per_px_s = 0.0;
    p.bias_adu = 0x1234;
    Make(p);
    ASSERT_TRUE(Send(ReadCommand(2, 0, 10, 3, 4, 2, 1, 1)));
    const std::vector<std::uint8_t> want{0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12,
                                         0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12};
    EXPECT_EQ(Reply(), want);
    // A single sharp star shows where samples land: row 1 of a field-1 read
    // at y 3 is sensor row 2 * (3 + 1) = 8, and x 12 is the third sample.
    p.seeing_fwhm_px = 0.3;
    // Rebuilds the device with sharp seeing before adding one star at the centre of sensor pixel
    // (12, 8).
    Make(p);
    cam->star_field().AddStar(12.5, 8.5, 10000.0);
    clock.Advance(1000);
    ASSERT_TRUE(Send(ReadCommand(1, 0, 10, 3, 4, 2, 1, 1)));
    const auto s = Samples16(Reply());
    ASSERT_EQ(s.size(), 8u);
    // Samples run row by row, so the star's sample is at row 1 × width 4 + (12 − 10) = 6.
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Almost all of the star's light falls in its own pixel.
        EXPECT_NEAR(s[i], i == 4 + 2 ? 0x1234 + 10000 : 0x1234, 3) << "sample " << i;
    }
}

// The type word 0xA1B2 comes back as 0xB2 then 0xA1.
TEST_F(SimProtocolTest, TypeWordComesLowByteFirst) {
    sim::CameraModel::Params p = QuietParams();
    p.ccd_type = 0xA1B2;
    Make(p);
    ASSERT_TRUE(Send(CommandBlock(0xC0, 14, 0, 0, 2)));
    EXPECT_EQ(Reply(), (std::vector<std::uint8_t>{0xB2, 0xA1}));
}

// Each write is kept per port, with its payload and the clock time when the device took it; the
// second port-1 write lands 250 ms after the first. Port 2 gets nothing, and none of these writes
// moves the filter wheel from position 1.
TEST_F(SimProtocolTest, SerialWritesAreRecordedWithTheirTimePerPort) {
    ASSERT_TRUE(Send(SerialWrite(1, ":Mn#")));
    clock.Advance(250);
    ASSERT_TRUE(Send(SerialWrite(1, ":Qn#")));
    ASSERT_TRUE(Send(SerialWrite(3, "x")));
    const auto& w1 = cam->serial_writes(1);
    ASSERT_EQ(w1.size(), 2u);
    EXPECT_EQ(w1[0].time_ms, 10000u);
    EXPECT_EQ(std::string(w1[0].data.begin(), w1[0].data.end()), ":Mn#");
    EXPECT_EQ(w1[1].time_ms, 10250u);
    EXPECT_EQ(std::string(w1[1].data.begin(), w1[1].data.end()), ":Qn#");
    ASSERT_EQ(cam->serial_writes(3).size(), 1u);
    EXPECT_TRUE(cam->serial_writes(2).empty());
    EXPECT_EQ(cam->filter_position(), 1);
}

// The raw block is a four-byte serial write to port 2; it sets the wheel to 3 without leaving a
// reply.
TEST_F(SimProtocolTest, FilterWheelBytesSetThePosition) {
    const std::vector<std::uint8_t> block{0x40, 0x0A, 0x00, 0x00, 0x02, 0x00, 0x04, 0x00,
                                          0xA5, 0x01, 0x03, 0xA9};
    ASSERT_TRUE(proto->Write(block.data(), block.size()));
    EXPECT_EQ(cam->filter_position(), 3);
    EXPECT_EQ(proto->pending(), 0u);
    const struct {
        const char* name;
        int port;
        std::vector<std::uint8_t> data;
        int position;
    } cases[] = {
        {"position 7", 2, {0xA5, 0x01, 0x07, 0xAD}, 7},
        {"position 1", 2, {0xA5, 0x01, 0x01, 0xA7}, 1},
        {"bad check byte", 2, {0xA5, 0x01, 0x05, 0xAA}, 1},
        {"telescope port", 1, {0xA5, 0x01, 0x05, 0xAB}, 1},
        {"position 9", 2, {0xA5, 0x01, 0x09, 0xAF}, 1},
        {"position 8", 2, {0xA5, 0x01, 0x08, 0xAE}, 8},
    };
    // Only well-formed frames on port 2 move the wheel. The wrong check byte, the same frame on
    // port 1, and position 9 leave it at 1, while positions 7, 1 and 8 are taken.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> b = CommandBlock(0x40, 10, 0, static_cast<std::uint16_t>(c.port),
                                                   static_cast<std::uint16_t>(c.data.size()));
        b.insert(b.end(), c.data.begin(), c.data.end());
        ASSERT_TRUE(Send(b));
        EXPECT_EQ(cam->filter_position(), c.position);
    }
    // Every port-2 write is recorded, ignored frames included: the raw block plus the five port-2
    // cases make six.
    EXPECT_EQ(cam->serial_writes(2).size(), 6u);
}

// Wheel position 3 uses filter_transmission[2], so the index is the position minus one. The sky
// read through that filter is a quarter of the first reading.
TEST_F(SimProtocolTest, FilterTransmissionDimsTheSky) {
    sim::CameraModel::Params p = QuietParams();
    p.star_count = 0;
    p.hot_pixel_count = 0;
    p.sky_e_per_px_s = 1000.0;
    p.dark_e_per_px_s = 0.0;
    p.filter_transmission[2] = 0.25;
    Make(p);
    double transmission = 1.0;
    // Each exposure is reset by the wiper and read 1000 ms later, so the expected mean is 300 plus
    // the sky's 1000 per second times the transmission.
    auto sky = [&] {
        ASSERT_TRUE(Send(WiperCommand()));
        clock.Advance(1000);
        ASSERT_TRUE(Send(ReadCommand(1, 0, 0, 0, 752, 290, 1, 1)));
        EXPECT_NEAR(MeanOf(Samples16(Reply())), 300.0 + 1000.0 * transmission, 0.5);
    };
    sky();
    ASSERT_TRUE(Send(SerialWrite(2, "\xA5\x01\x03\xA9")));
    transmission = 0.25;
    sky();
}

// Queued input forms one stream per port. The second string's first byte comes back alone on a
// one-byte read. The rest of it fills a 33-byte read: 26 text bytes followed by zeros.
TEST_F(SimProtocolTest, SerialReadsReturnQueuedBytesPaddedWithZeros) {
    cam->QueueSerialInput(1, "0");
    cam->QueueSerialInput(1, "1Object Below Horizon #rest");
    ASSERT_TRUE(Send(SerialRead(1, 1)));
    EXPECT_EQ(Reply(), std::vector<std::uint8_t>{'0'});
    ASSERT_TRUE(Send(SerialRead(1, 1)));
    EXPECT_EQ(Reply(), std::vector<std::uint8_t>{'1'});
    ASSERT_TRUE(Send(SerialRead(1, 33)));
    std::vector<std::uint8_t> want(33, 0);
    const std::string text = "Object Below Horizon #rest";
    std::copy(text.begin(), text.end(), want.begin());
    EXPECT_EQ(Reply(), want);
    EXPECT_EQ(cam->SerialInputPending(1), 0u);
    // Nothing queued: zeros, of the length asked.
    ASSERT_TRUE(Send(SerialRead(1, 1)));
    EXPECT_EQ(Reply(), std::vector<std::uint8_t>{0});
    ASSERT_TRUE(Send(SerialRead(2, 33)));
    EXPECT_EQ(Reply(), std::vector<std::uint8_t>(33, 0));
    // More than 33 bytes queued: a read takes 33, the rest waits.
    cam->QueueSerialInput(1, std::string(40, 'a'));
    ASSERT_TRUE(Send(SerialRead(1, 33)));
    EXPECT_EQ(Reply(), std::vector<std::uint8_t>(33, 'a'));
    EXPECT_EQ(cam->SerialInputPending(1), 7u);
}

// The handler runs for each write on its own port and can queue the reply that the next serial
// read on that port returns.
TEST_F(SimProtocolTest, SerialWriteHandlerCanAnswerOnItsPort) {
    std::vector<std::string> seen;
    cam->SetSerialWriteHandler(1, [&](const std::uint8_t* data, std::size_t n) {
        seen.emplace_back(reinterpret_cast<const char*>(data), n);
        cam->QueueSerialInput(1, "0");
    });
    ASSERT_TRUE(Send(SerialWrite(1, ":MS#")));
    ASSERT_TRUE(Send(SerialWrite(2, "\xA5\x01\x02\xA8")));  // another port: not seen
    ASSERT_EQ(seen, std::vector<std::string>{":MS#"});
    ASSERT_TRUE(Send(SerialRead(1, 1)));
    EXPECT_EQ(Reply(), std::vector<std::uint8_t>{'0'});
}

// Each relay command is recorded with its time and passed to the handler in order; relays() keeps
// the last bits sent, here east and south.
TEST_F(SimProtocolTest, RelayCommandsAreRecordedWithTheirTime) {
    std::vector<std::uint8_t> hooked;
    cam->SetRelayHandler([&](std::uint8_t bits) { hooked.push_back(bits); });
    ASSERT_TRUE(Send(RelayCommand(sim::kRelayNorth)));
    clock.Advance(120);
    ASSERT_TRUE(Send(RelayCommand(0)));
    clock.Advance(30);
    ASSERT_TRUE(Send(RelayCommand(sim::kRelayEast | sim::kRelaySouth)));
    const auto& ev = cam->relay_events();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].time_ms, 10000u);
    EXPECT_EQ(ev[0].bits, sim::kRelayNorth);
    EXPECT_EQ(ev[1].time_ms, 10120u);
    EXPECT_EQ(ev[1].bits, 0);
    EXPECT_EQ(ev[2].time_ms, 10150u);
    EXPECT_EQ(ev[2].bits, sim::kRelayEast | sim::kRelaySouth);
    EXPECT_EQ(cam->relays(), sim::kRelayEast | sim::kRelaySouth);
    EXPECT_EQ(hooked, (std::vector<std::uint8_t>{sim::kRelayNorth, 0, sim::kRelayEast | sim::kRelaySouth}));
}

// ---- The link's time ----

// Every block crosses the wire in the command latency; a reply moves at the
// link's byte rate, each transfer ending on a whole millisecond. With the
// default full-speed link (1 ms, 1,000,000 bytes/s) a reply of b bytes takes
// ceil(b / 1000) ms.
TEST_F(SimProtocolTest, DefaultLinkTakesTheLatencyPerBlockAndTheRateForTheReply) {
    // Default parameters give 1 ms latency and 1,000,000 bytes/s. So the delayed read costs 700 +
    // 1 = 701 ms to send, and a full field takes ceil(436160 / 1000) = 437 ms to read. A refused
    // block still pays the latency, and its empty reply takes 0 ms.
    Make(sim::CameraModel::Params{});
    const struct {
        const char* name;
        std::vector<std::uint8_t> block;
        std::uint32_t write_ms, read_ms;
    } cases[] = {
        {"wiper", WiperCommand(), 1, 0},
        {"echo", CommandBlock(0x40, 0, 0, 0, 1, {0}), 1, 1},                      // 1 byte
        {"full field", ReadCommand(1, 0, 0, 0, 752, 290, 1, 1), 1, 437},          // 436160 bytes
        {"field after 700 ms", ReadCommand(2, 0, 0, 0, 752, 290, 1, 1, 700), 701, 437},
        {"binned frame", ReadCommand(3, 0, 0, 0, 752, 290, 2, 1), 1, 219},        // 218080 bytes
        {"focus frame", ReadCommand(1, 0, 312, 81, 128, 128, 1, 1), 1, 33},       // 32768 bytes
        {"guider frame", ReadCommand(3, 1, 0, 0, 500, 290, 1, 1), 1, 145},        // 145000 bytes
        {"refused block", CommandBlock(0x40, 99, 0, 0, 0), 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t t0 = clock.t;
        // The result is ignored because one case is meant to be refused.
        Send(c.block);
        EXPECT_EQ(clock.t - t0, c.write_ms);
        // ReplyTransferMs must predict exactly the time that Reply then spends on the clock.
        EXPECT_EQ(cam->ReplyTransferMs(proto->pending()), c.read_ms);
        const std::uint32_t t1 = clock.t;
        Reply();
        EXPECT_EQ(clock.t - t1, c.read_ms);
    }
}

TEST_F(SimProtocolTest, FullFrameTakesAboutASecondAndABinnedFrameAQuarterOfIt) {
    Make(sim::CameraModel::Params{});
    auto frame_ms = [&](const std::vector<std::vector<std::uint8_t>>& reads) {
        const std::uint32_t t0 = clock.t;
        for (const auto& r : reads) {
            Send(r);
            Reply();
        }
        return clock.t - t0;
    };
    // Two fields of 436160 bytes: 2 × (1 + 437) ms.
    const std::uint32_t full = frame_ms({ReadCommand(1, 0, 0, 0, 752, 290, 1, 1), ReadCommand(2, 0, 0, 0, 752, 290, 1, 1)});
    // Two fields cost 2 × (1 + 437) = 876 ms.
    EXPECT_EQ(full, 876u);
    // One binned read of 218080 bytes: 1 + 219 ms.
    const std::uint32_t binned = frame_ms({ReadCommand(3, 0, 0, 0, 752, 290, 2, 1)});
    EXPECT_EQ(binned, 220u);
    // 4 × 220 = 880 lies within 1 % of 876, which is 8.76 ms.
    EXPECT_NEAR(4.0 * binned, full, 0.01 * full);
}

// Only the link settings change. The write costs the latency, and the same 436160-byte reply moves
// at the given rate, rounded up to whole milliseconds; a rate of 0 makes the transfer free.
TEST_F(SimProtocolTest, LinkRateAndLatencyAreParameters) {
    const struct {
        int latency_ms, bytes_per_s;
        std::uint32_t write_ms, read_ms;
    } cases[] = {
        {5, 500000, 5, 873},   // 436160 bytes at 500 kB/s: 872.32 ms, rounded up
        {0, 2000000, 0, 219},  // 218.08 ms
        {3, 0, 3, 0},          // a link without a rate moves bytes in no time
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.latency_ms << " ms, " << c.bytes_per_s << " bytes/s");
        sim::CameraModel::Params p;
        p.command_latency_ms = c.latency_ms;
        p.link_bytes_per_s = c.bytes_per_s;
        Make(p);
        const std::uint32_t t0 = clock.t;
        Send(ReadCommand(1, 0, 0, 0, 752, 290, 1, 1));
        EXPECT_EQ(clock.t - t0, c.write_ms);
        const std::uint32_t t1 = clock.t;
        // The reply's size does not depend on the link; only its time does.
        EXPECT_EQ(Reply().size(), 436160u);
        EXPECT_EQ(clock.t - t1, c.read_ms);
    }
}

// The device acts when a block has arrived, so its records carry the time
// after the latency; and the second field read after the first has gone on
// collecting light while the first was on the wire.
TEST_F(SimProtocolTest, DeviceActsWhenTheBlockArrivesAndTheSecondFieldSeesTheFirstTransfer) {
    // A 2 ms latency shifts every device record by 2 ms. With field2_response at 1.0, both fields
    // use the same 1000 per second, so f1 and f2 differ only in how long they collected light.
    sim::CameraModel::Params p = QuietParams();
    p.command_latency_ms = 2;
    p.link_bytes_per_s = 1000000;
    p.star_count = 0;
    p.hot_pixel_count = 0;
    p.sky_e_per_px_s = 1000.0;
    p.dark_e_per_px_s = 0.0;
    p.field2_response = 1.0;
    Make(p);
    // The clock stands at 10000 when the relay command is sent, so the event shows 10000 + 2.
    ASSERT_TRUE(Send(RelayCommand(sim::kRelayNorth)));
    ASSERT_EQ(cam->relay_events().size(), 1u);
    EXPECT_EQ(cam->relay_events()[0].time_ms, 10002u);

    ASSERT_TRUE(Send(WiperCommand()));                           // reset at 10004
    clock.Advance(1000);                                         // 11004
    ASSERT_TRUE(Send(ReadCommand(1, 0, 0, 0, 752, 290, 1, 1)));  // taken at 11006: 1002 ms
    const double f1 = MeanOf(Samples16(Reply()));                // on the wire until 11443
    ASSERT_TRUE(Send(ReadCommand(2, 0, 0, 0, 752, 290, 1, 1)));  // taken at 11445: 1441 ms
    const double f2 = MeanOf(Samples16(Reply()));
    EXPECT_NEAR(f1, 300.0 + 1000.0 * 1.002, 0.5);
    EXPECT_NEAR(f2, 300.0 + 1000.0 * 1.441, 0.5);
}
