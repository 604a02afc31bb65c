// Blinking two pictures of the simulated sky taken a quarter of an hour apart,
// as an observer hunting a moving object would: the mount's drift between them
// is measured on the stars and the comparison moved onto the new picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/script_runner.h"
#include "support/transcript.h"

namespace {

TEST(BlinkScript, TheDriftBetweenTwoPicturesIsTakenOutBeforeBlinking) {
    const std::filesystem::path base = std::filesystem::path(std::getenv("HVK_R4_ROOT")) / "runs";
    // A short data folder: the comparison's path must fit its 49 characters.
    const std::filesystem::path root = base / "r";
    const std::string picture = "command 12\ndialog 7 click 704\ndialog 7 type 105 10\ndialog 7 click 1\n";
    const ScriptRun run = run_script_in(base / "b", root,
                                        picture + "key ctrl+q\n"   // saved as autosave/IMG1.FIT
                                        "wait 900000\n" + picture +
                                        "command 124\nfile " + (root / "autosave" / "IMG1.FIT").string() + "\n"
                                        "command 125\n"
                                        "dialog 21 read 104\n"
                                        "dialog 21 click 102\n"
                                        "dialog 21 read 105\n"
                                        "dialog 21 click 104\n"
                                        "dialog 21 read 105\n");
    ASSERT_EQ(run.code, 0);
    std::string align, aligned, unaligned;
    for (const auto& l : run.lines) {
        if (l.find(R"("dialog":21,"id":104)") != std::string::npos) align = l;
        if (l.find(R"("dialog":21,"id":105)") != std::string::npos) (aligned.empty() ? aligned : unaligned) = l;
    }
    EXPECT_NE(align.find(R"("checked":true)"), std::string::npos) << align;
    // The simulated mount drifts 0.02 and -0.01 sensor pixels a second: over
    // the 910 s from one picture to the next, 9.1 and -4.55 binned samples, so
    // the older comparison has each star 9.1 to the left of and 4.55 below
    // where the new picture has it.
    float x = 0, y = 0;
    std::string transcript;
    for (const auto& l : run.lines) transcript += l + "\n";
    ASSERT_EQ(std::sscanf(json_field(aligned, "text").c_str(), "Aligned: shift x %f, y %f", &x, &y), 2) << transcript;
    EXPECT_NEAR(x, -9.1, 0.3);
    EXPECT_NEAR(y, 4.55, 0.3);
    EXPECT_EQ(json_field(unaligned, "text"), "");
}

}  // namespace
