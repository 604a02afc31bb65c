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

TEST(ProcessScript, UndoTakesBackOnlyTheChangeItHasACopyOf) {
    // Stretch, median, unsharp mask, then Ctrl+U three times: the first Undo
    // takes back the unsharp mask; the picture stays stretched and median
    // filtered, so the history keeps both lines and further Undos do nothing.
    const std::filesystem::path base = std::filesystem::path(std::getenv("HVK_R4_ROOT")) / "runs";
    const ScriptRun run = run_script_in(base / "undo", base / "undo-root",
                                        "command 1\ndialog 3 click 1\n"
                                        "command 3\ndialog 4 click 1\n"
                                        "command 106\ndialog 1 scroll 101 linedown\ndialog 1 click 1\n"
                                        "key ctrl+u\nkey ctrl+u\nkey ctrl+u\n"
                                        "command 17\n");
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.has(R"("text":"Normal Stretch : max 255 ,min 0 \nMedian Filter : rad 1 ,power 0.6 \n")"));
    // With nothing left to undo the command is greyed: a script cannot choose it.
    const ScriptRun greyed = run_script_in(base / "undo2", base / "undo2-root",
                                           "command 105\nkey ctrl+u\ncommand 9\n");
    EXPECT_EQ(greyed.code, 2);
    EXPECT_TRUE(greyed.has("command 9 is greyed"));
}

TEST(ProcessScript, NormalStretchBoxesOnlyShowTheLevels) {
    const std::filesystem::path base = std::filesystem::path(std::getenv("HVK_R4_ROOT")) / "runs";
    // Typing into the level boxes is refused: nothing typed there was ever used.
    for (const char* box : {"101", "104"}) {
        const ScriptRun typed = run_script_in(base / ("type" + std::string(box)), base / "type-root",
                                              "command 1\ndialog 3 type " + std::string(box) + " 40\n");
        EXPECT_EQ(typed.code, 2) << box;
        EXPECT_TRUE(typed.has("has no edit field " + std::string(box))) << box;
    }
    // The scroll bars set the levels and the boxes show them; Help says so.
    const ScriptRun run = run_script_in(base / "normal", base / "normal-root",
                                        "command 1\n"
                                        "dialog 3 scroll 102 pagedown\n"
                                        "dialog 3 read 101\n"
                                        "dialog 3 click 9\n"
                                        "dialog 3 click 1\n"
                                        "command 17\n");
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.has(R"("id":101,"text":"10")"));
    EXPECT_TRUE(run.has(R"("caption":"HVK_R4 - Normal Stretch")"));
    EXPECT_TRUE(run.has("The black and white boxes show the levels the scroll bars set."));
    EXPECT_FALSE(run.has("button to activate"));
    EXPECT_TRUE(run.has("Normal Stretch : max 255 ,min 10"));
}

}  // namespace
