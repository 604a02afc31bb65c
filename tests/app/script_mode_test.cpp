// The program run as an observer automates it: a script in, a transcript out.
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/scratch_dir.h"
#include "support/json_check.h"
#include "support/script_runner.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A fresh ScratchDir is made for each call, with the data folder `root` inside it, so each test
// starts from its own folder.
ScriptRun run_script(const std::string& script, const std::string& extra_args = "") {
    const ScratchDir dir("hvk_script");
    return run_script_in(dir.path(), dir / "root", script, extra_args);
}

// The virtual time of a transcript line.
long line_time(const std::string& line) { return line.rfind("{\"t\":", 0) == 0 ? std::stol(line.substr(5)) : -1; }

// Command 17 alone is expected to raise a box whose text is a space and a line end. The line count
// in the failure message tells an empty transcript from a wrong one.
TEST(ScriptMode, ProcessingHistoryShowsItsBox) {
    const ScriptRun r = run_script("# the observer looks at the history\ncommand 17\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.has(R"("event":"box","caption":"HVK_R4","text":" \n","buttons":"OK")")) << r.lines.size();
}

// The "t" stamps are virtual milliseconds. The ctrl+h dialog opens at 0, and after `wait 1500` the
// box from command 113 is stamped exactly 1500.
TEST(ScriptMode, AcceleratorsBoxesAndTimedKeys) {
    const ScriptRun r = run_script(
        "key ctrl+h\n"        // the histogram dialog opens
        "wait 1500\n"
        "command 113\n"
        "box OK\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.has("\"t\":0,\"event\":\"dialog-open\",\"id\":5"));
    EXPECT_TRUE(r.has("Histogram"));
    EXPECT_TRUE(r.has("\"t\":1500,\"event\":\"box\",\"caption\":\"About HVK_R4_USB\""));
}

TEST(ScriptMode, GreyedCommandEndsTheRunWithItsLine) {
    const ScriptRun r = run_script("command 17\n\ncommand 22\ncommand 17\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.has(R"("event":"error","line":3,"reason":"command 22 is greyed")"));
}

// A `dialog` line while no dialog 7 is open is an error on that line, again with exit code 2.
TEST(ScriptMode, LineForNoOpenDialogEndsTheRun) {
    const ScriptRun r = run_script("dialog 7 click 1\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.has("\"event\":\"error\",\"line\":1"));
}

// `at soon` is no time, so the script is refused. An unknown camera kind is refused too, while a
// USB camera given as vendor:product hex ids is accepted.
TEST(ScriptMode, BadScriptAndBadCameraAreRefused) {
    EXPECT_EQ(run_script("at soon key a\n").code, 2);
    EXPECT_EQ(run_script("command 17\n", "--camera firewire").code, 2);
    EXPECT_EQ(run_script("command 17\n", "--camera usb:1a2b:3c4d").code, 0);
}

// alt+x ends the program before command 17 is reached, so no box appears and the exit code is
// still 0.
TEST(ScriptMode, ExitEndsTheProgram) {
    const ScriptRun r = run_script("key alt+x\ncommand 17\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.has("\"event\":\"box\""));
}

// The typed values 3 and 4 line up with the thresholds checked below: the first display file no
// earlier than 3000 ms, the second no earlier than 7000 ms, 3 + 4 seconds in.
TEST(ScriptMode, TakesAPictureWithTheSimulatedCamera) {
    const ScriptRun r = run_script(
        "command 12\n"
        "dialog 7 click 704\n"
        "dialog 7 type 105 3\n"
        "dialog 7 click 1\n"
        "command 12\n"
        "dialog 7 click 128\n"
        "dialog 7 type 105 4\n"
        "dialog 7 click 1\n",
        "--camera sim");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.has(R"("event":"dialog-open","id":7,"caption":"RZ Control Interface")"));
    EXPECT_TRUE(r.has(R"("caption":"EXPOSURE UNDERWAY")"));
    EXPECT_TRUE(r.has(R"("caption":"READ RZ CAMERA - takes 1 - 2 seconds")"));
    EXPECT_TRUE(r.has(R"("caption":"READ RZ CAMERA - Interlaced")"));
    // The binned picture is written as the 110118-byte display file after 3 s;
    // the full frame (shown in the RZ-free full geometry) as the 437238-byte one.
    bool binned_shown = false, full_shown = false;
    // Only file-written events for the display bitmap count. substr(5) skips the `{"t":` prefix so
    // stol reads the virtual time, and the size tells the two geometries apart.
    for (const auto& l : r.lines) {
        if (l.find("\"event\":\"file-written\"") == std::string::npos) continue;
        if (l.find("hvk_r4.bmp") == std::string::npos) continue;
        const auto t = std::stol(l.substr(5));
        if (l.find("\"size\":110118") != std::string::npos && t >= 3000) binned_shown = true;
        if (l.find("\"size\":437238") != std::string::npos && t >= 7000) full_shown = true;
    }
    EXPECT_TRUE(binned_shown);
    EXPECT_TRUE(full_shown);
}

