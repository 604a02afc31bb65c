// Focusing by hand from a script: focus mode runs while the telescope
// dialog's focuser is held, and each frame's `focus` event shows the star
// shrink towards focus and grow past it; autofocus from the menu reports its
// result and its V-curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/script_runner.h"
#include "support/transcript.h"

namespace {

// The LX200 link chosen; the focus frame centred on the brightest unsaturated
// star of the simulated sky (column 195, row 154: image point 98, 77 of the
// binned test picture); the focuser run out fast for a second.
const std::string kSetUp =
    "command 121\n"
    "dialog 17 click 17127\n"
    "dialog 17 click 1\n"
    "command 25\n"
    "click 98 77\n"
    "command 24\n"
    "dialog 18 scroll 124 lineup\n"
    "wait 1000\n"
    "dialog 18 scroll 124 endscroll\n"
    "dialog 18 click 126\n";

// Half-second focus frames without gain.
const std::string kFocusFrames =
    "dialog 7 click 703\n"
    "dialog 7 type 105 5\n"
    "dialog 7 scroll 124 pagedown\n";

std::vector<std::string> events(const ScriptRun& r, const std::string& event) {
    std::vector<std::string> out;
    for (const std::string& l : r.lines)
        if (l.find("\"event\":\"" + event + "\"") != std::string::npos) out.push_back(l);
    return out;
}

TEST(FocusScript, TheStarShrinksTowardsFocusAndGrowsPastIt) {
    const ScratchDir dir("hvk_focus_script");
    // Focus mode for 24 s while the focuser runs back in slowly for 20 s,
    // through focus (10 s in) and as far out again on the other side.
    const std::string script = kSetUp +
                                "at 2000 dialog 18 scroll 124 linedown\n"
                                "at 22000 dialog 18 scroll 124 endscroll\n"
                                "at 24000 dialog 7 click 108\n"
                                "command 12\n" +
                                kFocusFrames +
                                "dialog 7 click 107\n"
                                "dialog 7 click 2\n"
                                "dialog 18 click 2\n";
    const ScriptRun r = run_script_in(dir.path(), dir / "root", script);
    ASSERT_EQ(r.code, 0);
    std::vector<double> hfd;
    for (const std::string& l : events(r, "focus")) {
        const double h = json_number(l, "hfd");
        ASSERT_FALSE(std::isnan(h)) << l;
        // Every figure is there, in pixels and counts.
        for (const char* key : {"fwhm_x", "fwhm_y", "peak"}) EXPECT_GT(json_number(l, key), 0) << l;
        hfd.push_back(h);
    }
    ASSERT_GE(hfd.size(), 12u);
    const auto best = std::min_element(hfd.begin(), hfd.end());
    const std::size_t at = static_cast<std::size_t>(best - hfd.begin());
    ASSERT_GT(at, 2u);
    ASSERT_LT(at, hfd.size() - 3);
    // Sharp at the bottom, wide at both ends, and falling then rising on the
    // way (each frame no more than a little against the trend).
    EXPECT_LT(*best, 3.5);
    EXPECT_GT(hfd.front(), 3 * *best);
    EXPECT_GT(hfd.back(), 3 * *best);
    for (std::size_t i = 1; i < at; ++i) EXPECT_LT(hfd[i], hfd[i - 1] + 0.2) << i;
    for (std::size_t i = at + 1; i < hfd.size(); ++i) EXPECT_GT(hfd[i], hfd[i - 1] - 0.2) << i;
    // The assistant opened with focus mode and went with the camera dialog.
    EXPECT_TRUE(r.has("\"event\":\"dialog-open\",\"id\":40,\"caption\":\"Focus Assistant\""));
    // Its graph reported itself with the frames and the best HFD.
    const auto plots = events(r, "plot");
    ASSERT_FALSE(plots.empty());
    EXPECT_EQ(json_field(plots.back(), "title"), "Star size of each focus frame");
    EXPECT_NEAR(json_number(plots.back(), "best HFD"), *best, 0.006);
}

TEST(FocusScript, AutofocusFromTheMenuReportsItsResult) {
    const ScratchDir dir("hvk_focus_script");
    const std::string script = kSetUp + "dialog 18 click 2\ncommand 12\n" + kFocusFrames +
                               "dialog 7 click 2\n"
                               "command 1972\n";
    const ScriptRun r = run_script_in(dir.path(), dir / "root", script);
    ASSERT_EQ(r.code, 0);
    const auto result = events(r, "autofocus");
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(json_field(result[0], "result"), "done");
    const double hfd = json_number(result[0], "hfd");
    EXPECT_LT(hfd, 3.3);
    EXPECT_NEAR(json_number(result[0], "fit_hfd"), hfd, 0.3);
    // Every frame it took is a focus event, and the last is the check at the best position.
    const auto frames = events(r, "focus");
    ASSERT_GE(frames.size(), 2 * json_number(result[0], "points"));
    EXPECT_NEAR(json_number(frames.back(), "hfd"), hfd, 0.3);
    const auto plots = events(r, "plot");
    ASSERT_FALSE(plots.empty());
    EXPECT_EQ(json_field(plots.back(), "title"), "Autofocus V-curve");
}

}  // namespace
