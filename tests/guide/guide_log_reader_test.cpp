// Reading guide logs back: a log the program wrote comes back run by run
// with its samples and closing figures; a damaged log names the line and the
// fault; a file that is no guide log is told apart; a last line cut short by
// a crash is left out and the runs before it stand.
#include "guide/guide_log_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "guide/guide_log.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "support/scratch_dir.h"

namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits on line ends, which are dropped; a last line without a line end is still kept.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Every line gets a "\n", so a rebuilt text always ends with a line end.
std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// A pulse counts as sent only when its length is positive; otherwise the axis is marked Small.
Correction pulsed(int dx, int dy, char ra, int ra_ms, char dec, int dec_ms) {
    Correction c;
    c.dx = dx;
    c.dy = dy;
    c.ra = {ra_ms > 0, ra, dx, ra_ms, ra_ms > 0 ? NoPulse::None : NoPulse::Small};
    c.dec = {dec_ms > 0, dec, dy, dec_ms, dec_ms > 0 ? NoPulse::None : NoPulse::Small};
    return c;
}

// A night's file written by the program: a guider run with pulses, a glitch
// and a lost star, then a training, then a main-camera run.
class GuideLogReader : public ::testing::Test {
protected:
    void SetUp() override {
        // A data folder of its own, so the night's file holds this test's runs only.
        if (const char* r = std::getenv("HVK_R4_ROOT")) saved_root = r;
        scratch.MakeDataRoot();
        // The headless backend supplies the clock, so each AdvanceClock(500) puts the next sample
        // half a second later.
        platform::install(&backend);
        guide_log_begin(GuideLogCamera::Guider, 500, "default: slewx 6 px/s", "0.030 px, glitch > 8.000 px");
        backend.AdvanceClock(500);
        // The checks below show 1200 read back as 1.2 px, and the south pulse of 40 ms read back
        // as -40; the west pulse on the next line reads back as -70.
        guide_log_correction(251.3, 140.2, pulsed(1200, -300, 'e', 160, 's', 40));
        backend.AdvanceClock(500);
        guide_log_correction(251.4, 140.0, pulsed(-500, 0, 'w', 70, 0, 0));
        backend.AdvanceClock(500);
        Correction g;
        // 11.2 px lies beyond the 8 px glitch limit written in the header, and both axes are
        // marked Glitch.
        g.dx = 11200;
        g.ra.why = g.dec.why = NoPulse::Glitch;
        guide_log_correction(240.1, 140.0, g);
        backend.AdvanceClock(500);
        guide_log_lost(251.4, 140.0);
        guide_log_end();
        guide_log_begin(GuideLogCamera::TrainMain, 1000, "slewx 6", "0.1 px");
        guide_log_step(64.0, 60.0, 'n', 1000);
        guide_log_step(64.0, 66.0, 's', 1000);
        guide_log_result("slewx 6 px/s, slewy 6 px/s");
        guide_log_end();
        guide_log_begin(GuideLogCamera::Main, 2000, "slewx 6", "0.1 px");
        guide_log_correction(100.0, 100.0, pulsed(100, 200, 0, 0, 0, 0));
        path = guide_log_path();
        guide_log_end();
        // The written file is kept whole for the tests below to cut and damage.
        text = read_text(path);
    }
    void TearDown() override {
        platform::install(nullptr);
        ::setenv("HVK_R4_ROOT", saved_root.c_str(), 1);
    }
    ScratchDir scratch{"hvk_log_reader"};
    std::string saved_root;
    platform::headless::HeadlessBackend backend;
    std::string path, text;
};

