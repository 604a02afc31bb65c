// The guiding graph as the user meets it: its own window with the span to
// choose, one `plot` line per change, the pixel scale in Program Defaults
// (kept in the desktop preferences, not the settings file), and the
// guide-log viewer on a good, a damaged and a foreign file.
#include "guide/guide_graph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/command_ids.h"
#include "defaults/defaults_dialog.h"
#include "guide/guide_log.h"
#include "guide/guide_log_viewer.h"
#include "platform/desktop_prefs.h"
#include "support/headless_fixture.h"
#include "support/scratch_dir.h"
#include "ui/main_window.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Correction small(int dx, int dy) {
    Correction c;
    c.dx = dx;
    c.dy = dy;
    return c;
}

class GuideGraph : public HeadlessApp {
protected:
    // Keeps the caller's HVK_R4_ROOT so TearDown can put it back after this test has run on its
    // scratch data root.
    void SetUp() override {
        if (const char* r = std::getenv("HVK_R4_ROOT")) saved_root = r;
        data = scratch.MakeDataRoot();
        HeadlessApp::SetUp();
        // Span 5 and no pixel scale are fixed before Start, and an empty main-camera run is begun
        // and ended, so every test starts from the same graph settings and an empty history.
        set_guide_graph_span(5);
        set_guide_pixel_scale(0);
        guide_history_begin("main camera");
        guide_history_end();
        Start();
    }
    void TearDown() override {
        // Both windows are closed before the base class tears the app down.
        close_guide_graph();
        close_guide_log_viewer();
        HeadlessApp::TearDown();
        ::setenv("HVK_R4_ROOT", saved_root.c_str(), 1);
    }
    // Counts the plot events the headless backend has recorded so far; tests compare counts taken
    // before and after a step.
    std::size_t Plots() const { return backend.Events("plot").size(); }
    // Desktop preferences live in the data folder's autosave directory beside the settings file.
    std::string Prefs() const { return read_text(data / "autosave" / "desktop.ini"); }
    // A guide log written by the program: a guider run and a main-camera run.
    fs::path WriteLog() {
        // A guider run with one correction of (0.3, -0.4) px and a lost star, then a main-camera
        // run of five corrections whose RA offsets go 0, 0.1, 0.2, 0.3, 0.4 px. Each clock step of
        // 1000 ms keeps the times rising.
        guide_log_begin(GuideLogCamera::Guider, 500, "default", "0.030 px");
        backend.AdvanceClock(1000);
        guide_log_correction(10, 10, small(300, -400));
        backend.AdvanceClock(1000);
        guide_log_lost(10, 10);
        guide_log_end();
        guide_log_begin(GuideLogCamera::Main, 1000, "default", "0.1 px");
        for (int i = 0; i < 5; ++i) {
            backend.AdvanceClock(1000);
            guide_log_correction(10, 10, small(100 * i, 50));
        }
        guide_log_end();
        return guide_log_path();
    }

    ScratchDir scratch{"hvk_graph"};
    fs::path data;
    std::string saved_root;
};

TEST_F(GuideGraph, WindowDrawsEachNewSampleOnceAndKeepsItsSpan) {
    window().SendCommand(CM_GUIDE_GRAPH);
    TGuideGraphDialog* w = guide_graph_window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->IsDlgButtonChecked(TGuideGraphDialog::kSpan5));
    // Opening the window reports one plot of its own.
    EXPECT_EQ(Plots(), 1u);   // the window opened
    guide_history_begin("guider camera");
    const std::size_t at_start = Plots();
    // Four corrections and one lost star give five plots. The last correction is (0.4, -0.4) px,
    // and the lost star adds no point to either series, so each series holds 4 points.
    for (int i = 1; i <= 4; ++i) guide_history_correction(small(100 * i, -100 * i));
    guide_history_lost();
    EXPECT_EQ(Plots(), at_start + 5);
    const std::string last = LastEvent("plot");
    EXPECT_NE(last.find("\"title\":\"Guiding, guider camera\""), std::string::npos) << last;
    EXPECT_NE(last.find("{\"name\":\"RA\",\"points\":4,\"last\":0.4}"), std::string::npos) << last;
    EXPECT_NE(last.find("{\"name\":\"Dec\",\"points\":4,\"last\":-0.4}"), std::string::npos) << last;
    // A repaint of the same content reports nothing.
    w->Invalidate();
    EXPECT_EQ(Plots(), at_start + 5);
    // The picture shows the RA series in its day colour.
    const auto image = backend.DialogImage(TGuideGraphDialog::kResource);
    const plot::Theme day = plot::day_theme();
    int ra_pixels = 0;
    // Counts the pixels painted in the day theme's first series colour; more than 20 shows the RA
    // line was actually drawn.
    for (const auto& c : image.pixels) ra_pixels += c == day.series[0];
    EXPECT_GT(ra_pixels, 20);

    // Another span: one report, kept in the desktop preferences.
    backend.DoLine("dialog 41 click " + std::to_string(TGuideGraphDialog::kSpan15));
    EXPECT_EQ(guide_graph_span(), 15);
    EXPECT_TRUE(w->IsDlgButtonChecked(TGuideGraphDialog::kSpan15));
    EXPECT_FALSE(w->IsDlgButtonChecked(TGuideGraphDialog::kSpan5));
    // The span change reports exactly one plot beyond the five above.
    EXPECT_EQ(Plots(), at_start + 6);
    EXPECT_NE(Prefs().find("guide_graph_span=15"), std::string::npos) << Prefs();
    // 7 is refused and the span stays 15.
    set_guide_graph_span(7);   // not a span the graph offers
    EXPECT_EQ(guide_graph_span(), 15);
    set_guide_graph_span(5);
    // Loading brings back 15 after set_guide_graph_span(5), so the set call changes only the value
    // in memory, and the dialog click is what wrote the file.
    load_guide_graph_prefs();
    EXPECT_EQ(guide_graph_span(), 15);
}

