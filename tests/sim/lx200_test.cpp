// The simulated mount's LX200 handset: framing, replies and what the commands do
// to the mount model.
#include "sim/lx200.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim_test_support.h"

namespace {

// Fixture with a fresh camera model and LX200 handset attached to serial port 1, the port that
// Write and Answer use. The fake clock is a member that SetUp does not replace, so calling SetUp
// again inside a table test gives a new camera and handset while time keeps running.
class Lx200Test : public ::testing::Test {
protected:
    void SetUp() override {
        sim::CameraModel::Params p = QuietParams();
        // Zero backlash lets north and south moves shift the sky at once, so the move cases can
        // expect exactly rate times time.
        p.dec_backlash_px = 0.0;
        cam = std::make_unique<sim::CameraModel>(p, clock.NowFn(), clock.SleepFn());
        mount = std::make_unique<sim::Lx200>(*cam);
        // Only after Attach(1) do bytes written to port 1 reach the handset, and its replies
        // become readable input on that port.
        mount->Attach(1);
    }
    // Writes the text to the mount's port as the program's serial write does.
    void Write(const std::string& text) {
        cam->SerialWriteBytes(1, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    // Everything the mount has answered so far.
    std::string Answer() {
        // Reading exactly the pending count empties the queue, so the next Answer shows only
        // replies to later writes. Until then, replies to several writes run together.
        const std::size_t n = cam->SerialInputPending(1);
        const std::vector<std::uint8_t> b = cam->SerialRead(1, n);
        return std::string(b.begin(), b.end());
    }

    FakeClock clock;
    std::unique_ptr<sim::CameraModel> cam;
    std::unique_ptr<sim::Lx200> mount;
};

TEST_F(Lx200Test, AnswersAsAMountDoes) {
    struct Case {
        const char* name;
        std::vector<std::string> writes;
        std::string answer;
    };
    // Each answer is every reply to the writes run together. For example, "11No object#" is the
    // "1" for each valid coordinate, then the :LI# text.
    const Case cases[] = {
        {"object text", {"#:LM 0031#", "#:LI#"}, "M31 Andromeda Galaxy#"},
        {"NGC", {"#:LC 0224#", "#:LI#"}, "NGC224 Andromeda Galaxy#"},
        {"planet", {"#:LS 0905#", "#:LI#"}, "Jupiter#"},
        {"not in the catalogue", {"#:LM 0002#", "#:LI#"}, "No object#"},
        {"go-to accepted", {"#:LM 0031#", "#:MS#"}, "0"},
        {"go-to below the horizon", {"#:LS 0002#", "#:MS#"}, "1Object Below Horizon#"},
        {"go-to with nothing selected", {"#:MS#"}, "1No object selected#"},
        {"coordinates valid, each ended by the next '#'", {"#:Sr 05:07.0", "#:Sd -03*02", "#:LI#"}, "11No object#"},
        {"coordinates with seconds", {"#:Sr 05:07:30#", "#:Sd +03*02:10#"}, "11"},
        {"right ascension 24 h invalid", {"#:Sr 24:00.0#"}, "0"},
        {"declination +91 invalid", {"#:Sd +91*00#"}, "0"},
        {"declination minutes 60 invalid", {"#:Sd +10*60#"}, "0"},
        {"garbage coordinates", {"#:Sr ab:cd.e#"}, "0"},
        {"split over writes", {"#:L", "I#"}, "No object#"},
        {"':' inside a command is text", {"#:LI", ":GD#"}, ""},
        {"where it points at start", {"#:GR#", "#:GD#"}, "00:00.0#+40*00#"},
        {"unknown commands and stray bytes", {"xyz#:ZZ#", "#:Mx#", "#"}, ""},
        {"moves and rates answer nothing", {"#:RG#", "#:Me#", "#:Qe#", "#:FF#", "#:F+#", "#:FQ#"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh camera and handset per case, so no selection or queued reply carries over from
        // the case before.
        SetUp();
        for (const std::string& w : c.writes) Write(w);
        EXPECT_EQ(Answer(), c.answer);
    }
}

TEST_F(Lx200Test, GoToSlewsThePointingAtTheSlewRateAndShowsANewField) {
    const int field = cam->mount().field_number();
    Write("#:LM 0031#");
    Write("#:MS#");
    EXPECT_EQ(Answer(), "0");
    EXPECT_NE(cam->mount().field_number(), field);
    // From RA 0h, Dec +40 to M31 (0h42.7m, +41 16'): about 8.1 degrees at 4 degrees a second.
    const sim::Pointing m31{0.0 + 42.7 / 60.0, 41.0 + 16.0 / 60.0};
    // About 8.1 degrees. After one second at 4 degrees a second, about 4.1 remain, which is
    // checked within 0.1.
    const double distance = sim::SeparationDeg({0.0, 40.0}, m31);
    clock.Advance(1000);
    const sim::Pointing half = cam->mount().PointingAt(cam->elapsed_ms());
    EXPECT_NEAR(sim::SeparationDeg(half, m31), distance - 4.0, 0.1);
    // Rounding the slew time up guarantees the go-to has ended before the position is asked, so
    // the answer is M31's own coordinates.
    clock.Advance(static_cast<std::uint32_t>(std::ceil(distance / 4.0 * 1000.0)));
    Write("#:GR#");
    Write("#:GD#");
    EXPECT_EQ(Answer(), "00:42.7#+41*16#");
}

TEST_F(Lx200Test, MovesShiftTheSkyByRateTimesTimeAlongTheCameraAxes) {
    struct Case {
        const char* rate;
        const char* move;
        double angle_deg;
        double x, y;   // sky shift over 2 s
    };
    // The centring rate is 48 px/s, so one second moves the sky 96 px where two seconds would move
    // it 192.
    const double guide = 3.0, centre = 96.0 / 2.0;   // centre: only 1 s, to stay in the field
    const Case cases[] = {
        // East and north move the sky towards +x and +y at camera angle 0.
        {"#:RG#", "e", 0.0, 2 * guide, 0.0},   {"#:RG#", "w", 0.0, -2 * guide, 0.0},
        {"#:RG#", "n", 0.0, 0.0, 2 * guide},   {"#:RG#", "s", 0.0, 0.0, -2 * guide},
        {"#:RG#", "w", 90.0, 0.0, -2 * guide}, {"#:RG#", "s", 90.0, 2 * guide, 0.0},
        {"#:RC#", "e", 0.0, 2 * centre, 0.0},
    };
    for (const Case& c : cases) {
        // At camera angle 90 the axes turn: west moves the sky towards -y and south towards +x.
        SCOPED_TRACE(std::string(c.rate) + c.move + " at " + std::to_string(c.angle_deg));
        SetUp();
        sim::CameraModel::Params p = cam->params();
        p.camera_angle_deg = c.angle_deg;
        cam->SetParams(p);
        const sim::SkyOffset before = cam->sky_offset();
        Write(c.rate);
        Write(std::string("#:M") + c.move + "#");
        clock.Advance(std::string(c.rate) == "#:RC#" ? 1000 : 2000);
        Write(std::string("#:Q") + c.move + "#");
        // The half second after the stop shows that the shift ends at the :Q command rather than
        // growing further.
        clock.Advance(500);
        const sim::SkyOffset after = cam->sky_offset();
        EXPECT_NEAR(after.x - before.x, c.x, 1e-6);
        EXPECT_NEAR(after.y - before.y, c.y, 1e-6);
    }
}

TEST_F(Lx200Test, AMoveAtSlewRateShowsAnotherFieldAndMovesThePointing) {
    const int field = cam->mount().field_number();
    Write("#:RS#");
    Write("#:Me#");
    clock.Advance(2000);
    Write("#:Q#");
    EXPECT_NE(cam->mount().field_number(), field);
    // Eight degrees east along the equator of Dec +40: RA grows by 8 / cos(40) degrees.
    const sim::Pointing p = cam->mount().PointingAt(cam->elapsed_ms());
    // At the slew rate, 2 s covers 8 degrees along the sky. At Dec +40 that is 8 / cos 40, about
    // 10.44 degrees of right ascension.
    EXPECT_NEAR(p.ra_hours * 15.0, 8.0 / std::cos(40.0 * 3.141592653589793 / 180.0), 1e-6);
    EXPECT_NEAR(p.dec_deg, 40.0, 1e-9);
}

TEST_F(Lx200Test, TheFocuserMovesAtItsSpeedAndWidensTheStars) {
    struct Case {
        const char* speed;
        const char* direction;
        int steps;   // in 1.5 s
    };
    // Fast speed gives 300 steps in 1.5 s (200 a second), and slow gives 30 (20 a second).
    const Case cases[] = {{"#:FF#", "#:F+#", 300}, {"#:FF#", "#:F-#", -300}, {"#:FS#", "#:F+#", 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.speed) + c.direction);
        SetUp();
        const int start = cam->focuser_position();
        EXPECT_DOUBLE_EQ(cam->current_defocus_px(), 0.0);
        Write(c.speed);
        Write(c.direction);
        clock.Advance(1500);
        Write("#:FQ#");
        clock.Advance(1000);   // stopped: no further steps
        EXPECT_EQ(cam->focuser_position() - start, c.steps);
        // Defocus starts at zero and grows with the absolute step count, so moving in or out by
        // 300 steps widens the stars equally.
        EXPECT_NEAR(cam->current_defocus_px(), std::abs(c.steps) * cam->params().defocus_px_per_step, 1e-9);
    }
}

}  // namespace