TEST_F(GuideLogReader, ReadsBackWhatTheProgramWrote) {
    const GuideLogRead log = read_guide_log(path);
    ASSERT_EQ(log.problem, GuideLogProblem::None) << log.line << ": " << log.reason;
    EXPECT_FALSE(log.last_line_cut);
    ASSERT_EQ(log.runs.size(), 3u);

    const GuideLogRun& g = log.runs[0];
    EXPECT_EQ(g.line, 1);
    EXPECT_EQ(g.camera, "guider camera");
    EXPECT_EQ(g.exposure_ms, 500);
    EXPECT_EQ(g.calibration, "default: slewx 6 px/s");
    EXPECT_EQ(g.thresholds, "0.030 px, glitch > 8.000 px");
    ASSERT_EQ(g.samples.size(), 4u);
    EXPECT_EQ(g.samples[0].kind, plot::GuideKind::Correction);
    EXPECT_DOUBLE_EQ(g.samples[0].dx, 1.2);
    EXPECT_DOUBLE_EQ(g.samples[0].dy, -0.3);
    EXPECT_EQ(g.samples[0].ra_ms, 160);
    EXPECT_EQ(g.samples[0].dec_ms, -40);
    EXPECT_EQ(g.samples[1].ra_ms, -70);
    EXPECT_EQ(g.samples[1].dec_ms, 0);
    EXPECT_EQ(g.samples[2].kind, plot::GuideKind::Glitch);
    EXPECT_EQ(g.samples[3].kind, plot::GuideKind::Lost);
    EXPECT_LT(g.samples[0].t_s, g.samples[3].t_s);
    EXPECT_TRUE(g.closed);
    // Three corrections: the two pulsed ones and the glitch, with the lost star counted apart.
    // Three pulses: east and south in the first correction, then west.
    EXPECT_EQ(g.corrections, 3);
    EXPECT_EQ(g.pulses, 3);
    EXPECT_EQ(g.lost, 1);
    // The closing line's RMS and the samples' agree.
    const plot::GuideRms rms = plot::guide_rms(g.samples, 0, 1e9);
    EXPECT_NEAR(g.rms_x, rms.ra, 0.0005);
    EXPECT_NEAR(g.rms_y, rms.dec, 0.0005);
    EXPECT_NE(g.summary().find("guider camera, exposure 500 ms: 3 corrections, 3 pulses, 1 lost, rms_x"),
              std::string::npos)
        << g.summary();

    const GuideLogRun& t = log.runs[1];
    EXPECT_TRUE(t.training());
    EXPECT_EQ(t.training_steps, 2);
    EXPECT_TRUE(t.samples.empty());
    EXPECT_EQ(t.result, "slewx 6 px/s, slewy 6 px/s");
    EXPECT_EQ(log.runs[2].camera, "main camera");
    EXPECT_EQ(log.runs[2].samples.size(), 1u);
}

TEST_F(GuideLogReader, ARunWithoutItsClosingLineStands) {
    auto l = lines_of(text);
    l.pop_back();   // the main-camera run's closing line: the program stopped
    const GuideLogRead log = parse_guide_log(join(l));
    ASSERT_EQ(log.problem, GuideLogProblem::None) << log.reason;
    ASSERT_EQ(log.runs.size(), 3u);
    EXPECT_FALSE(log.runs[2].closed);
    EXPECT_NE(log.runs[2].summary().find("1 corrections, not closed"), std::string::npos) << log.runs[2].summary();
}

TEST_F(GuideLogReader, ALastLineCutShortIsLeftOut) {
    auto l = lines_of(text);
    l.pop_back();
    // After the closing line is dropped, the first 14 characters of the last figure line are
    // appended again without a line end. The reader must skip only that fragment and keep the one
    // whole sample.
    const std::string cut = join(l) + l.back().substr(0, 14);   // half a line of figures, no line end
    const GuideLogRead log = parse_guide_log(cut);
    ASSERT_EQ(log.problem, GuideLogProblem::None) << log.reason;
    EXPECT_TRUE(log.last_line_cut);
    ASSERT_EQ(log.runs.size(), 3u);
    EXPECT_EQ(log.runs[2].samples.size(), 1u);
    // A whole last line without its line end is read.
    std::string whole = text;
    // Only the final "\n" is removed, so the closing line is still whole and the run still reads
    // as closed.
    whole.pop_back();
    const GuideLogRead w = parse_guide_log(whole);
    ASSERT_EQ(w.problem, GuideLogProblem::None);
    EXPECT_FALSE(w.last_line_cut);
    EXPECT_TRUE(w.runs[2].closed);
}