// With the variable removed the program must locate the guide itself, which the test expects to
// work when run from the build folder. The first transcript line is shown on failure.
TEST(ScriptMode, HelpShowsTheGuidesContentsPage) {
    ::unsetenv("HVK_R4_GUIDE");
    const ScriptRun r = run_script("command 112\n");
    EXPECT_EQ(r.code, 0);
    // Run from its build folder, the program finds the guide in the source tree.
    EXPECT_TRUE(r.has(R"(/docs/guide/index.html","shown":true})")) << (r.lines.empty() ? "" : r.lines[0]);
    EXPECT_FALSE(r.has("\"event\":\"box\""));
}

// setenv with 1 overwrites any earlier value and stays in force for later tests in this process.
// The box must be dismissed by `box OK` for the run to end with 0.
TEST(ScriptMode, HelpWithoutTheGuideShowsTheBox) {
    ::setenv("HVK_R4_GUIDE", "/nonexistent/hvk_guide", 1);
    const ScriptRun r = run_script("command 112\nbox OK\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.has(R"("event":"help","path":"/nonexistent/hvk_guide/index.html","shown":false)"));
    EXPECT_TRUE(r.has(R"("event":"box","caption":"HVK_R2","text":"WinHelp failed!","buttons":"OK","icon":"error")"));
}

// Runs the program with the arguments; its exit code and what it printed.
ScriptRun run_plain(const std::string& args) {
    ScriptRun r;
    // stderr is merged into stdout so refusals land in r.lines too. The binary path is
    // single-quoted for the shell.
    FILE* p = popen(("'" + std::string(HVK_R4_BINARY) + "' " + args + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    // A line longer than 4095 characters arrives split over several entries; only a trailing
    // newline is stripped.
    while (fgets(buf, sizeof buf, p)) {
        std::string line = buf;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        r.lines.push_back(line);
    }
    // pclose returns a wait status; a program ended by a signal is recorded as -1.
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Hex ids in either case are accepted and printed in lower case, and the `--udev-rule=ID` form
// works as well as a separate argument.
TEST(CommandLine, UdevRuleForTheCamerasIds) {
    const ScriptRun r = run_plain("--udev-rule 1A2B:3c4d");
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0],
              R"(SUBSYSTEM=="usb", ATTR{idVendor}=="1a2b", ATTR{idProduct}=="3c4d", MODE="0660", GROUP="plugdev")");
    EXPECT_EQ(run_plain("--udev-rule=0471:0999").code, 0);
}

TEST(CommandLine, UdevRuleRefusesBadIds) {
    // The cases are a missing product id, a three-digit id, non-hex digits, and no argument at
    // all. Each must fail with exit 2 and print no rule.
    for (const char* bad : {"--udev-rule 1a2b", "--udev-rule 1a2b:3c4", "--udev-rule xyzw:3c4d", "--udev-rule"}) {
        const ScriptRun r = run_plain(bad);
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_TRUE(r.has("hvk_r4: --udev-rule needs")) << bad;
        EXPECT_FALSE(r.has("SUBSYSTEM")) << bad;
    }
}

// ---- The clock of script mode ----

TEST(ScriptClock, AVirtualClockCannotRunARealCamera) {
    // The combination is refused before anything starts, so not one event line is printed.
    const ScriptRun r = run_script("command 17\n", "--camera usb:1a2b:3c4d --clock virtual");
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.has("a virtual clock cannot run a real camera")) << (r.lines.empty() ? "" : r.lines[0]);
    EXPECT_FALSE(r.has("\"event\"")) << "nothing runs";
}

TEST(ScriptClock, UnknownClockOrEpochIsRefused) {
    // February 30 is not a date, an epoch without a time of day is refused, and so is an empty
    // clock after "=".
    for (const char* args : {"--clock fast", "--clock=", "--epoch 2025-02-30T00:00:00", "--epoch=tomorrow",
                             "--epoch 2025-01-01"}) {
        const ScriptRun r = run_script("command 17\n", args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_FALSE(r.has("\"event\"")) << args;
    }
}

// With a real camera (or when asked) a wait takes real time.
TEST(ScriptClock, RealClockIsTheDefaultWithAUsbCameraAndWaitsTakeRealTime) {
    // Real time is measured around the whole run with steady_clock, which wall-clock changes do
    // not move. Each box must also be stamped at 400 ms or later.
    for (const char* args : {"--camera usb:1a2b:3c4d", "--clock real"}) {
        const auto start = std::chrono::steady_clock::now();
        const ScriptRun r = run_script("wait 400\ncommand 17\n", args);
        const auto real_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.code, 0) << args;
        EXPECT_GE(real_ms, 400) << args;
        ASSERT_TRUE(r.has("\"event\":\"box\"")) << args;
        for (const auto& l : r.lines) {
            if (l.find("\"event\":\"box\"") != std::string::npos) {
                EXPECT_GE(line_time(l), 400) << args << l;
            }
        }
    }
}

TEST(ScriptClock, VirtualClockIsTheDefaultWithTheSimulator) {
    // 86400000 ms is one day, so the box stamped at that time shows the simulator runs on the
    // virtual clock unless told otherwise.
    const ScriptRun r = run_script("wait 86400000\ncommand 17\n", "--camera sim");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.has("{\"t\":86400000,\"event\":\"box\"")) << "a day passes on the virtual clock";
}