TEST_F(GuideGraph, PixelScaleIsKeptInTheDesktopPreferencesNotTheSettingsFile) {
    const std::string ini = (data / "autosave" / "HVK_r4.INI").string();
    const std::string settings_before = read_text(ini);
    ASSERT_FALSE(settings_before.empty());
    const std::string set = "dialog 17 click " + std::to_string(TINIDialog::kSetPixelScale) + "\n";
    const std::string type = "dialog 17 type " + std::to_string(TINIDialog::kPixelScale) + " ";
    // Refused texts leave the scale; a good one is in force at once and kept on Save Changes.
    Script(type + "abc\n" + set + type + "-1\n" + set + type + "1e2\n" + set + type + "2.35\n" + set +
           "dialog 17 click 1\n");
    window().SendCommand(CM_DEFAULTS);
    EXPECT_DOUBLE_EQ(guide_pixel_scale(), 2.35);
    const auto boxes = backend.Events("box");
    // One box for each of the three refused texts, and none for the accepted one.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[0].find("Sorry, the pixel scale \\\"abc\\\" is not a number from 0 to 100"), std::string::npos)
        << boxes[0];
    EXPECT_NE(Prefs().find("guide_pixel_scale=2.35"), std::string::npos) << Prefs();
    // The settings file keeps its layout: same size as before.
    EXPECT_EQ(read_text(ini).size(), settings_before.size());
    set_guide_pixel_scale(0);
    // As with the span, loading restores 2.35 from the preferences over the 0 set in memory.
    load_guide_graph_prefs();
    EXPECT_DOUBLE_EQ(guide_pixel_scale(), 2.35);

    // Cancel: in force for this run, the file keeps the old value.
    Script(type + "1.5\n" + set + "dialog 17 click 2\n");
    window().SendCommand(CM_DEFAULTS);
    // The scale of 1.5 is in force for the rest of the run, while the preferences still hold 2.35.
    EXPECT_DOUBLE_EQ(guide_pixel_scale(), 1.5);
    EXPECT_NE(Prefs().find("guide_pixel_scale=2.35"), std::string::npos) << Prefs();

    // With a scale the graph gives the arcsecond figure.
    window().SendCommand(CM_GUIDE_GRAPH);
    guide_history_begin("main camera");
    guide_history_correction(small(300, 400));
    // (300, 400) is 0.3 and 0.4 px, a total of sqrt(0.09 + 0.16) = 0.5 px. At the scale of 1.5
    // still in force that is 0.75 arcsec.
    EXPECT_NE(LastEvent("plot").find("\"RMS total arcsec\":0.75"), std::string::npos) << LastEvent("plot");
}

TEST_F(GuideGraph, PixelScaleTexts) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"2.35", true, 2.35}, {" 0 ", true, 0},   {"100", true, 100},  {"100.001", false, 0},
                 {"", false, 0},       {"-1", false, 0},   {"1e1", false, 0},   {"nan", false, 0},
                 {"1.2.3", false, 0},  {".", false, 0},    {"0012.5", true, 12.5}, {"1234567890123", false, 0}};
    for (const auto& c : cases) {
        // -7 lies outside every accepted value, so finding it unchanged proves a refused text
        // wrote nothing.
        double v = -7;
        EXPECT_EQ(parse_pixel_scale(c.text, v), c.ok) << c.text;
        // A refused text leaves the value alone.
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -7) << c.text;
    }
    // Values are written in their shortest form, with no trailing zeros or trailing dot.
    EXPECT_EQ(pixel_scale_text(2.35), "2.35");
    EXPECT_EQ(pixel_scale_text(0), "0");
    EXPECT_EQ(pixel_scale_text(10), "10");
}

