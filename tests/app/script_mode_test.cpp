// The program run as an observer automates it: a script in, a transcript out.
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/scratch_dir.h"
#include "support/script_runner.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

ScriptRun run_script(const std::string& script, const std::string& extra_args = "") {
    const ScratchDir dir("hvk_script");
    return run_script_in(dir.path(), dir / "root", script, extra_args);
}

TEST(ScriptMode, ProcessingHistoryShowsItsBox) {
    const ScriptRun r = run_script("# the observer looks at the history\ncommand 17\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.has(R"("event":"box","caption":"HVK_R4","text":" \n","buttons":"OK")")) << r.lines.size();
}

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

TEST(ScriptMode, LineForNoOpenDialogEndsTheRun) {
    const ScriptRun r = run_script("dialog 7 click 1\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.has("\"event\":\"error\",\"line\":1"));
}

TEST(ScriptMode, BadScriptAndBadCameraAreRefused) {
    EXPECT_EQ(run_script("at soon key a\n").code, 2);
    EXPECT_EQ(run_script("command 17\n", "--camera firewire").code, 2);
    EXPECT_EQ(run_script("command 17\n", "--camera usb:1a2b:3c4d").code, 0);
}

TEST(ScriptMode, ExitEndsTheProgram) {
    const ScriptRun r = run_script("key alt+x\ncommand 17\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.has("\"event\":\"box\""));
}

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

TEST(ScriptMode, HelpShowsTheGuidesContentsPage) {
    ::unsetenv("HVK_R4_GUIDE");
    const ScriptRun r = run_script("command 112\n");
    EXPECT_EQ(r.code, 0);
    // Run from its build folder, the program finds the guide in the source tree.
    EXPECT_TRUE(r.has(R"(/docs/guide/index.html","shown":true})")) << (r.lines.empty() ? "" : r.lines[0]);
    EXPECT_FALSE(r.has("\"event\":\"box\""));
}

TEST(ScriptMode, HelpWithoutTheGuideShowsTheBox) {
    ::setenv("HVK_R4_GUIDE", "/nonexistent/hvk_guide", 1);
    const ScriptRun r = run_script("command 112\nbox OK\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.has(R"("event":"help","path":"/nonexistent/hvk_guide/index.html","shown":false)"));
    EXPECT_TRUE(r.has(R"("event":"box","caption":"HVK_R2","text":"WinHelp failed!","buttons":"OK","icon":"error")"));
}

// Runs the program with the arguments; its exit code and what it printed.
ScriptRun run_program(const std::string& args) {
    ScriptRun r;
    FILE* p = popen(("'" + std::string(HVK_R4_BINARY) + "' " + args + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (fgets(buf, sizeof buf, p)) {
        std::string line = buf;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        r.lines.push_back(line);
    }
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(CommandLine, UdevRuleForTheCamerasIds) {
    const ScriptRun r = run_program("--udev-rule 1A2B:3c4d");
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0],
              R"(SUBSYSTEM=="usb", ATTR{idVendor}=="1a2b", ATTR{idProduct}=="3c4d", MODE="0660", GROUP="plugdev")");
    EXPECT_EQ(run_program("--udev-rule=0471:0999").code, 0);
}

TEST(CommandLine, UdevRuleRefusesBadIds) {
    for (const char* bad : {"--udev-rule 1a2b", "--udev-rule 1a2b:3c4", "--udev-rule xyzw:3c4d", "--udev-rule"}) {
        const ScriptRun r = run_program(bad);
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_TRUE(r.has("hvk_r4: --udev-rule needs")) << bad;
        EXPECT_FALSE(r.has("SUBSYSTEM")) << bad;
    }
}

}  // namespace
