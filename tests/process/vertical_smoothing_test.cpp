#include "process/vertical_smoothing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera/vertical_smoothing.h"
#include "core/state.h"
#include "platform/paths.h"
#include "support/display_refresh.h"
#include "support/script_runner.h"

namespace {

// Planes in the binned geometry (the default), filled with a pattern whose
// rows differ, and an empty history.
class VerticalSmoothing : public ::testing::Test {
protected:
    void SetUp() override {
        init_planes();
        std::memset(process_info, 0, sizeof process_info);
        for (long i = 0; i < kPlaneSamples; ++i) {
            const long y = i / width1, x = i % width1;
            image_int[i] = static_cast<unsigned short>((y * y * 37 + x * 101) % 65536);
        }
        std::fill(std::begin(undo_int), std::end(undo_int), 1);
    }
    unsigned short& at(unsigned short* p, int y, int x) { return p[y * width1 + x]; }
};

// What one run must give: rows averaged with the row below (down) or above (up), from row st.
std::vector<unsigned short> expected(const std::vector<unsigned short>& src, bool down, int st) {
    std::vector<unsigned short> out = src;
    const int w = width1;
    for (int y = st; y < height1; ++y) {
        const int other = down ? y + 1 : y - 1;
        if (other < st || other >= height1) continue;
        for (int x = 0; x < width2; ++x) out[y * w + x] = static_cast<unsigned short>((src[y * w + x] + src[other * w + x]) / 2);
    }
    return out;
}

TEST_F(VerticalSmoothing, AlternatesDirectionAndKeepsAnUndoCopy) {
    struct Case {
        const char* name;
        int geometry_binned;
        bool labelled;
    };
    const Case cases[] = {
        {"binned", 1, false},
        {"full frame", 0, false},
        {"binned with label", 1, true},
        {"full frame with label", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        binned = c.geometry_binned;
        RZ_binned();
        venetian_flipflop = 0;
        if (c.labelled) std::fill_n(image_int, 6, 17);
        const int st = c.labelled ? 10 : 0;
        const std::vector<unsigned short> original(image_int, image_int + kPlaneSamples);
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            const std::vector<unsigned short> src(image_int, image_int + kPlaneSamples);
            venetian_blind(image_int, undo_int);
            const bool down = run % 2 == 0;
            EXPECT_EQ(venetian_flipflop, down ? 1 : 0);
            const std::vector<unsigned short> want = expected(src, down, st);
            for (long i = 0; i < intlength; ++i) ASSERT_EQ(image_int[i], want[i]) << "row " << i / width1 << " column " << i % width1;
            for (long i = 0; i < intlength; ++i) ASSERT_EQ(undo_int[i], src[i]) << i;
            EXPECT_EQ(std::string(process_info[run]), "Vertical Smoothing Filter");
        }
        // The last column and the label band never change.
        for (int y = 0; y < height1; ++y) ASSERT_EQ(at(image_int, y, width2), original[y * width1 + width2]) << y;
        if (c.labelled) {
            for (long i = 0; i < 10L * width1; ++i) ASSERT_EQ(image_int[i], original[i]) << i;
        }
    }
}

TEST_F(VerticalSmoothing, FirstRunAveragesWithTheRowBelow) {
    // Rows of constant values 0, 100, 200, …: each row becomes the mean of itself and the next.
    for (int y = 0; y < height1; ++y)
        for (int x = 0; x < width1; ++x) at(image_int, y, x) = static_cast<unsigned short>(100 * y + (x == width2 ? 7 : 0));
    venetian_blind(image_int, undo_int);
    EXPECT_EQ(at(image_int, 0, 0), 50);
    EXPECT_EQ(at(image_int, 10, 3), 1050);
    EXPECT_EQ(at(image_int, height2, 3), 100 * height2);   // last row unchanged
    EXPECT_EQ(at(image_int, 10, width2), 1007);            // last column unchanged
    venetian_blind(image_int, undo_int);
    EXPECT_EQ(at(image_int, 0, 0), 50);                     // first row unchanged on the way up
    EXPECT_EQ(at(image_int, 10, 3), (1050 + 950) / 2);
}

TEST_F(VerticalSmoothing, CommandSmoothsTheShownPlaneAndRebindsThePlanes) {
    // An image shown from the trial plane, with undo pointing at the save plane.
    std::copy(std::begin(image_int), std::end(image_int), trial_int);
    std::fill(std::begin(image_int), std::end(image_int), 3);
    image.fred3 = &trial_int;
    undo.fred3 = &save_int;
    const std::vector<unsigned short> src(trial_int, trial_int + kPlaneSamples);
    EXPECT_TRUE(RefreshesDisplay(venetian_enhance));
    EXPECT_EQ(image.fred3, &image_int);
    EXPECT_EQ(undo.fred3, &undo_int);
    const std::vector<unsigned short> want = expected(src, true, 0);
    for (long i = 0; i < intlength; ++i) ASSERT_EQ(trial_int[i], want[i]) << i;
    for (long i = 0; i < intlength; ++i) ASSERT_EQ(save_int[i], src[i]) << i;
    EXPECT_EQ(image_int[500], 3);
    EXPECT_EQ(std::string(process_info[0]), "Vertical Smoothing Filter");
}

}  // namespace

namespace {

int display_writes(const ScriptRun& run) {
    int n = 0;
    for (const auto& l : run.lines) {
        if (l.find("\"file-written\"") != std::string::npos && l.find("hvk_r4.bmp") != std::string::npos) ++n;
    }
    return n;
}

// The menu command, as a user chooses it, shows its result: the display file
// is written once more than when the program only starts and idles.
TEST(VerticalSmoothingCommand, ScriptModeRewritesTheDisplayFile) {
    const std::filesystem::path base = std::filesystem::path(std::getenv("HVK_R4_ROOT")) / "runs";
    const ScriptRun idle = run_script_in(base / "idle", base / "idle-root", "wait 10\n");
    const ScriptRun smoothed = run_script_in(base / "cmd", base / "cmd-root", "wait 10\ncommand 127\n");
    ASSERT_EQ(idle.code, 0);
    ASSERT_EQ(smoothed.code, 0);
    EXPECT_EQ(display_writes(smoothed), display_writes(idle) + 1);
}

}  // namespace
