// The processing commands in script mode, as an observer automating the
// program would run them: the history box shows what was done, and Undo takes
// back the last step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/script_runner.h"

namespace {

TEST(ProcessScript, FiltersStretchesAndUndoShowInTheHistory) {
    const std::filesystem::path base = std::filesystem::path(std::getenv("HVK_R4_ROOT")) / "runs";
    const ScriptRun run = run_script_in(base / "process", base / "process-root",
                                        "command 3\n"          // Median Filter: the dialog's defaults
                                        "dialog 4 click 1\n"
                                        "command 106\n"        // Unsharp mask: radius 4, power 1
                                        "dialog 1 scroll 101 linedown\n"
                                        "dialog 1 click 1\n"
                                        "command 105\n"        // Invert
                                        "command 18\n"         // Gradient
                                        "key ctrl+u\n"         // undoes the gradient
                                        "command 17\n");       // Processing History
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.has(R"("text":"Median Filter : rad 1 ,power 0.6 \nUnsharp Mask : rad 4 ,power 1 \n)"
                        R"(Invert Image to Negative \n")"));
    EXPECT_FALSE(run.has("Gradient Filter"));
    EXPECT_FALSE(run.has("not available yet"));
}

TEST(ProcessScript, CancelledDialogsChangeNothing) {
    const std::filesystem::path base = std::filesystem::path(std::getenv("HVK_R4_ROOT")) / "runs";
    const ScriptRun run = run_script_in(base / "cancel", base / "cancel-root",
                                        "command 1\ndialog 3 click 2\n"
                                        "command 2\ndialog 2 click 2\n"
                                        "command 3\ndialog 4 click 2\n"
                                        "command 106\ndialog 1 click 2\n"
                                        "command 17\n");
    ASSERT_EQ(run.code, 0);
    // The history box shows an empty history.
    EXPECT_TRUE(run.has(R"("event":"box","caption":"HVK_R4","text":" \n")"));
}

}  // namespace
