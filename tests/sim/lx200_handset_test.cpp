// The simulated LX200 handset as other programs speak to it: the acknowledge
// byte, the two precisions, guide pulses, the go-to progress bars, sync, the
// site and clock queries, and the trace of each exchange.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/lx200.h"
#include "sim/lx200_format.h"
#include "sim_test_support.h"

namespace {

constexpr double kArcsec = 1.0 / 3600.0;

class HandsetTest : public ::testing::Test {
protected:
    void SetUp() override { Make(QuietParams(), sim::HandsetSettings{}); }
    void Make(sim::CameraModel::Params p, const sim::HandsetSettings& s) {
        p.dec_backlash_px = 0.0;
        mount.reset();
        cam = std::make_unique<sim::CameraModel>(p, clock.NowFn(), clock.SleepFn());
        mount = std::make_unique<sim::Lx200>(*cam);
        mount->SetSettings(s);
        mount->Attach(1);
    }
    void Write(const std::string& text) {
        cam->SerialWriteBytes(1, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    std::string Answer() {
        const std::vector<std::uint8_t> b = cam->SerialRead(1, cam->SerialInputPending(1));
        return std::string(b.begin(), b.end());
    }
    // Writes the text and returns what the handset answered to it.
    std::string Ask(const std::string& text) {
        Answer();
        Write(text);
        return Answer();
    }
    sim::Pointing Where() { return cam->mount().PointingAt(cam->elapsed_ms()); }
    // Arc seconds of right ascension from a to b at the declination of b (where
    // the mount turns the axis travel into hours), east positive, the short way round.
    static double EastArcsec(const sim::Pointing& a, const sim::Pointing& b) {
        double hours = b.ra_hours - a.ra_hours;
        if (hours > 12.0) hours -= 24.0;
        if (hours < -12.0) hours += 24.0;
        return hours * 15.0 * std::cos(b.dec_deg * 3.141592653589793 / 180.0) / kArcsec;
    }

    FakeClock clock;
    std::unique_ptr<sim::CameraModel> cam;
    std::unique_ptr<sim::Lx200> mount;
};

TEST(Lx200Format, CoordinatesInBothPrecisions) {
    struct Case {
        double ra_hours, dec_deg;
        const char *ra_low, *ra_high, *dec_low, *dec_high;
    };
    const Case cases[] = {
        {0.0, 40.0, "00:00.0", "00:00:00", "+40*00", "+40*00'00"},
        {5.0 + 7.0 / 60 + 30.0 / 3600, -3.0 - 2.0 / 60 - 10.0 / 3600, "05:07.5", "05:07:30", "-03*02", "-03*02'10"},
        // Rounding carries into the next minute, hour and day.
        {23.0 + 59.0 / 60 + 59.8 / 3600, 89.0 + 59.0 / 60 + 59.8 / 3600, "00:00.0", "00:00:00", "+90*00", "+90*00'00"},
        {12.0 + 59.97 / 60, -0.4 / 60, "13:00.0", "12:59:58", "-00*00", "-00*00'24"},
        // Out of the day either way: taken round 24 h.
        {-1.0, -90.0, "23:00.0", "23:00:00", "-90*00", "-90*00'00"},
        {25.5, 0.0, "01:30.0", "01:30:00", "+00*00", "+00*00'00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ra_high);
        EXPECT_EQ(sim::FormatRightAscension(c.ra_hours, false), c.ra_low);
        EXPECT_EQ(sim::FormatRightAscension(c.ra_hours, true), c.ra_high);
        EXPECT_EQ(sim::FormatDeclination(c.dec_deg, false), c.dec_low);
        EXPECT_EQ(sim::FormatDeclination(c.dec_deg, true), c.dec_high);
    }
}

TEST(Lx200Format, ParsesBothPrecisionsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ra;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"05:07.5", true, true, 5.0 + 7.5 / 60},
        {" 05:07:30", true, true, 5.0 + 7.5 / 60},
        {"23:59:59", true, true, 24.0 - 1.0 / 3600},
        {"24:00:00", true, false, 0},
        {"05:60.0", true, false, 0},
        {"05:07:60", true, false, 0},
        {"05:07.", true, false, 0},
        {"5:07.0", true, false, 0},
        {"05:07:3", true, false, 0},
        {"+40*00", false, true, 40.0},
        {"-03*02'10", false, true, -(3.0 + 2.0 / 60 + 10.0 / 3600)},
        {"-03*02:10", false, true, -(3.0 + 2.0 / 60 + 10.0 / 3600)},
        {"+12:30:00", false, true, 12.5},
        {"+12\xDF" "30", false, true, 12.5},
        {"-90*00'00", false, true, -90.0},
        {"+90*00'01", false, false, 0},
        {"+45*30'60", false, false, 0},
        {"+45*30'", false, false, 0},
        {"+45#30", false, false, 0},
        {"", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -999.0;
        EXPECT_EQ(c.ra ? sim::ParseRightAscension(c.text, v) : sim::ParseDeclination(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_NEAR(v, c.value, 1e-9);
        }
    }
}

TEST(Lx200Format, SiteClockAndTraceTexts) {
    EXPECT_EQ(sim::FormatLatitude(52.0), "+52*00");
    EXPECT_EQ(sim::FormatLatitude(-33.8667), "-33*52");
    // Longitude counted westwards: a site east of Greenwich is negative.
    EXPECT_EQ(sim::FormatLongitudeWest(13.5), "-013*30");
    EXPECT_EQ(sim::FormatLongitudeWest(-71.25), "+071*15");
    EXPECT_EQ(sim::FormatLongitudeWest(0.0), "+000*00");
    EXPECT_EQ(sim::FormatLongitudeWest(-180.0), "+180*00");
    // The hours to add to local time for UTC.
    EXPECT_EQ(sim::FormatUtcOffset(0.0), "+00");
    EXPECT_EQ(sim::FormatUtcOffset(1.0), "-01");
    EXPECT_EQ(sim::FormatUtcOffset(-5.0), "+05");
    EXPECT_EQ(sim::FormatUtcOffset(5.5), "-05.5");
    // 2026-03-04 21:05:09 UT.
    const std::int64_t t = 1772658309000;
    EXPECT_EQ(sim::FormatLocalTime(t, 0.0, false), "21:05:09");
    EXPECT_EQ(sim::FormatLocalTime(t, 0.0, true), "09:05:09");
    EXPECT_EQ(sim::FormatLocalDate(t, 0.0), "03/04/26");
    EXPECT_EQ(sim::FormatLocalTime(t, 3.0, false), "00:05:09");   // past midnight in the zone
    EXPECT_EQ(sim::FormatLocalDate(t, 3.0), "03/05/26");
    EXPECT_EQ(sim::FormatLocalTime(t, -9.5, true), "11:35:09");
    EXPECT_EQ(sim::FormatLocalTime(t - 9 * 3600 * 1000 - 5 * 60 * 1000, 0.0, true), "12:00:09");
    EXPECT_EQ(sim::FormatSiderealTime(6.5), "06:30:00");
    EXPECT_EQ(sim::PrintableBytes(std::string("\x06:D#\x7f\x7f#a\\b", 10)), "\\x06:D#\\x7F\\x7F#a\\\\b");
}

TEST(Lx200Format, GreenwichSiderealTimeAtKnownInstants) {
    // 2000-01-01 0h UT: 6h 39m 52.3s; 12h UT (J2000.0): 18h 41m 50.5s.
    EXPECT_NEAR(sim::GreenwichSiderealHours(946684800000), 6.0 + 39.0 / 60 + 52.3 / 3600, 0.5 / 3600);
    EXPECT_NEAR(sim::GreenwichSiderealHours(946728000000), 18.0 + 41.0 / 60 + 50.5 / 3600, 0.5 / 3600);
    // A sidereal day later by the clock, the same sidereal time.
    EXPECT_NEAR(sim::GreenwichSiderealHours(946684800000 + 86164091), sim::GreenwichSiderealHours(946684800000),
                0.01 / 3600);
}

TEST_F(HandsetTest, AcknowledgesWithItsAlignmentEvenInsideACommand) {
    EXPECT_EQ(Ask("\x06"), "P");
    // Inside an unfinished command the byte is answered and left out of the command.
    EXPECT_EQ(Ask("#:G\x06R#"), "P00:00.0#");
    sim::HandsetSettings s;
    s.alignment = 'A';
    Make(QuietParams(), s);
    EXPECT_EQ(Ask("\x06"), "A");
}

TEST_F(HandsetTest, PrecisionToggleSwitchesTheAnswersNotTheInput) {
    struct Step {
        const char* write;
        const char* answer;
    };
    const Step steps[] = {
        {"#:GR#:GD#", "00:00.0#+40*00#"},
        {"#:U#", ""},
        {"#:GR#:GD#", "00:00:00#+40*00'00#"},
        // Both formats are taken in either precision.
        {"#:Sr 05:07.5#", "1"},
        {"#:Sd -03*02#", "1"},
        {"#:Gr#:Gd#", "05:07:30#-03*02'00#"},
        {"#:Sr 06:45:10#:Sd -16*42'58#", "11"},
        {"#:Gr#:Gd#", "06:45:10#-16*42'58#"},
        {"#:U#", ""},
        {"#:Gr#:Gd#", "06:45.2#-16*43#"},
        {"#:Sr 01:02:12#:Sd +04*05'06#", "11"},
        {"#:Gr#:Gd#", "01:02.2#+04*05#"},
        {"#:Sd +04*05'6#", "0"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.write);
        EXPECT_EQ(Ask(s.write), s.answer);
    }
    EXPECT_FALSE(mount->high_precision());
    sim::HandsetSettings high;
    high.high_precision = true;
    Make(QuietParams(), high);
    EXPECT_EQ(Ask("#:GD#"), "+40*00'00#");
}

TEST_F(HandsetTest, GuidePulsesMoveAtTheGuideRateAndStopOnTime) {
    struct Case {
        const char* command;
        int ms;
        double dra_arcsec;   // along the equator, east positive
        double ddec_arcsec;
    };
    // 3 px/s at 2.5"/px: 7.5" a second.
    const Case cases[] = {
        {"#:Mgn1000#", 1000, 0.0, 7.5},   {"#:Mgs0400#", 400, 0.0, -3.0},  {"#:Mge2000#", 2000, 15.0, 0.0},
        {"#:Mgw0200#", 200, -1.5, 0.0},   {"#:Mgn0#", 0, 0.0, 0.0},        {"#:Mgs9999#", 9999, 0.0, -74.9925},
        {"#:Mgn25#", 25, 0.0, 0.1875},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SetUp();
        const sim::Pointing before = Where();
        EXPECT_EQ(Ask(c.command), "");
        // Asked long after the end: the mount stopped exactly when the pulse ended.
        clock.Advance(static_cast<std::uint32_t>(c.ms) + 5000);
        const sim::Pointing after = Where();
        EXPECT_NEAR(EastArcsec(before, after), c.dra_arcsec, 1e-6);
        EXPECT_NEAR((after.dec_deg - before.dec_deg) / kArcsec, c.ddec_arcsec, 1e-6);
        EXPECT_EQ(cam->mount().x_direction(), 0);
        EXPECT_EQ(cam->mount().y_direction(), 0);
    }
}

TEST_F(HandsetTest, PulsesShowInThePositionInBothPrecisions) {
    struct Case {
        const char* pulse;
        const char* low;    // ":GR#:GD#" answered in low precision
        const char* high;   // and in high precision
    };
    // From RA 0h Dec +40 at 7.5" a second; east 60" of arc is 5.2 s of time at
    // Dec +40 (0.9 of the low precision's tenths of a minute).
    const Case cases[] = {
        {"#:Mgn8000#", "00:00.0#+40*01#", "00:00:00#+40*01'00#"},
        {"#:Mgs2000#", "00:00.0#+40*00#", "00:00:00#+39*59'45#"},
        {"#:Mge8000#", "00:00.1#+40*00#", "00:00:05#+40*00'00#"},
        {"#:Mgw8000#", "23:59.9#+40*00#", "23:59:55#+40*00'00#"},
    };
    for (const bool high : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.pulse) + (high ? " high" : " low"));
            SetUp();
            if (high) Write("#:U#");
            Write(c.pulse);
            clock.Advance(10000);
            EXPECT_EQ(Ask("#:GR#:GD#"), high ? c.high : c.low);
        }
    }
}

TEST_F(HandsetTest, PulsesOnBothAxesRunTogetherAndEachEndsOnItsOwn) {
    const sim::Pointing before = Where();
    Write("#:Mgn1000#");
    clock.Advance(200);
    Write("#:Mge0400#");   // 200 ms into the north pulse
    clock.Advance(300);
    // Half-way: both axes move.
    EXPECT_EQ(cam->mount().x_direction(), -1);
    EXPECT_EQ(cam->mount().y_direction(), -1);
    clock.Advance(3000);
    const sim::Pointing after = Where();
    EXPECT_NEAR(EastArcsec(before, after), 3.0, 1e-6);
    EXPECT_NEAR((after.dec_deg - before.dec_deg) / kArcsec, 7.5, 1e-6);
}

TEST_F(HandsetTest, PulsesThatAreCutShortRefusedOrMalformed) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> writes;   // text, then ms to wait
        double ddec_arcsec;
    };
    const Case cases[] = {
        {"stop all cuts it", {{"#:Mgn1000#", 400}, {"#:Q#", 2000}}, 3.0},
        {"stopping the axis cuts it", {{"#:Mgn1000#", 600}, {"#:Qn#", 2000}}, 4.5},
        {"stopping the other axis does not", {{"#:Mgn1000#", 600}, {"#:Qe#", 2000}}, 7.5},
        {"a second pulse replaces the first", {{"#:Mgn1000#", 200}, {"#:Mgs0200#", 2000}}, 0.0},
        {"a manual move takes the axis over", {{"#:Mgn1000#", 200}, {"#:RG#:Ms#", 200}, {"#:Qs#", 0}}, 0.0},
        {"unknown direction", {{"#:Mgx1000#", 2000}}, 0.0},
        {"not digits", {{"#:Mgn10a0#", 2000}}, 0.0},
        {"too long", {{"#:Mgn12345#", 2000}}, 0.0},
        {"no length", {{"#:Mgn#", 2000}}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const sim::Pointing before = Where();
        for (const auto& [text, wait] : c.writes) {
            EXPECT_EQ(Ask(text), "");
            clock.Advance(static_cast<std::uint32_t>(wait));
        }
        EXPECT_NEAR((Where().dec_deg - before.dec_deg) / kArcsec, c.ddec_arcsec, 1e-6);
    }
}

