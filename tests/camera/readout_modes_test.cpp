// The readout sequence of the camera dialog's modes on a camera of its own,
// as the exposure run and the INDI driver use it.
#include "camera/readout_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/camera.h"
#include "fake_camera_bus.h"

namespace {

using camera_test::Bytes;
using camera_test::FakeBus;

// Full-frame geometry that sizes the plane; a field reply is W × 290 samples, half of H's rows.
constexpr int W = 752;
constexpr int H = 580;

// A block written, in words: the clears, and a read with its field selector
// and whether the camera waits before sending.
std::string decode(const Bytes& b) {
    // A clear has at least three bytes with 0x01 in byte 1; only byte 2 equal to 0x08 decodes as
    // "clearvert", so every other clear decodes as "wiper".
    if (b.size() >= 3 && b[1] == 0x01) return b[2] == 0x08 ? "clearvert" : "wiper";
    // A read command carries 2 (camera waits) or 3 (sends at once) in byte 1; byte 16 equal to 2
    // marks a binned read, otherwise byte 2 is the field, so byte 1 = 3 with byte 2 = 3 decodes as
    // "field 3 now".
    if (b.size() >= 18 && (b[1] == 2 || b[1] == 3)) {
        const std::string what = b[16] == 2 ? "binned" : "field " + std::to_string(b[2]);
        return what + (b[1] == 2 ? " delayed" : " now");
    }
    return "other";
}

class ReadoutModes : public ::testing::Test {
protected:
    // Installs the headless platform before any camera call; the plane then holds one full frame
    // of zeros for the sequence to write into.
    void SetUp() override {
        platform::install(&backend);
        bus.Add(0, 0x1234, 0x5678);
        ASSERT_TRUE(cam.discover(&bus, false));
        plane.assign(static_cast<std::size_t>(W) * H, 0);
    }
    // Uninstalls the backend so no later test runs on this fixture's platform.
    void TearDown() override { platform::install(nullptr); }

    // The blocks written since the last call, in words, with the hooks'
    // calls (logged by the hooks themselves) in their place.
    std::vector<std::string> Log() {
        std::vector<std::string> out;
        // Each "#write" marker takes the next recorded write in order, so markers and writes must
        // stay in step; writes with no marker are dropped when the wire is cleared, which is why
        // Flush must run before Log.
        std::size_t next_write = 0;
        for (const std::string& e : events) {
            if (e == "#write") {
                out.push_back(decode(bus.wire->writes[next_write++]));
            } else {
                out.push_back(e);
            }
        }
        // Clearing both means the next call sees only newer traffic; `written` is not reset here,
        // so callers reset it themselves.
        events.clear();
        bus.wire->writes.clear();
        return out;
    }
    // A request whose hooks log their calls between the blocks written.
    ModeReadout Request(ReadoutMode mode, int ms) {
        ModeReadout r;
        r.mode = mode;
        r.ms = ms;
        r.plane = plane.data();
        // Before logging a hook's name, pushes a marker for every write since the last mark and
        // moves `written` past them, so each hook sits between the blocks written before and after
        // it.
        auto mark = [this](const char* what) {
            for (std::size_t i = written; i < bus.wire->writes.size(); ++i) events.push_back("#write");
            written = bus.wire->writes.size();
            events.push_back(what);
        };
        // Returning false from between_fields or second_exposure ends the sequence: the expected
        // logs stop right after that hook and the frame reports stopped.
        r.between_fields = [this, mark] {
            mark("between");
            return !stop_between;
        };
        r.second_exposure = [this, mark] {
            mark("second");
            return !stop_second;
        };
        // The correction hook only logs; the pixels stay as read.
        r.correct_fields = [mark](unsigned short*) { mark("correct"); };
        return r;
    }
    // Logs the blocks written after the last hook.
    void Flush() {
        // Markers for the writes after the last hook; `written` drops to 0 because Log is about to
        // clear the wire's writes.
        for (std::size_t i = written; i < bus.wire->writes.size(); ++i) events.push_back("#write");
        written = 0;
    }
    // Queues a whole field or binned reply of one value per sample.
    void ReplyOf(std::size_t samples, unsigned char low) {
        // Each sample is two bytes, low byte first with a zero high byte, so every sample reads
        // back as `low`: ReplyOf(n, 100) gives n samples of 100.
        Bytes b(samples * 2, 0);
        for (std::size_t i = 0; i < b.size(); i += 2) b[i] = low;
        bus.wire->replies.push_back(std::move(b));
    }