// Each damage on one line: the line is named and nothing is read.
TEST_F(GuideLogReader, DamagedLinesAreNamed) {
    const auto good = lines_of(text);
    ASSERT_GE(good.size(), 12u);
    const std::string data = good[4];   // the first line of figures
    // Splits the first figure line on commas and replaces one 0-based field: 0 is ut, 1 t_s, 4
    // dx_px, 6 ra_dir, 7 ra_ms and 10 note.
    auto field_replaced = [&](int field, const std::string& by) {
        std::vector<std::string> f;
        std::stringstream s(data);
        for (std::string x; std::getline(s, x, ',');) f.push_back(x);
        f[static_cast<std::size_t>(field)] = by;
        std::string out;
        for (std::size_t i = 0; i < f.size(); ++i) out += (i ? "," : "") + f[i];
        return out;
    };
    const struct {
        std::size_t line;   // 0-based line replaced
        std::string by;
        const char* reason;
    } cases[] = {
        {4, field_replaced(1, "nan"), "seconds since the start"},
        {4, field_replaced(1, "1e3"), "seconds since the start"},
        {4, field_replaced(4, "0x10"), "an error is not a number"},
        {4, field_replaced(4, "99999999999999999999999"), "an error is not a number"},
        {4, field_replaced(7, "-160"), "a pulse is not a number"},
        {4, field_replaced(7, "99999999999"), "a pulse is not a number"},
        {4, field_replaced(6, "x"), "direction"},
        {4, field_replaced(6, "-"), "disagree"},
        {4, field_replaced(10, "pulse sideways"), "note"},
        {4, field_replaced(0, "25:00:00"), "HH:MM:SS"},
        {4, data + ",extra", "12 fields"},
        {4, "", "fields"},
        {4, std::string(2000, '1'), "too long"},
        {4, "21:03:06,0.5,1,\x01,", "control character"},
        {5, field_replaced(1, "0.000"), "go back"},
        {1, "# calibrated", "calibration line"},
        {3, "ut,t_s,x,y", "column line"},
        {8, "# run end yesterday", "closing line"},
        {8, "# run end 2025-01-01 18:50:02 UT, 3 corrections, 3 pulses, 1 lost, rms_x -1.000 px, rms_y 0.1 px",
         "closing line"},
        {8, "# whatever", "comment line"},
        {9, "# run start 2025-01-01 18:50:02 UT, a kettle, exposure 1 ms", "no camera"},
        {9, "# run start 2025-13-01 18:50:02 UT, main camera, exposure 1 ms", "start time"},
        {9, "not a run", "starts no run"},
    };
    for (const auto& c : cases) {
        auto l = good;
        l[c.line] = c.by;
        const GuideLogRead log = parse_guide_log(join(l));
        EXPECT_EQ(log.problem, GuideLogProblem::Damaged) << c.by;
        // The reported line is 1-based, hence index plus one.
        EXPECT_EQ(log.line, static_cast<int>(c.line) + 1) << c.by << ": " << log.reason;
        EXPECT_NE(log.reason.find(c.reason), std::string::npos) << c.by << ": " << log.reason;
        // Even the whole runs before the damaged line are dropped.
        EXPECT_TRUE(log.runs.empty()) << c.by;
    }
}

TEST(GuideLogForeign, FilesThatAreNoGuideLog) {
    const std::string cases[] = {
        "",
        "hello\n",
        "SIMPLE  =                    T / a FITS file\n",
        std::string("BM\x36\x00\x00\x00\x00\x00", 8),
        "ut,t_s,x,y,dx_px,dy_px,ra_dir,ra_ms,dec_dir,dec_ms,note\n21:03:06,0.512,1,1,0,0,-,0,-,0,small small\n",
        std::string(5000, '#'),
        "\n# run start 2025-01-01 18:50:00 UT, main camera, exposure 1 ms\n",
    };
    for (const std::string& c : cases) {
        const GuideLogRead log = parse_guide_log(c);
        // Only the first 20 characters of the case are printed, which keeps the long and binary
        // cases readable.
        EXPECT_EQ(log.problem, GuideLogProblem::Foreign) << c.substr(0, 20);
        EXPECT_FALSE(log.reason.empty());
        EXPECT_TRUE(log.runs.empty());
    }
}

TEST(GuideLogForeign, MissingAndOversizedFiles) {
    EXPECT_EQ(read_guide_log("/nonexistent/guide.txt").problem, GuideLogProblem::Unreadable);
    const std::string big(kMaxGuideLogBytes + 1, '#');
    // The same all-'#' content is Foreign at 5000 bytes, so TooLarge here shows the size is judged
    // before the content.
    EXPECT_EQ(parse_guide_log(big).problem, GuideLogProblem::TooLarge);
}

}  // namespace