TEST_F(HandsetTest, DistanceBarsFollowAGoToAndPulsesWaitForItsEnd) {
    // From RA 0h Dec +40 to Vega (18h36.9m, +38 47'): about 60 degrees at 4 degrees a second.
    EXPECT_EQ(Ask("#:D#"), "#");
    EXPECT_EQ(Ask("#:LS 0004#:MS#"), "0");
    const sim::Pointing vega = cam->mount().slew_target();
    const double total = sim::SeparationDeg({0.0, 40.0}, vega);
    ASSERT_GT(total, 55.0);
    ASSERT_LT(total, 65.0);
    struct Step {
        std::uint32_t advance_ms;
        std::size_t bars;
    };
    // Elapsed 0, 5, 10, 12.5, 14 s: about 60, 41, 21, 11, 4 degrees to go
    // (the way is straight in right ascension and declination, not a great circle).
    const Step steps[] = {{0, 7}, {5000, 5}, {5000, 3}, {2500, 2}, {1500, 1}};
    for (const Step& s : steps) {
        clock.Advance(s.advance_ms);
        const std::string answer = Ask("#:D#");
        SCOPED_TRACE(sim::PrintableBytes(answer));
        EXPECT_EQ(answer, std::string(s.bars, '\x7f') + "#");
        // A guide pulse during the go-to is not taken.
        EXPECT_EQ(Ask("#:Mgn1000#"), "");
        EXPECT_EQ(cam->mount().y_direction(), 0);
    }
    clock.Advance(static_cast<std::uint32_t>(std::ceil(total / 4.0 * 1000.0)));
    EXPECT_EQ(Ask("#:D#"), "#");
    EXPECT_EQ(Ask("#:GR#:GD#"), "18:36.9#+38*47#");
}