    platform::headless::HeadlessBackend backend;
    FakeBus bus;
    Camera cam;
    std::vector<unsigned short> plane;
    std::vector<std::string> events;
    std::size_t written = 0;
    // Set per case to make a hook ask the sequence to stop.
    bool stop_between = false, stop_second = false;
};

TEST_F(ReadoutModes, EachModeReadsItsFieldsInItsOrder) {
    struct Case {
        const char* name;
        ReadoutMode mode;
        int ms;
        bool second_field_now;
        bool stop_between, stop_second;
        std::vector<std::string> log;
        bool stopped;
    };
    // No replies are queued, so every read comes up short, and the expected logs still carry on
    // past those reads. At 2000 ms reads go out "now"; at 800 ms, and binned at 500 ms, they go
    // out "delayed". second_field_now turns only the second progressive field into "now".
    const Case cases[] = {
        {"binned, camera-timed", ReadoutMode::Binned, 500, false, false, false, {"binned delayed"}, false},
        {"fast high resolution", ReadoutMode::FastHighRes, 2000, false, false, false, {"field 3 now"}, false},
        {"progressive", ReadoutMode::Progressive, 2000, false, false, false,
         {"field 1 now", "between", "field 2 now", "correct"}, false},
        {"progressive, camera-timed", ReadoutMode::Progressive, 800, false, false, false,
         {"field 1 delayed", "between", "field 2 delayed", "correct"}, false},
        {"progressive, second field at once", ReadoutMode::Progressive, 800, true, false, false,
         {"field 1 delayed", "between", "field 2 now", "correct"}, false},
        {"progressive, stopped between the fields", ReadoutMode::Progressive, 2000, false, true, false,
         {"field 1 now", "between"}, true},
        {"interlaced", ReadoutMode::Interlaced, 2000, false, false, false,
         {"field 3 now", "clearvert", "wiper", "second", "field 2 now", "correct"}, false},
        {"interlaced, second exposure stopped", ReadoutMode::Interlaced, 2000, false, false, true,
         {"field 3 now", "clearvert", "wiper", "second"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stop_between = c.stop_between;
        stop_second = c.stop_second;
        // Reset, then Log drops the previous case's traffic, so each log starts with this case's
        // blocks.
        written = 0;
        Log();
        ModeReadout r = Request(c.mode, c.ms);
        r.second_field_now = c.second_field_now;
        const ModeFrame f = read_mode(cam, r);
        // Flush comes before Log, or blocks written after the last hook would be lost.
        Flush();
        EXPECT_EQ(Log(), c.log);
        EXPECT_EQ(f.stopped, c.stopped);
    }
}

TEST_F(ReadoutModes, FastHighResolutionInterpolatesAndOptionallyRepeatsTheLastRow) {
    for (bool repeat : {false, true}) {
        SCOPED_TRACE(repeat);
        // Prefilled with 7 so rows the readout does not write stay detectable.
        std::fill(plane.begin(), plane.end(), 7);
        // One field of 290 rows of 752 samples, each 100.
        ReplyOf(static_cast<std::size_t>(W) * 290, 100);
        ModeReadout r = Request(ReadoutMode::FastHighRes, 2000);
        r.repeat_last_row = repeat;
        const ModeFrame f = read_mode(cam, r);
        EXPECT_TRUE(f.complete);
        EXPECT_EQ(f.width, W);
        EXPECT_EQ(f.height, H);
        EXPECT_EQ(plane[1 * W + 5], 100);  // interpolated between two field rows
        // Row 579 is odd and has no field row below it, so it keeps 7 unless the last row is
        // repeated.
        EXPECT_EQ(plane[(H - 1) * W + 5], repeat ? 100 : 7);
    }
}

TEST_F(ReadoutModes, AKeptFieldCompletesTheFrameUnderTheFieldRead) {
    // kept holds 3 everywhere and the reply 9, so each row of the plane shows which source filled
    // it.
    std::vector<unsigned short> kept(plane.size(), 3);
    ReplyOf(static_cast<std::size_t>(W) * 290, 9);
    ModeReadout r = Request(ReadoutMode::Interlaced, 2000);
    // With field 2 first and a kept field given, the expected log has a single read and the
    // correction: no first-field read, no clears and no second exposure.
    r.first_field = 2;
    r.kept_field = kept.data();
    const ModeFrame f = read_mode(cam, r);
    Flush();
    EXPECT_TRUE(f.complete);
    EXPECT_EQ(Log(), (std::vector<std::string>{"field 2 now", "correct"}));
    // Even rows at both ends of the frame come from the kept field and odd rows from the read, so
    // row 0 is 3 and row 579 is 9.
    for (int y : {0, 1, 2, 577, 578, 579}) EXPECT_EQ(plane[y * W + 100], y % 2 ? 9 : 3) << y;
}

TEST_F(ReadoutModes, AShortReplyIsAFailureThatEndsTheSequenceOnlyWhenAsked) {
    for (bool stop_at_failure : {false, true}) {
        SCOPED_TRACE(stop_at_failure);
        // read_sizes gains one entry per read asked for, so it counts the fields attempted.
        bus.wire->read_sizes.clear();
        ModeReadout r = Request(ReadoutMode::Progressive, 2000);  // no replies queued: nothing comes
        r.stop_at_failure = stop_at_failure;
        const ModeFrame f = read_mode(cam, r);
        EXPECT_FALSE(f.complete);
        EXPECT_FALSE(f.stopped);
        // 436160 bytes is one field: 752 × 290 samples of two bytes.
        EXPECT_EQ(f.failure, "the camera sent 0 of 436160 bytes");
        // Without stop_at_failure the second progressive field is still asked for, hence two
        // reads; a failure never sets stopped, which only the hooks do.
        EXPECT_EQ(bus.wire->read_sizes.size(), stop_at_failure ? 1u : 2u);
    }
}

TEST(ReadoutModeRule, ProgressiveGivesWayToInterlacedBelowTheFieldTransfer) {
    struct Case {
        ReadoutMode asked;
        int ms, link_ms;
        ReadoutMode used;
    };
    // Progressive falls back to interlaced only when the exposure is shorter than the link time:
    // 436 ms against 437 switches, 437 does not, and other modes are kept even at 10 ms.
    const Case cases[] = {
        {ReadoutMode::Progressive, 436, 437, ReadoutMode::Interlaced},
        {ReadoutMode::Progressive, 437, 437, ReadoutMode::Progressive},
        {ReadoutMode::Binned, 10, 437, ReadoutMode::Binned},
        {ReadoutMode::FastHighRes, 10, 437, ReadoutMode::FastHighRes},
        {ReadoutMode::Interlaced, 10, 437, ReadoutMode::Interlaced},
    };
    for (const Case& c : cases) EXPECT_EQ(mode_for_exposure(c.asked, c.ms, c.link_ms), c.used) << c.ms;
}

TEST(CameraReadiness, NoCameraGivesTheReasonAndAFoundOneIsAskedForItsTypeOnce) {
    platform::headless::HeadlessBackend backend;
    platform::install(&backend);
    FakeBus bus;
    Camera cam;
    std::vector<std::string> notes;
    cam.set_notes([&notes](const CameraNote& n) { notes.push_back(n.text); });

    // With nothing on the bus the camera stays unready, gives the reason meant for the user and
    // sends a note through the set_notes callback.
    const CameraReady none = cam.ensure_found(&bus, false, true, false);
    EXPECT_FALSE(none.ready);
    EXPECT_EQ(none.reason, "Sorry, No camera found on USB");
    EXPECT_EQ(notes, std::vector<std::string>{"USB HVKIO device not found"});

    bus.Add(0, 0x1234, 0x5678);
    // The two reply bytes are taken low byte first, giving the type word 0x1234.
    bus.wire->replies.push_back({0x34, 0x12});
    EXPECT_TRUE(cam.ensure_found(&bus, false, true, false).ready);
    EXPECT_EQ(cam.type_word(), 0x1234);
    // Finding the camera writes exactly one block, with 0x0E in byte 1, to ask for the type word.
    ASSERT_EQ(bus.wire->writes.size(), 1u);
    EXPECT_EQ(bus.wire->writes[0][1], 0x0E);
    // Found: nothing more goes over the wire.
    EXPECT_TRUE(cam.ensure_found(&bus, false, true, false).ready);
    EXPECT_EQ(bus.wire->writes.size(), 1u);
    // Two enumerations, from the first two calls: the third call, with the camera already found,
    // neither enumerates nor writes.
    EXPECT_EQ(bus.enumerations, 2);

    // Without the type word, discovery alone.
    Camera other;
    // A second Camera enumerates anew but, with the type word not asked for, writes nothing.
    EXPECT_TRUE(other.ensure_found(&bus, false, false, false).ready);
    EXPECT_EQ(bus.wire->writes.size(), 1u);
    platform::install(nullptr);
}

}  // namespace
