// autosave/indi.ini: its lines read into the INDI link's settings, bad and
// missing lines, and the file written and read back in the data folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "indiclient/indi_config.h"
#include "indiclient/indi_link.h"

namespace {

using indiclient::IndiConfig;
using indiclient::parse_indi_ini;

TEST(IndiIni, LinesReadIntoSettings) {
    struct Case {
        const char* name;
        const char* text;
        const char* host;
        int port;
        const char* mount;
        const char* focuser;
        // The messages expected in order. An empty list means the text must parse with no
        // complaint.
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"empty file: the defaults", "", "127.0.0.1", 7624, "", "", {}},
        {"all three", "server=obs.local:7625\nmount=Telescope Simulator\nfocuser=Focuser Simulator\n", "obs.local",
         7625, "Telescope Simulator", "Focuser Simulator", {}},
        {"blanks, comments, CR LF and sections", "# mine\r\n[indi]\r\n  server = 10.0.0.2:7000 \r\n; x\r\nmount= EQMod Mount\r\n",
         "10.0.0.2", 7000, "EQMod Mount", "", {}},
        {"host only: the default port", "server=scope\n", "scope", 7624, "", "", {}},
        {"port out of range keeps the default", "server=h:65536\n", "127.0.0.1", 7624, "", "",
         {"line 1: port \"65536\" is not a whole number in 1 ... 65535"}},
        {"port zero", "mount=M\nserver=h:0\n", "127.0.0.1", 7624, "M", "",
         {"line 2: port \"0\" is not a whole number in 1 ... 65535"}},
        {"port not a number", "server=h:76x4\n", "127.0.0.1", 7624, "", "",
         {"line 1: port \"76x4\" is not a whole number in 1 ... 65535"}},
        {"no host", "server=:7624\n", "127.0.0.1", 7624, "", "", {"line 1: no host before the port"}},
        {"a line without '='", "server 1.2.3.4\nfocuser=F\n", "127.0.0.1", 7624, "", "F",
         {"line 1: no '=' in \"server 1.2.3.4\""}},
        {"an unknown key", "camera=CCD\n", "127.0.0.1", 7624, "", "", {"line 1: unknown key \"camera\""}},
        {"a later good line wins", "server=a:1\nserver=b:2\n", "b", 2, "", "", {}},
        {"a bad line keeps the earlier good one", "server=a:1\nserver=b:99999\n", "a", 1, "", "",
         {"line 2: port \"99999\" is not a whole number in 1 ... 65535"}},
        {"an empty name clears it", "mount=X\nmount=\n", "127.0.0.1", 7624, "", "", {}},
        {"no newline at the end", "mount=Last", "127.0.0.1", 7624, "Last", "", {}},
    };
    for (const Case& c : cases) {
        // Each call returns a fresh result, so no setting carries over from one case to the next.
        const auto r = parse_indi_ini(c.text);
        EXPECT_EQ(r.config.host, c.host) << c.name;
        EXPECT_EQ(r.config.port, c.port) << c.name;
        EXPECT_EQ(r.config.mount, c.mount) << c.name;
        EXPECT_EQ(r.config.focuser, c.focuser) << c.name;
        // EXPECT_EQ on the vectors means the count, the order and the wording of the problems must
        // all match.
        EXPECT_EQ(r.problems, c.problems) << c.name;
    }
}

// This test reads and writes the real file in the data folder. It deletes the file first, so
// loading starts from a missing file, and deletes it again at the end so later runs start the same
// way.
TEST(IndiIni, WrittenAndReadBackInTheDataFolder) {
    const std::string path = indiclient::indi_ini_path();
    std::remove(path.c_str());
    // No file: the defaults, and nothing to complain about.
    auto missing = indiclient::load_indi_ini();
    EXPECT_EQ(indiclient::server_text(missing.config), "127.0.0.1:7624");
    EXPECT_TRUE(missing.problems.empty());

    IndiConfig c;
    c.host = "192.168.1.20";
    c.port = 7777;
    c.mount = "Telescope Simulator";
    c.focuser = "Focuser Simulator";
    std::string reason;
    ASSERT_TRUE(indiclient::save_indi_ini(c, reason)) << reason;
    // The file must sit under autosave/indi.ini, where the program looks for it.
    EXPECT_NE(path.find("/autosave/indi.ini"), std::string::npos) << path;
    const auto back = indiclient::load_indi_ini();
    EXPECT_TRUE(back.problems.empty());
    EXPECT_EQ(back.config.host, c.host);
    EXPECT_EQ(back.config.port, c.port);
    EXPECT_EQ(back.config.mount, c.mount);
    EXPECT_EQ(back.config.focuser, c.focuser);
    std::ifstream f(path);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Beyond the round trip, the raw text must hold the server as one "server=host:port" line.
    EXPECT_NE(text.find("server=192.168.1.20:7777\n"), std::string::npos) << text;
    std::remove(path.c_str());
}