// DATE-OBS and TIME-OBS of an auto-saved one-second picture.
struct Stamp {
    std::string date, time;
};
// TZ stays set for the rest of the process. The FITS header is the first 2880-byte block, and each
// value is cut out 11 characters past its keyword's opening quote: 10 characters of date, 8 of
// time.
Stamp auto_saved_stamp(const std::string& args) {
    ::setenv("TZ", "UTC0", 1);   // local clock time is UT, as the stamps are
    const ScratchDir scratch_dir("hvk_script");
    const std::filesystem::path dir = scratch_dir.path();
    const ScriptRun r = run_script_with(dir, dir / "root",
                                        "command 12\ndialog 7 click 704\ndialog 7 type 105 1\n"
                                        "dialog 7 click 116\ndialog 7 click 1\n",
                                        args);
    EXPECT_EQ(r.code, 0) << args;
    // If the file is missing, the read fails and the header stays all spaces. Neither keyword is
    // then found and both stamp fields stay empty, so the date checks fail.
    std::ifstream f(dir / "root" / "autosave" / "IMG1.FIT", std::ios::binary);
    std::string header(2880, ' ');
    f.read(header.data(), 2880);
    std::filesystem::remove_all(dir);
    Stamp s;
    if (auto p = header.find("DATE-OBS= '"); p != std::string::npos) s.date = header.substr(p + 11, 10);
    if (auto p = header.find("TIME-OBS= '"); p != std::string::npos) s.time = header.substr(p + 11, 8);
    return s;
}