TEST_F(GuideGraph, ViewerShowsTheRunsOfAGoodLog) {
    const fs::path log = WriteLog();
    // The queued "file" line answers the open-file prompt raised by the command that follows.
    Script("file " + log.string() + "\n");
    window().SendCommand(CM_OPEN_GUIDE_LOG);
    TGuideLogDialog* v = guide_log_viewer();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Caption(), "Guide Log - " + log.filename().string());
    ASSERT_EQ(v->Log().runs.size(), 2u);
    EXPECT_EQ(v->Shown(), 2);   // the last run first
    const std::string list = v->GetDlgItemText(TGuideLogDialog::kRuns);
    EXPECT_NE(list.find("1. "), std::string::npos);
    // The guider run's single correction of 0.3 px gives rms_x 0.300, and its lost star is counted
    // separately.
    EXPECT_NE(list.find("guider camera, exposure 500 ms: 1 corrections, 0 pulses, 1 lost, rms_x 0.300 px"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("2. "), std::string::npos);
    std::string plot_line = LastEvent("plot");
    EXPECT_NE(plot_line.find("\"title\":\"Guide log: main camera,"), std::string::npos) << plot_line;
    // The main run's fifth correction, with i = 4, gives RA 0.4 px.
    EXPECT_NE(plot_line.find("{\"name\":\"RA\",\"points\":5,\"last\":0.4}"), std::string::npos) << plot_line;

    const std::size_t before = Plots();
    // Stepping back from run 2 reaches run 1, which disables Previous and reports one new plot.
    backend.DoLine("dialog 42 click " + std::to_string(TGuideLogDialog::kPrevious));
    EXPECT_EQ(v->Shown(), 1);
    EXPECT_FALSE(v->IsControlEnabled(TGuideLogDialog::kPrevious));
    EXPECT_EQ(Plots(), before + 1);
    plot_line = LastEvent("plot");
    EXPECT_NE(plot_line.find("{\"name\":\"RA\",\"points\":1,\"last\":0.3}"), std::string::npos) << plot_line;
    // The run's RMS on the plot is the closing line's.
    EXPECT_NE(plot_line.find("\"RMS RA\":0.3,\"RMS Dec\":0.4"), std::string::npos) << plot_line;
    // A run number typed: out of range beeps and changes nothing.
    backend.DoLine("dialog 42 type " + std::to_string(TGuideLogDialog::kRun) + " 9");
    backend.DoLine("dialog 42 click " + std::to_string(TGuideLogDialog::kShow));
    EXPECT_EQ(v->Shown(), 1);
    EXPECT_EQ(backend.Beeps(), 1);
    backend.DoLine("dialog 42 type " + std::to_string(TGuideLogDialog::kRun) + " 2");
    backend.DoLine("dialog 42 click " + std::to_string(TGuideLogDialog::kShow));
    EXPECT_EQ(v->Shown(), 2);
}

TEST_F(GuideGraph, DamagedAndForeignFilesAreRefusedAndChangeNothing) {
    const fs::path good = WriteLog();
    Script("file " + good.string() + "\n");
    window().SendCommand(CM_OPEN_GUIDE_LOG);
    TGuideLogDialog* v = guide_log_viewer();
    ASSERT_NE(v, nullptr);
    const std::string caption = v->Caption();

    std::string text = read_text(good);
    const auto at = text.find(",small small");
    ASSERT_NE(at, std::string::npos);
    // 12 is the length of ",small small", so only the note field is damaged.
    text.replace(at, 12, ",small maybe");
    const fs::path damaged = scratch / "damaged.txt";
    std::ofstream(damaged, std::ios::binary) << text;
    const fs::path foreign = scratch / "notes.txt";
    std::ofstream(foreign, std::ios::binary) << "Shopping: bread, milk\n";

    const struct {
        fs::path file;
        const char* says;
    } cases[] = {
        {damaged, "Sorry, the guide log \\\"damaged.txt\\\" is damaged at line 5: the note is not one the program writes"},
        {foreign, "Sorry, \\\"notes.txt\\\" is not a guide log of this program"},
        {scratch / "missing.txt", "Sorry, \\\"missing.txt\\\" cannot be read."},
    };
    for (const auto& c : cases) {
        const std::size_t plots = Plots();
        Script("file " + c.file.string() + "\n");
        window().SendCommand(CM_OPEN_GUIDE_LOG);
        const std::string box = LastEvent("box");
        EXPECT_NE(box.find(c.says), std::string::npos) << box;
        // The viewer still shows the good log as it did.
        ASSERT_EQ(guide_log_viewer(), v);
        EXPECT_EQ(v->Caption(), caption);
        EXPECT_EQ(v->Log().runs.size(), 2u);
        EXPECT_EQ(Plots(), plots);
    }
    // Three boxes in total: one per refused file, and none from opening the good log.
    EXPECT_EQ(backend.Events("box").size(), 3u);
}

}  // namespace
