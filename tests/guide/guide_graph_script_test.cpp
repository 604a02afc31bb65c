// Script-mode guiding runs in every mode (training, main-camera guiding and
// a self-guided exposure over the relay link; guider-camera guiding over the
// LX200 link): the `plot` lines of the guiding graph agree with the guide log
// the run wrote, and there is about one per correction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "guide/guide_log_reader.h"
#include "support/json_check.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// The number after "key": in a transcript line.
double number_after(const std::string& line, const std::string& key) {
    const auto at = line.find("\"" + key + "\":");
    if (at == std::string::npos) return -1;
    return std::strtod(line.c_str() + at + key.size() + 3, nullptr);
}

std::string title_of(const std::string& line) {
    const auto at = line.find("\"title\":\"");
    if (at == std::string::npos) return "";
    const auto end = line.find('"', at + 9);
    return line.substr(at + 9, end - at - 9);
}

// A guider-camera run: frames, the bright star near the top left picked,
// Start Guiding, stopped after a minute and a half.
const char* const kGuiderScript =
    "command 121\n"
    "dialog 17 click 17127\n"
    "dialog 17 click 1\n"
    "at 4000 dialog 24 click 824\n"
    "command 27\n"
    "dialog 24 click 823\n"
    "dialog 24 click 822\n"
    "dialog 24 picture 152 50\n"
    "box OK\n"
    "dialog 24 click 878\n"
    "at 95000 dialog 25 click 924\n";

struct Case {
    const char* name;
    const char* file;     // a stored script, or
    const char* text;     // the script itself
    std::vector<std::string> cameras;   // the guiding runs it makes, in order
};

class GuideGraphScript : public ::testing::TestWithParam<Case> {};

TEST_P(GuideGraphScript, PlotLinesAgreeWithTheGuideLog) {
    const Case& c = GetParam();
    const ScratchDir dir("hvk_graph_script");
    const fs::path root = dir / "root";
    const fs::path work = dir / "work";
    fs::create_directories(work);
    const fs::path out = dir / "transcript.txt";
    fs::path script = dir / "script.txt";
    if (c.file) {
        script = fs::path(HVK_TEST_DATA) / "transcripts" / c.file;
    } else {
        std::ofstream(script) << c.text;
    }
    const std::string cmd = "cd '" + work.string() + "' && HVK_R4_ROOT='" + root.string() + "' '" + HVK_R4_BINARY +
                            "' --headless --script '" + script.string() +
                            "' --camera sim --clock virtual --epoch 2025-01-01T18:50:00 > '" + out.string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    std::vector<std::string> plots;
    std::ifstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (l.find("\"event\":\"plot\"") == std::string::npos) continue;
        json_check::Reader j(l);
        EXPECT_EQ(j.Check(), "") << l;
        plots.push_back(l);
    }
    ASSERT_FALSE(plots.empty());

    std::vector<fs::path> logs;
    for (const auto& e : fs::directory_iterator(root / "guidelogs")) logs.push_back(e.path());
    ASSERT_EQ(logs.size(), 1u);
    const GuideLogRead log = read_guide_log(logs[0].string());
    ASSERT_EQ(log.problem, GuideLogProblem::None) << log.reason;

    // The last plot of each guiding run shows the whole run (it is shorter
    // than the span), so its RMS is the closing line's.
    std::map<std::string, std::string> last_by_title;
    for (const auto& p : plots) last_by_title[title_of(p)] = p;
    std::vector<std::string> cameras;
    long frames = 0;
    for (const GuideLogRun& r : log.runs) {
        if (r.training()) continue;
        cameras.push_back(r.camera);
        frames += static_cast<long>(r.samples.size());
        ASSERT_TRUE(r.closed) << r.camera;
        ASSERT_GT(r.corrections, 0) << r.camera;
        const std::string title = "Guiding, " + r.camera;
        ASSERT_TRUE(last_by_title.count(title)) << title;
        const std::string& p = last_by_title[title];
        EXPECT_NEAR(number_after(p, "RMS RA"), r.rms_x, 0.0015) << p;
        EXPECT_NEAR(number_after(p, "RMS Dec"), r.rms_y, 0.0015) << p;
        EXPECT_NE(p.find("{\"name\":\"RA\",\"points\":" + std::to_string(r.corrections)), std::string::npos)
            << p << "\n" << r.summary();
    }
    EXPECT_EQ(cameras, c.cameras);
    // One plot per frame, and a few for windows opening: not one per pixel or paint.
    EXPECT_LE(static_cast<long>(plots.size()), frames + 4 * static_cast<long>(cameras.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, GuideGraphScript,
    ::testing::Values(Case{"main_and_self", "guiding_relay.script", nullptr, {"main camera", "self-guiding"}},
                      Case{"guider", nullptr, kGuiderScript, {"guider camera"}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