// The focuser's steps per second of a timed move: read, refused with the
// reason (keeping the earlier value), kept through writing, and turned into
// the steps of a move.
TEST(IndiIni, FocuserRatesReadKeptAndTurnedIntoSteps) {
    struct Case {
        const char* text;
        double slow, fast;
        std::vector<std::string> problems;
    };
    // With no lines, the rates are 100 slow and 1000 fast. A value is accepted only if it is above
    // 0 and at most 1000000. A refused value quotes the raw text and keeps the earlier good value,
    // as in the 50 then "12x" case.
    const Case cases[] = {
        {"", 100, 1000, {}},
        {"focus_slow_steps_per_s=25\nfocus_fast_steps_per_s=400.5\n", 25, 400.5, {}},
        {"focus_slow_steps_per_s=0\n", 100, 1000,
         {"line 1: focus_slow_steps_per_s \"0\" is not a number above 0 and up to 1000000"}},
        {"focus_fast_steps_per_s=-3\n", 100, 1000,
         {"line 1: focus_fast_steps_per_s \"-3\" is not a number above 0 and up to 1000000"}},
        {"focus_slow_steps_per_s=50\nfocus_slow_steps_per_s=12x\n", 50, 1000,
         {"line 2: focus_slow_steps_per_s \"12x\" is not a number above 0 and up to 1000000"}},
        {"focus_fast_steps_per_s=2000000\n", 100, 1000,
         {"line 1: focus_fast_steps_per_s \"2000000\" is not a number above 0 and up to 1000000"}},
    };
    for (const Case& c : cases) {
        const auto r = parse_indi_ini(c.text);
        EXPECT_EQ(r.config.focus_slow_steps_per_s, c.slow) << c.text;
        EXPECT_EQ(r.config.focus_fast_steps_per_s, c.fast) << c.text;
        EXPECT_EQ(r.problems, c.problems) << c.text;
    }

    IndiConfig c;
    c.focus_slow_steps_per_s = 37.5;
    c.focus_fast_steps_per_s = 900;
    // Formatting and then parsing must give back the same rates, including a fractional one such
    // as 37.5.
    const auto back = parse_indi_ini(indiclient::format_indi_ini(c));
    EXPECT_TRUE(back.problems.empty());
    EXPECT_EQ(back.config.focus_slow_steps_per_s, 37.5);
    EXPECT_EQ(back.config.focus_fast_steps_per_s, 900);

    using scope::FocusSpeed;
    // A move's steps follow from rate × milliseconds / 1000: 37.5 × 2000 / 1000 = 75 and 900 ×
    // 1500 / 1000 = 1350. Shorter moves go up to one step: 37.5 × 20 / 1000 = 0.75 gives 1, and
    // even 0 ms gives 1.
    EXPECT_EQ(indiclient::focus_steps(c, FocusSpeed::Slow, 2000), 75);
    EXPECT_EQ(indiclient::focus_steps(c, FocusSpeed::Fast, 1500), 1350);
    EXPECT_EQ(indiclient::focus_steps(c, FocusSpeed::Slow, 20), 1);   // at least a step
    EXPECT_EQ(indiclient::focus_steps(c, FocusSpeed::Slow, 0), 1);
}

TEST(IndiIni, ServerTextsRefusedWithTheReason) {
    struct Case {
        const char* text;
        bool ok;
        const char* reason;
    };
    const Case cases[] = {
        {"localhost:7624", true, ""},       {" 127.0.0.1:1 ", true, ""},   {"h:65535", true, ""},
        {"", false, "no host before the port"}, {"a b:7624", false, "\"a b:7624\" has blanks in it"},
        {"h:", false, "port \"\" is not a whole number in 1 ... 65535"},
        {"h:-5", false, "port \"-5\" is not a whole number in 1 ... 65535"},
        {"h:123456", false, "port \"123456\" is not a whole number in 1 ... 65535"},
    };
    for (const Case& c : cases) {
        // These marker values show whether the parser wrote its outputs. On success the host must
        // have changed and the port must be positive.
        std::string host = "unchanged", reason;
        int port = -1;
        EXPECT_EQ(indiclient::parse_server(c.text, host, port, reason), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NE(host, "unchanged") << c.text;
            EXPECT_GT(port, 0) << c.text;
        } else {
            EXPECT_EQ(reason, c.reason) << c.text;
            // On refusal the host must stay at its marker, so a failed parse never leaves
            // half-written settings.
            EXPECT_EQ(host, "unchanged") << "a refused text changes nothing: " << c.text;
        }
    }
}

}  // namespace
