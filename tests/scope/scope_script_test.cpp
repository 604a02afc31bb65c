// The telescope driven from a script, with the serial trace showing the wire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/script_runner.h"
#include "support/transcript.h"

namespace {

// Telescope 'l' chosen in the defaults dialog, then Messier 31 from the move-telescope dialog.
const char* const kGoToM31 =
    "command 121\n"
    "dialog 17 click 17127\n"
    "dialog 17 click 1\n"
    "command 24\n"
    "dialog 18 type 101 31\n"
    "dialog 18 click 103\n"
    "dialog 18 read 117\n"
    "dialog 18 click 2\n";

// Matching is textual: a line counts when it contains the exact substring "event":"<name>".
std::vector<std::string> events(const ScriptRun& r, const std::string& event) {
    std::vector<std::string> out;
    for (const std::string& l : r.lines)
        if (l.find("\"event\":\"" + event + "\"") != std::string::npos) out.push_back(l);
    return out;
}

TEST(ScopeScript, TraceSerialShowsTheGoToAndTheMountsAnswers) {
    const ScratchDir dir("hvk_scope_script");
    // The expected trace is the catalogue load, the LI request and its answer text, then the MS
    // slew and its one-byte answer "0".
    const ScriptRun r = run_script_in(dir.path(), dir / "root", kGoToM31, "--trace serial");
    ASSERT_EQ(r.code, 0);
    std::vector<std::string> wire;
    for (const std::string& l : events(r, "serial")) {
        std::string bytes = json_field(l, "bytes");
        // Cuts each byte field at its first escaped zero. If none is found, find returns npos and
        // the whole field is kept.
        bytes = bytes.substr(0, bytes.find("u0000"));   // the zeros padding a short answer
        wire.push_back(json_field(l, "dir") + " " + bytes);
        // The trace numbers ports from 0, so Com 1 appears as port 0.
        EXPECT_NE(l.find("\"port\":0"), std::string::npos) << l;   // Com 1
    }
    const std::vector<std::string> expected = {"out #:LM 0031#", "out #:LI#", "in M31 Andromeda Galaxy#",
                                               "out #:MS#", "in 0"};
    EXPECT_EQ(wire, expected);
    // Exactly one control read is expected, and its text must be the object information the mount
    // sent back.
    const auto info = events(r, "control");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(json_field(info[0], "text"), "M31 Andromeda Galaxy");
}

TEST(ScopeScript, WithoutTheTraceNoSerialLines) {
    const ScratchDir dir("hvk_scope_script");
    const ScriptRun r = run_script_in(dir.path(), dir / "root", kGoToM31);
    ASSERT_EQ(r.code, 0);
    // Without "--trace serial" no serial events appear, yet the go-to still runs and its
    // information is still shown.
    EXPECT_TRUE(events(r, "serial").empty());
    EXPECT_EQ(json_field(events(r, "control").at(0), "text"), "M31 Andromeda Galaxy");
}

TEST(ScopeScript, TraceKnowsOnlySerial) {
    const ScratchDir dir("hvk_scope_script");
    // An unknown trace kind makes the run exit with code 2 and print a message that names the
    // kind.
    const ScriptRun bad = run_script_in(dir.path(), dir / "root", "wait 1\n", "--trace usb");
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.has("unknown trace 'usb'"));
}

// Just south of the equator by typed coordinates, then where the mount points.
TEST(ScopeScript, SouthernZeroDeclinationAndTheMountsPosition) {
    const ScratchDir dir("hvk_scope_script");
    const char* const script =
        "command 121\n"
        "dialog 17 click 17127\n"
        "dialog 17 click 1\n"
        "command 24\n"
        "dialog 18 type 112 2\n"
        "dialog 18 type 113 30\n"
        "dialog 18 type 114 -0\n"
        "dialog 18 type 115 30\n"
        "dialog 18 click 116\n"
        "wait 60000\n"
        "dialog 18 click 128\n"
        "dialog 18 read 129\n"
        "dialog 18 click 127\n"
        "dialog 18 click 2\n";
    // The typed "-0" degrees must still go out with the south sign, as "Sd -00*30".
    const ScriptRun r = run_script_in(dir.path(), dir / "root", script, "--trace serial");
    ASSERT_EQ(r.code, 0);
    std::vector<std::string> out;
    for (const std::string& l : events(r, "serial"))
        if (json_field(l, "dir") == "out") out.push_back(json_field(l, "bytes"));
    const std::vector<std::string> expected = {"#:Sr 02:30.0", "#:Sd -00*30", "#:LI#", "#:MS#",
                                               "#:GR#",        "#:GD#",        "#:Q#"};
    EXPECT_EQ(out, expected);
    std::string shown;
    for (const std::string& l : events(r, "control"))
        if (json_field(l, "id") == "129" || l.find("\"id\":129") != std::string::npos) shown = json_field(l, "text");
    EXPECT_EQ(shown, "R.A. 02h 30.0m   Dec. -00 deg 30 min");
}

}  // namespace