TEST_F(HandsetTest, AbortEndsAGoToWhereItHasGot) {
    EXPECT_EQ(Ask("#:LS 0004#:MS#"), "0");
    clock.Advance(4000);
    const sim::Pointing mid = Where();
    EXPECT_EQ(Ask("#:Q#"), "");
    EXPECT_EQ(Ask("#:D#"), "#");
    clock.Advance(10000);
    const sim::Pointing after = Where();
    EXPECT_NEAR(after.ra_hours, mid.ra_hours, 1e-9);
    EXPECT_NEAR(after.dec_deg, mid.dec_deg, 1e-9);
    // Four seconds at four degrees a second, on a way that is not quite a great circle.
    EXPECT_NEAR(sim::SeparationDeg({0.0, 40.0}, after), 16.0, 1.0);
}

TEST_F(HandsetTest, SyncTakesTheTargetWithoutMovingTheSky) {
    struct Case {
        const char* select;
        const char* answer;
        const char* position;
    };
    const Case cases[] = {
        {"#:LM 0031#", "M31 Andromeda Galaxy#", "00:42.7#+41*16#"},
        {"#:Sr 10:20.3#:Sd -05*06#", "11Coordinates matched#", "10:20.3#-05*06#"},
        {"#:LM 0002#", "No object selected#", "00:00.0#+40*00#"},
        {"", "No object selected#", "00:00.0#+40*00#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        SetUp();
        Write("#:Mgw1000#");
        clock.Advance(2000);
        const sim::SkyOffset sky = cam->sky_offset();
        const int field = cam->mount().field_number();
        const sim::Pointing before = Where();
        Write(c.select);
        Write("#:CM#");
        EXPECT_EQ(Answer(), c.answer);
        EXPECT_EQ(cam->mount().field_number(), field);
        EXPECT_EQ(cam->sky_offset().x, sky.x);
        EXPECT_EQ(cam->sky_offset().y, sky.y);
        if (std::string(c.answer).find("No object") == std::string::npos) {
            EXPECT_EQ(Ask("#:GR#:GD#"), c.position);
        } else {
            EXPECT_EQ(Where().ra_hours, before.ra_hours);
            EXPECT_EQ(Where().dec_deg, before.dec_deg);
        }
    }
}

TEST_F(HandsetTest, SiteAndClockQueries) {
    sim::CameraModel::Params p = QuietParams();
    p.site_latitude_deg = -33.8667;
    p.start_lst_hours = 23.5;
    sim::HandsetSettings s;
    s.site_name = "Backyard";
    s.longitude_deg = 151.2;
    s.zone_hours = 10.0;
    s.calendar_start_ms = 1772658309000;   // 2026-03-04 21:05:09 UT
    Make(p, s);
    clock.Advance(3 * 3600 * 1000 + 1000);   // three hours and a second later
    struct Case {
        const char* query;
        const char* answer;
    };
    const Case cases[] = {
        {"#:Gt#", "-33*52#"},   {"#:Gg#", "-151*12#"},   {"#:GM#", "Backyard#"},  {"#:GG#", "-10#"},
        {"#:GL#", "10:05:10#"}, {"#:Ga#", "10:05:10#"},  {"#:GC#", "03/05/26#"},  {"#:Gc#", "24#"},
        {"#:GT#", "60.1#"},     {"#:GS#", "02:30:31#"},  {"#:GX#", ""},           {"#:GRR#", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(Ask(c.query), c.answer);
    }
}

TEST_F(HandsetTest, TheTraceHasEachRequestWithItsAnswer) {
    std::vector<std::pair<std::string, std::string>> seen;
    mount->SetTrace([&](const std::string& r, const std::string& a) { seen.emplace_back(r, a); });
    Write("\x06#:RG#:LM 0031#:MS#");
    Write("#:Sr 05:07.0");
    Write("#:ZZ#");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"\x06", "P"}, {":RG#", ""}, {":LM 0031#", ""}, {":MS#", "0"}, {":Sr 05:07.0#", "1"}, {":ZZ#", ""}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
