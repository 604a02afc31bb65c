// The guide log: one file per night in the data folder, a header block per
// run, one CSV line per correction with the reason when no pulse was sent, and
// a closing line with the run's RMS error.
#include "guide/guide_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

Correction Pulsed(int dx, int dy) {
    Correction c;
    c.dx = dx;
    c.dy = dy;
    c.ra = {true, 'e', dx, 250, NoPulse::None};
    c.dec.why = NoPulse::Small;
    return c;
}

class GuideLog : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(&backend);
        // Each test starts the night's file afresh, whatever guiding ran before.
        std::remove((platform::data_root() + "/guidelogs/" + guide_log_name(platform::calendar_now())).c_str());
    }
    void TearDown() override { platform::install(nullptr); }
    platform::headless::HeadlessBackend backend;
};

TEST_F(GuideLog, HeaderCorrectionsAndClosingRms) {
    guide_log_begin(GuideLogCamera::Guider, 500, "default: slewx 6", "0.030 px");
    guide_log_correction(100.5, 80.2, Pulsed(3000, 0));
    guide_log_correction(100.4, 80.2, Pulsed(-4000, 0));
    Correction glitch;
    glitch.dx = 9000;
    glitch.ra.why = glitch.dec.why = NoPulse::Glitch;
    guide_log_correction(91.0, 80.0, glitch);
    guide_log_lost(100.0, 80.0);
    const std::string path = guide_log_path();
    guide_log_end();
    EXPECT_FALSE(guide_log_open());
    const auto l = Lines(path);
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[0].rfind("# run start ", 0), 0u);
    EXPECT_NE(l[0].find("guider camera, exposure 500 ms"), std::string::npos);
    EXPECT_EQ(l[1], "# calibration default: slewx 6");
    EXPECT_EQ(l[2], "# thresholds 0.030 px");
    EXPECT_EQ(l[3], "ut,t_s,x,y,dx_px,dy_px,ra_dir,ra_ms,dec_dir,dec_ms,note");
    EXPECT_NE(l[4].find(",100.5,80.2,3.000,0.000,e,250,-,0,pulse small"), std::string::npos) << l[4];
    EXPECT_NE(l[6].find(",glitch glitch"), std::string::npos) << l[6];
    EXPECT_NE(l[7].find(",lost"), std::string::npos) << l[7];
    // RMS over the two frames that were not glitches: sqrt((9 + 16) / 2).
    EXPECT_NE(l[8].find("2 pulses, 1 lost, rms_x 3.536 px, rms_y 0.000 px"), std::string::npos) << l[8];
}

TEST_F(GuideLog, RunsAppendToTheSameNightFile) {
    guide_log_begin(GuideLogCamera::Main, 1000, "a", "b");
    guide_log_end();
    guide_log_begin(GuideLogCamera::TrainMain, 1000, "c", "d");
    guide_log_step(64.0, 60.0, 'n', 1000);
    guide_log_end();
    const auto l = Lines(guide_log_path());
    ASSERT_EQ(l.size(), 11u);
    EXPECT_NE(l[5].find("training, main camera"), std::string::npos);
    EXPECT_NE(l[9].find(",n,1000,-,0,training step"), std::string::npos) << l[9];
}

struct NightCase {
    int hour;
    const char* want;
};
class NightName : public ::testing::TestWithParam<NightCase> {};
// A night's morning hours go to the evening's file.
TEST_P(NightName, MorningBelongsToTheEvening) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const long long base = 1797120000;  // 2026-12-13 00:00:00 UTC
    EXPECT_EQ(guide_log_name(base + GetParam().hour * 3600LL), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Table, NightName,
                         ::testing::Values(NightCase{-3, "guide_2026-12-12.txt"}, NightCase{5, "guide_2026-12-12.txt"},
                                           NightCase{13, "guide_2026-12-13.txt"}, NightCase{23, "guide_2026-12-13.txt"}),
                         [](const auto& tpi) { return "Hour" + std::to_string(tpi.param.hour + 3); });

}  // namespace

namespace {

// A training's closing line counts the pulses it gave (a step whose pulse had
// no length gave none) and the run records the calibration it leaves.
TEST_F(GuideLog, TrainingCountsItsPulsesAndRecordsTheNewCalibration) {
    guide_log_begin(GuideLogCamera::TrainMain, 1000, "slewx 2 px/s", "training time 1 s");
    guide_log_step(64.0, 62.0, 'n', 1000);
    guide_log_step(64.0, 60.0, 'n', 1000);
    guide_log_step(64.0, 60.0, 's', -1000);
    guide_log_result("trained: slewx 3 px/s");
    guide_log_end();
    const auto l = Lines(guide_log_path());
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[l.size() - 2], "# result trained: slewx 3 px/s");
    EXPECT_NE(l.back().find(", 0 corrections, 2 pulses, 0 lost"), std::string::npos) << l.back();
}

}  // namespace
