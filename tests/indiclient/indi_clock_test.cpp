// Script mode takes the real clock for a mount behind an INDI server: the
// server and its mount work on real time. The choice is read from the settings
// file before the program starts; --clock still decides when given.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <string>

#include "indiclient/indi_commands.h"
#include "scope/scope_state.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/scratch_dir.h"
#include "support/script_runner.h"

namespace {

// The settings file of the process's data folder, written with each choice.
TEST(IndiClock, TheSettingsFileSaysWhetherTheIndiLinkIsChosen) {
    const char saved = telescope;
    const std::string path = settings_host_path(ini_file);
    std::remove(path.c_str());
    EXPECT_FALSE(settings_file_chooses_indi()) << "no settings file";
    for (const char c : {'i', 'l', 'b', 'n'}) {
        telescope = c;
        ASSERT_EQ(SaveINIFile(), 0);
        EXPECT_EQ(settings_file_chooses_indi(), c == 'i') << c;
    }
    // A record cut short is not read (the program rewrites it).
    telescope = 'i';
    ASSERT_EQ(SaveINIFile(), 0);
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(fileno(f), 100), 0);
    std::fclose(f);
    EXPECT_FALSE(settings_file_chooses_indi());
    std::remove(path.c_str());
    telescope = saved;
}

// A program whose settings choose the INDI link waits in real time without
// being told; told --clock virtual, it does not wait.
TEST(IndiClock, ScriptModeTakesTheRealClockWhenTheSettingsChooseIndi) {
    ScratchDir dir{"hvk_indi_clock"};
    const auto root = dir / "data";
    // The user's choice, made once in the program defaults and kept.
    const ScriptRun chosen =
        run_script_in(dir.path(), root, "command 121\ndialog 17 click 17150\ndialog 17 click 1\n");
    ASSERT_EQ(chosen.code, 0);
    struct Case {
        const char* args;
        bool real;
        int wait_ms;
    };
    // The virtual case waits a minute of script time: on the real clock that
    // could not be over in half of it.
    for (const Case c : {Case{"--camera sim", true, 1500}, Case{"--camera sim --clock virtual", false, 60000}}) {
        const auto start = std::chrono::steady_clock::now();
        const ScriptRun r =
            run_script_with(dir.path(), root, "wait " + std::to_string(c.wait_ms) + "\ncommand 17\n", c.args);
        const auto real_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.code, 0) << c.args;
        if (c.real) {
            EXPECT_GE(real_ms, c.wait_ms) << c.args;
        } else {
            EXPECT_LT(real_ms, c.wait_ms / 2) << c.args << ": a virtual wait takes no real time";
        }
    }
}

}  // namespace