// gmtime_r gives UT in a caller-owned tm. "%Y-%m-%d" needs 10 characters plus the terminator,
// inside the 16-byte buffer.
std::string ut_date(std::time_t t) {
    char buf[16];
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

TEST(ScriptClock, CalendarStartsAtTheComputersTimeUnlessPinned) {
    // The date is taken before and after the run, so a run crossing midnight UT passes with either
    // date. With the epoch pinned at 12:00:00 the seconds may advance, so only the first 7
    // characters of the time are compared.
    const std::time_t before = std::time(nullptr);
    const Stamp now = auto_saved_stamp("--camera sim");
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(now.date == ut_date(before) || now.date == ut_date(after)) << now.date;

    const Stamp pinned = auto_saved_stamp("--camera sim --epoch 2031-07-04T12:00:00");
    EXPECT_EQ(pinned.date, "2031-07-04");
    EXPECT_EQ(pinned.time.substr(0, 7), "12:00:0") << pinned.time;
}

// ---- What a script may be ----

TEST(ScriptInput, NumbersOutOfRangeOrNotNumbersAreRefusedNamingTheLine) {
    for (const char* script : {"command 17\nwait 3000000000\n", "command 17\nwait abc\n", "command 17\nwait -5\n",
                               "command 17\nat 4294972296 key esc\n", "command 17\nclick 10 99999\n"}) {
        const ScriptRun r = run_script(script);
        EXPECT_EQ(r.code, 2) << script;
        EXPECT_TRUE(r.has("line 2: ")) << script << (r.lines.empty() ? "" : r.lines[0]);
        EXPECT_FALSE(r.has("\"event\"")) << "nothing runs: " << script;
    }
}

TEST(ScriptInput, LongWaitsAreWaitedInFull) {
    // 2147483647 is the largest signed 32-bit value; the box is stamped at exactly that virtual
    // time.
    const ScriptRun r = run_script("wait 2147483647\ncommand 17\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.has("{\"t\":2147483647,\"event\":\"box\"")) << "about 24.8 days on the virtual clock";
}

TEST(ScriptInput, OnlyRegularFilesPipesAndStandardInputAreRead) {
    const ScratchDir scratch_dir("hvk_script");
    const std::filesystem::path dir = scratch_dir.path();
    std::filesystem::create_directories(dir / "root");
    const std::string args = std::string(" ") + kScriptTestArgs;
    // A folder and /dev/zero, which never ends, are both refused. The "-" case then reads standard
    // input, which the shell redirects from a file.
    for (const std::string& where : {dir.string(), std::string("/dev/zero")}) {
        const ScriptRun r = run_program(dir / "root", "--script '" + where + "'" + args);
        EXPECT_EQ(r.code, 2) << where;
        EXPECT_TRUE(r.has("cannot read script")) << where;
    }
    std::ofstream(dir / "script.txt") << "command 17\n";
    const ScriptRun piped = run_program(dir / "root", "--script -" + args + " < '" + (dir / "script.txt").string() + "'");
    EXPECT_EQ(piped.code, 0);
    EXPECT_TRUE(piped.has("\"event\":\"box\""));

    // (16 << 20) + 1 newlines is one byte over the 16 MiB named in the message.
    std::ofstream(dir / "huge.txt") << std::string((16u << 20) + 1, '\n');
    const ScriptRun huge = run_program(dir / "root", "--script '" + (dir / "huge.txt").string() + "'" + args);
    EXPECT_EQ(huge.code, 2);
    EXPECT_TRUE(huge.has("larger than 16 MiB"));
    std::filesystem::remove_all(dir);
}

// ---- The transcript ----

TEST(ScriptTranscript, EveryLineIsValidJsonWhateverBytesTheTextsHold) {
    // The typed text mixes a Latin-1 é (0xe9), a UTF-8 é (c3 a9), a lone 0xff and the control
    // bytes 0x01 and 0x7f.
    const ScriptRun r = run_script(
        "command 24335\n"
        "dialog 14 type 101 Caf\xe9 \xc3\xa9t\xe9 \xff\x01\x7f end\n"
        "dialog 14 read 101\n"
        "dialog 14 close CANCEL\n"
        "dialog 99 type 1 \xe9\xc3\n");
    EXPECT_EQ(r.code, 2) << "the last line finds no dialog";
    ASSERT_FALSE(r.lines.empty());
    std::string typed, reason;
    for (const auto& l : r.lines) {
        json_check::Reader line(l);
        // Every line must parse as JSON, and Check returns an empty message for a valid one.
        ASSERT_EQ(line.Check(), "") << l;
        if (line.top["event"] == "control") typed = line.top["text"];
        if (line.top["event"] == "error") reason = line.top["reason"];
    }
    // UTF-8 as typed, every other byte as its Latin-1 character.
    EXPECT_EQ(typed, "Caf\xc3\xa9 \xc3\xa9t\xc3\xa9 \xc3\xbf\x01\x7f end");
    // The last script line ends in 0xe9 then a lone 0xc3, which is not valid UTF-8. Each byte is
    // shown as its Latin-1 character, so 0xe9 becomes c3 a9 and 0xc3 becomes c3 83.
    EXPECT_NE(reason.find("'dialog 99 type 1 \xc3\xa9\xc3\x83'"), std::string::npos) << reason;
}

}  // namespace
