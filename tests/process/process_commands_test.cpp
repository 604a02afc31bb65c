// The Contrast, Filters and Merging commands as a user runs them in the
// program on the headless platform: dialogs answered by script, the image,
// its undo copy and the processing history checked afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "calib/accumulate.h"
#include "core/command_ids.h"
#include "core/state.h"
#include "display/display.h"
#include "display/mouse.h"
#include "analysis/photometry.h"
#include "analysis/plots.h"
#include "process/merge.h"
#include "files/file_commands.h"
#include "platform/paths.h"
#include "process/contrast.h"
#include "process/contrast_dialogs.h"
#include "imaging/filter_kernels.h"
#include "process/merge.h"
#include "support/process_reference.h"
#include "support/headless_fixture.h"

namespace {

// Copies the first kPlaneSamples samples from p, so a test can take a snapshot of image_int before
// a command and compare whole planes afterwards.
std::vector<unsigned short> plane_copy(const unsigned short* p) { return {p, p + kPlaneSamples}; }

// Each test starts the headless program, then Geometry(1) sets up a binned image with a cleared
// history.
class ProcessCommands : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        Start();
        Geometry(1);
    }
    // Resets the state that the commands read. It sets the geometry through binned and RZ_binned,
    // clears every process_info line so that History(k) reads empty, and refills the whole plane
    // so each case starts from the same known samples.
    void Geometry(int is_binned) {
        binned = is_binned;
        RZ_binned();
        std::memset(process_info, 0, sizeof process_info);
        for (long i = 0; i < kPlaneSamples; ++i)
            image_int[i] = static_cast<unsigned short>((i * 2654435761u) >> 16);
        image_int[4] = 1;  // no label signature
        image_int[5] = 2;
        // Points fred3 of image and of undo at the two sample planes that the tests fill and
        // check.
        image.fred3 = &image_int;
        undo.fred3 = &undo_int;
    }
    // Delivers the id through the window as if a menu item had been chosen, so dialogs opened by
    // the command answer from the script set before this call.
    void Send(int id) { window().SendCommand(id); }
    std::string History(int k) const { return process_info[k]; }
};

// ---- Curves ----

TEST(Curves, EdgeEntries) {
    // Every curve table has 32768 entries, so 32767 is the top index that each case may look up.
    std::vector<unsigned short> t(32768);
    struct Case {
        const char* name;
        void (*fill)(unsigned short*);
        int index, entry;
    };
    // The cases can be checked by hand. For normal 0..300, index 32767 gives 32767·255/300 = 27851
    // after truncation. For power 2, 16384 gives about 32767·(16384/32767)² ≈ 8192. Background 3
    // takes off 128, so 228 gives 100 and anything below 128 gives 0.
    const Case cases[] = {
        {"normal 0..255", [](unsigned short* p) { fill_normal_curve(p, 0, 255); }, 32767, 32767},
        {"normal 0..255", [](unsigned short* p) { fill_normal_curve(p, 0, 255); }, 1001, 1001},
        {"normal 0..300", [](unsigned short* p) { fill_normal_curve(p, 0, 300); }, 32767, 27851},
        {"normal 10..20", [](unsigned short* p) { fill_normal_curve(p, 10, 20); }, 1279, 0},
        {"normal 10..20", [](unsigned short* p) { fill_normal_curve(p, 10, 20); }, 1280 + 100, 2550},
        {"normal 10..20", [](unsigned short* p) { fill_normal_curve(p, 10, 20); }, 2560, 32767},
        {"invert", fill_invert_curve, 0, 32767},
        {"invert", fill_invert_curve, 32767, 0},
        {"log", fill_log_curve, 0, 0},
        {"log", fill_log_curve, 32767, 32761},
        {"sine", fill_sine_curve, 0, 0},
        {"sine", fill_sine_curve, 16384, 16383},
        {"sine", fill_sine_curve, 32767, 32765},
        {"antilog", fill_antilog_curve, 32767, 32767},
        {"antilog", fill_antilog_curve, 0, 0},
        {"power 2", [](unsigned short* p) { fill_power_curve(p, 2.0); }, 16384, 8192},
        {"power 2", [](unsigned short* p) { fill_power_curve(p, 2.0); }, 32767, 32766},
        {"background 3", [](unsigned short* p) { fill_background_curve(p, 3); }, 127, 0},
        {"background 3", [](unsigned short* p) { fill_background_curve(p, 3); }, 128 + 100, 100},
        {"background 3", [](unsigned short* p) { fill_background_curve(p, 3); }, 32767, 32767},
        {"non-linear 25", [](unsigned short* p) { fill_orvek_curve(p, 25); }, 0, 0},
        {"non-linear 25", [](unsigned short* p) { fill_orvek_curve(p, 25); }, 16384, 31507},
        {"non-linear 1", [](unsigned short* p) { fill_orvek_curve(p, 1); }, 12345, 12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.index));
        // The table is refilled for every case, so no case relies on an entry left over from the
        // case before it.
        c.fill(t.data());
        EXPECT_EQ(t[static_cast<std::size_t>(c.index)], c.entry);
    }
}

// ---- Contrast stretch (command 888) ----

TEST_F(ProcessCommands, StretchMapsEverySampleThroughTheCurveAndKeepsTheLabelBand) {
    struct Case {
        int is_binned;
        bool labelled;
    };
    // Covers binned and full geometry, each with and without a label signature.
    for (const Case c : {Case{1, false}, Case{0, false}, Case{1, true}, Case{0, true}}) {
        SCOPED_TRACE(std::to_string(c.is_binned) + (c.labelled ? " labelled" : ""));
        Geometry(c.is_binned);
        // Samples 4 and 5 set to 30 and 4 mark the image as labelled. The stretch then leaves the
        // first width1_10 samples as they were.
        if (c.labelled) {
            image_int[4] = 30;
            image_int[5] = 4;
        }
        const std::vector<unsigned short> before = plane_copy(image_int);
        Send(CM_CONTRASTINVERT);
        std::vector<unsigned short> table(32768), want = before;
        fill_invert_curve(table.data());
        const long first = c.labelled ? width1_10 : 0;
        // Only width1·height1 − first samples pass through the curve. The check below covers all
        // kPlaneSamples, so samples past the image must stay untouched as well.
        reference::apply_curve(want.data() + first, width1 * height1 - first, table.data());
        for (long i = 0; i < kPlaneSamples; ++i) ASSERT_EQ(image_int[i], want[i]) << i;
        // The undo plane must hold the picture as it was before the command, for all intlength
        // samples.
        for (long i = 0; i < intlength; ++i) ASSERT_EQ(undo_int[i], before[i]) << i;
        EXPECT_EQ(History(0), "Invert Image to Negative");
    }
}

TEST_F(ProcessCommands, CurveCommandsWriteTheirHistoryLines) {
    struct Case {
        int command;
        const char* line;
    };
    const Case cases[] = {{CM_CONTRASTSINE, "Sine Stretch"},
                          {CM_CONTRASTLOG, "Log Stretch"},
                          {CM_CONTRASTANTILOG, "Anti-Log Stretch"},
                          {CM_CONTRASTINVERT, "Invert Image to Negative"}};
    // Four commands run in a row. The checks expect history line k to belong to the k-th command,
    // in the order they ran.
    for (int k = 0; k < 4; ++k) Send(cases[k].command);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(History(k), cases[k].line);
}

TEST_F(ProcessCommands, BackgroundRemovalNeedsABackgroundAboveTwo) {
    const std::vector<unsigned short> before = plane_copy(image_int);
    // A background of 2 is refused: the image and the history stay as they were. At 3, black
    // becomes 128, which is level 1 on the ×128 scale, and that is the "min 1" in the history
    // line.
    most_pop = 2;
    Send(CM_CONTRASTBACKGROUND);
    EXPECT_EQ(plane_copy(image_int), before);
    EXPECT_EQ(History(0), "");
    most_pop = 3;
    Send(CM_CONTRASTBACKGROUND);
    EXPECT_EQ(black, 128u);
    EXPECT_EQ(History(0), "Background Removed : min 1");
}

// One line step on bar 103 moves white from 255 to 256, and one page step on bar 102 moves black
// to 10. black and white store these levels times 128.
TEST_F(ProcessCommands, NormalStretchDialogMovesThePointsByItsRules) {
    // White one step right to 256, black one page right to 10: the curve
    // and the history use those points.
    Script("dialog 3 scroll 103 linedown\ndialog 3 scroll 102 pagedown\ndialog 3 read 104\ndialog 3 click 1\n");
    table[7] = 5000;   // a bin taller than the chart: drawn cut and red
    Send(CM_CONTRASTNORMAL);
    EXPECT_EQ(History(0), "Normal Stretch : max 256 ,min 10");
    EXPECT_EQ(black, 10u * 128);
    EXPECT_EQ(white, 256u * 128);
    // The read of box 104 shows 256, while oldwhite stays at 255. The value kept for the marker
    // does not go past 255.
    EXPECT_NE(LastEvent("control").find("\"text\":\"256\""), std::string::npos) << LastEvent("control");
    EXPECT_EQ(oldwhite, 255u);
    EXPECT_EQ(oldblack, 10u);
}

TEST_F(ProcessCommands, NormalStretchPaintsTheHistogramCutAtTheChartTop) {
    // Clears every bin so that only the two bins set below draw bars.
    std::fill(std::begin(table), std::end(table), 0u);
    table[7] = 5000;   // taller than the chart: cut at 210, red
    table[8] = 50;     // 10 high, grey
    black = 20;
    white = 280;       // the marker stops at 255
    // Builds the dialog directly rather than through the command, so its painting can be captured
    // without the dialog closing.
    TStretchDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.Invalidate();
    const std::vector<std::string> ops = backend.DialogPaint(TStretchDialog::kResource);
    auto drawn = [&](const std::string& line) { return std::find(ops.begin(), ops.end(), line) != ops.end(); };
    const std::string blue = "#0000ff", red = "#ff0000", grey = "#808080", black_pen = "#000000";
    // Blue lines are the axes and the tick marks, with the baseline at y 213.
    const char* const wanted[] = {"line 5 5 5 213 ", "line 5 213 263 213 ", "line 136 213 136 220 ",
                                  "line 72 213 72 218 ", "line 40 213 40 215 "};
    for (const char* w : wanted) EXPECT_TRUE(drawn(w + blue)) << w;
    // Bars stand at x = 8 + bin and are one fifth of the count high. Bin 8 with 50 is 10 high (210
    // to 200). Bin 7 with 5000 would be 1000 high, so it is cut to the full 210 and drawn red.
    EXPECT_TRUE(drawn("line 15 210 15 0 " + red));
    EXPECT_TRUE(drawn("line 16 210 16 200 " + grey));
    // The level markers also sit at x = 8 + level. Black 20 gives x 28, and white 280 is drawn at
    // 255, giving x 263.
    EXPECT_TRUE(drawn("line 28 230 28 220 " + black_pen));
    EXPECT_TRUE(drawn("line 263 230 263 220 " + black_pen));
    EXPECT_EQ(oldwhite, 255u);
    EXPECT_EQ(oldblack, 20u);
    dialog.Destroy();
}

TEST_F(ProcessCommands, NonLinearDialogReadsItsTypedPowerOnOk) {
    struct Case {
        const char* typed;
        bool accepted;
        unsigned int power;
    };
    // Powers from 1 to 50 are accepted. 0 and 51 are refused and leave white at 25.
    const Case cases[] = {{"0", false, 25}, {"51", false, 25}, {"1", true, 1}, {"50", true, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Clears the history between cases so that a refused case can be checked for an empty
        // first line.
        std::memset(process_info, 0, sizeof process_info);
        // A rejected value resets the edit to 25 and the dialog stays open; Cancel then closes it.
        Script(std::string("dialog 16 type 102 ") + c.typed + "\ndialog 16 click 1\n" +
               (c.accepted ? "" : "dialog 16 read 102\ndialog 16 click 2\n"));
        Send(CM_CONTRASTORVEK);
        // white carries the chosen power once the dialog closes.
        EXPECT_EQ(white, c.power);
        EXPECT_EQ(History(0), c.accepted ? "Non-Linear Stretch : power " + std::to_string(c.power) : "");
        if (!c.accepted) {
            EXPECT_NE(LastEvent("control").find("\"text\":\"25\""), std::string::npos);
        }
    }
}

TEST_F(ProcessCommands, PowerLawIsNotAppliedAtOne) {
    // Pressing OK at the starting power writes no history line. After one line step and one page
    // step the history reads 1.1.
    Script("dialog 2 click 1\n");
    Send(CM_CONTRASTPOWER);
    EXPECT_EQ(History(0), "");
    Script("dialog 2 scroll 101 linedown\ndialog 2 scroll 101 pagedown\ndialog 2 click 1\n");
    Send(CM_CONTRASTPOWER);
    EXPECT_EQ(History(0), "Power Stretch : 1.1");
}

TEST_F(ProcessCommands, StretchPaletteDialogAndTheToolBarButtons) {
    max_stretch = 0;
    // Moving bars 21001 and 21005 and clicking 21004 sets the focus and the multiplier.
    // max_stretch still stays 0; only the tool bar commands below switch it.
    Script("dialog 20 scroll 21001 pagedown\ndialog 20 scroll 21005 lineup\ndialog 20 click 21004\n");
    Send(CM_STRETCHMAX);
    EXPECT_EQ(focus_stretch, 16);
    EXPECT_EQ(max_stretch_mult, 24.0);
    EXPECT_EQ(max_stretch, 0);
    Send(CM_MAXSTRETCH_ON);
    EXPECT_EQ(max_stretch, 1);
    Send(CM_MAXSTRETCH_OFF);
    EXPECT_EQ(max_stretch, 0);
}

// ---- Filters ----

TEST_F(ProcessCommands, KernelCommandsFilterTheImageAndNameThemselves) {
    struct Case {
        int command, rad, masknum, divisor;
        const char* line;
    };
    // Each case gives the reference convolution a radius, a mask index and a divisor that must
    // match what the command itself uses.
    const Case cases[] = {{CM_HIGHLOW, 1, 2, 1, "High Pass Low Power Filter"},
                          {CM_HIGHHIGH, 2, 3, 1, "High Pass High Power Filter"},
                          {CM_SMOOTHSHARP, 2, 4, 1, "Smoother/Sharper Filter"},
                          {CM_GAUSSIAN, 2, 1, 80, "Gaussian Filter"},
                          {CM_LOWPASS, 1, 0, 16, "Lowpass Smoother Filter"},
                          {CM_BASRELIEF, 2, 5, 1, "Bas Relief Filter"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Full geometry with fresh samples for every kernel, so each filter starts from the same
        // picture.
        Geometry(0);
        const std::vector<unsigned short> before = plane_copy(image_int);
        std::vector<unsigned short> want = before;
        // Filters rows rad to height1 − rad − 1, since the unsharp case passes its first row, last
        // row and radius to the reference in the same places. Rows nearer the edge keep their old
        // values.
        reference::convolve(before.data(), want.data(), width1, c.rad, height1 - c.rad - 1, c.rad, mask[c.masknum],
                            c.divisor);
        Send(c.command);
        for (long i = 0; i < intlength; ++i) ASSERT_EQ(image_int[i], want[i]) << i;
        for (long i = 0; i < intlength; ++i) ASSERT_EQ(undo_int[i], before[i]) << i;
        EXPECT_EQ(History(0), c.line);
    }
}

TEST_F(ProcessCommands, MedianDialogDefaultsRemoveAHotPixel) {
    // A flat 1000 plane with one 60000 sample. The default radius of 1 and power of 0.6 must pull
    // that sample back to 1000, while undo keeps the 60000.
    std::fill(image_int, image_int + kPlaneSamples, 1000);
    image_int[100 * width1 + 100] = 60000;
    Script("dialog 4 click 1\n");
    Send(CM_MEDIAN);
    for (long i = 0; i < intlength; ++i) ASSERT_EQ(image_int[i], 1000) << i;
    EXPECT_EQ(undo_int[100 * width1 + 100], 60000);
    EXPECT_EQ(History(0), "Median Filter : rad 1 ,power 0.6");
}

TEST_F(ProcessCommands, MedianDialogArrowsAndFullPowerChangeNothing) {
    image_int[100 * width1 + 100] = 60000;
    const std::vector<unsigned short> before = plane_copy(image_int);
    // Three line steps on bar 103 and five on bar 104 give radius 3 and power 1.0. At that power
    // the hot pixel survives and the plane is unchanged, though a history line is still written.
    Script("dialog 4 scroll 103 linedown\ndialog 4 scroll 103 linedown\ndialog 4 scroll 103 linedown\n"
           "dialog 4 scroll 104 linedown\ndialog 4 scroll 104 linedown\ndialog 4 scroll 104 linedown\n"
           "dialog 4 scroll 104 linedown\ndialog 4 scroll 104 linedown\ndialog 4 read 102\ndialog 4 click 1\n");
    Send(CM_MEDIAN);
    EXPECT_NE(LastEvent("control").find("\"text\":\"1.0\""), std::string::npos) << LastEvent("control");
    EXPECT_EQ(plane_copy(image_int), before);
    EXPECT_EQ(History(0), "Median Filter : rad 3 ,power 1.0");
    // Cancel writes no second history line.
    Script("dialog 4 click 2\n");
    Send(CM_MEDIAN);
    EXPECT_EQ(History(1), "");
}

TEST_F(ProcessCommands, UnsharpDialogRadiusAndPower) {
    Geometry(0);
    image_int[4] = 30;
    // A labelled full frame: the reference starts at row 10 + 4, past the ten label rows plus the
    // radius of 4 that one line step on bar 101 sets.
    image_int[5] = 4;   // labelled: rows 0 … 9 stay
    const std::vector<unsigned short> before = plane_copy(image_int);
    Script("dialog 1 scroll 101 linedown\ndialog 1 scroll 102 linedown\ndialog 1 click 1\n");
    Send(CM_UNSHARP);
    std::vector<unsigned short> want = before;
    reference::unsharp(before.data(), want.data(), width1, 10 + 4, height1 - 4 - 1, 4, 2);
    for (long i = 0; i < intlength; ++i) ASSERT_EQ(image_int[i], want[i]) << i;
    EXPECT_EQ(History(0), "Unsharp Mask : rad 4 ,power 2");
}

TEST_F(ProcessCommands, GradientFilterWithEqualCornersChangesNothing) {
    // A uniform plane has equal corners. The gradient filter then leaves every sample as it was
    // but still writes its history line.
    std::fill(image_int, image_int + kPlaneSamples, 5000);
    const std::vector<unsigned short> before = plane_copy(image_int);
    Send(CM_GRADIENT);
    EXPECT_EQ(plane_copy(image_int), before);
    EXPECT_EQ(History(0), "Gradient Filter");
}

// ---- Merging ----

TEST_F(ProcessCommands, MergeRefusesWhileOtherModesAreOn) {
    struct Case {
        int* flag;
        int number;
    };
    // Each flag is raised only for the one Send, so the cases do not affect each other. The number
    // only chooses which message text to expect.
    const Case cases[] = {{&photometry, 37}, {&row_plot, 37}, {&Geo, 43}, {&Big, 43}, {&merging, 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        *c.flag = 1;
        Send(CM_ADDIMAGE);
        *c.flag = 0;
        EXPECT_NE(LastEvent("box").find(c.number == 37 ? "Photometry, Row Plot and Merging"
                                        : c.number == 43 ? "standard Geometry"
                                                         : "already in Merging mode"),
                  std::string::npos)
            << LastEvent("box");
        // A refused merge never opens its dialog.
        EXPECT_EQ(TAD, nullptr);
    }
}

TEST_F(ProcessCommands, MergeWithNoMarkedStarRefusesAndChangesNothing) {
    Send(CM_ADDIMAGE);
    ASSERT_NE(TAD, nullptr);
    auto* dialog = static_cast<TMergeDialog*>(TAD);
    // Before a second image exists, MergeDo shows nothing, and merging stays on.
    dialog->MergeDo();   // no second image yet: nothing at all
    EXPECT_EQ(merging, 1);
    // orig set to 0 puts the dialog into its second-image state without a star marked there.
    // MergeDo must then ask for the star and change nothing.
    orig = 0;            // a second image was opened, but no click marked a star
    const std::vector<unsigned short> before = plane_copy(image_int);
    dialog->MergeDo();
    EXPECT_NE(LastEvent("box").find("Mark the same star"), std::string::npos);
    EXPECT_EQ(merging, 1);
    EXPECT_EQ(plane_copy(image_int), before);
    // MergeKill is what ends merging mode.
    dialog->MergeKill();
    EXPECT_EQ(merging, 0);
}

TEST_F(ProcessCommands, MergeShiftsTheSecondImageOntoTheFirst) {
    struct Case {
        int dx, dy, average_them;
    };
    // Covers no shift and shifts in both directions, each with adding and with averaging.
    for (const Case c : {Case{0, 0, 0}, Case{0, 0, 1}, Case{5, -3, 0}, Case{-7, 11, 1}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + (c.average_them ? " average" : " add"));
        Geometry(1);
        std::vector<unsigned short> first(kPlaneSamples), second(kPlaneSamples);
        for (long i = 0; i < kPlaneSamples; ++i) {
            // Every sum of a first and second sample is at least 70000. So in add mode each
            // overlapping sample clips to 65535, and averaging gives about 35000.
            first[i] = static_cast<unsigned short>(40000 + i % 997);
            second[i] = static_cast<unsigned short>(30000 + i % 1009);
        }
        first[4] = second[4] = 1;
        std::vector<unsigned short> f = first, s = second;
        do_merge(s.data(), f.data(), 50, 60, 50 + c.dx, 60 + c.dy, c.average_them);
        for (int y = 0; y < height1; ++y)
            for (int x = 0; x < width1; ++x) {
                const int uy = y + c.dy, ux = x + c.dx;
                unsigned int want = first[y * width1 + x];
                // Only the second image's samples with ux in 1 … width2 − 1 and uy in 1 … height1
                // − 1 take part. Any other first sample stays as it was.
                if (0 < uy && uy < height1 && 0 < ux && ux < width2) {
                    const unsigned int v = second[uy * width1 + ux] + want;
                    want = c.average_them ? v / 2 : std::min(v, 65535u);
                }
                ASSERT_EQ(f[y * width1 + x], want) << y << "," << x;
            }
        // The merged result must also be in the second buffer, sample for sample over intlength.
        for (long i = 0; i < intlength; ++i) ASSERT_EQ(s[i], f[i]);
    }
}

TEST_F(ProcessCommands, SubtractingAFileOfTheOtherGeometryChangesNothing) {
    // A full-frame raw file while the image is binned.
    const std::string path = root + "/~FULL";
    {
        // A file of full-frame size while the image is binned. Subtracting it must bring up a
        // message box and leave everything alone.
        std::vector<unsigned char> bytes(872320, 1);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Fills undo with 77 so that any write to it by the refused command would show.
    std::fill(undo_int, undo_int + kPlaneSamples, 77);
    const std::vector<unsigned short> before = plane_copy(image_int);
    Script("file " + path + "\n");
    Send(CM_SUBTRACT);
    EXPECT_FALSE(LastEvent("box").empty());
    EXPECT_EQ(plane_copy(image_int), before);
    EXPECT_EQ(undo_int[1000], 77);
    EXPECT_EQ(History(0), "");
}

TEST_F(ProcessCommands, SubtractingADarkFrameFileWritesTheHistory) {
    const std::string path = root + "/~DARK";
    {
        std::vector<unsigned short> dark(376 * 290, 100);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(dark.data(), 2, dark.size(), f);
        std::fclose(f);
    }
    const std::vector<unsigned short> before = plane_copy(image_int);
    Script("file " + path + "\n");
    Send(CM_SUBTRACT);
    for (long i = 0; i < 376 * 290; ++i)
        ASSERT_EQ(image_int[i], before[i] > 100 ? before[i] - 100 : 0) << i;
    EXPECT_EQ(undo_int[1000], before[1000]);
    EXPECT_EQ(History(0), "Dark Frame Subtracted");
}

// A raw file of the current geometry whose samples come from `value(row, column)`.
template <typename F>
std::string write_raw(const std::string& path, F value) {
    // Builds one sample per pixel in row order and writes two bytes per sample. If the file cannot
    // be opened nothing is written, but the path is still returned.
    std::vector<unsigned short> frame(static_cast<std::size_t>(width1) * height1);
    for (int y = 0; y < height1; ++y)
        for (int x = 0; x < width1; ++x) frame[static_cast<std::size_t>(y) * width1 + x] = value(y, x);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(frame.data(), 2, frame.size(), f);
        std::fclose(f);
    }
    return path;
}

TEST_F(ProcessCommands, FlatFieldTakesItsLevelFromTheBandAndAverageWritesNoHistory) {
    for (const int is_binned : {1, 0}) {
        SCOPED_TRACE(is_binned ? "binned" : "full");
        Geometry(is_binned);
        for (long i = 0; i < kPlaneSamples; ++i) image_int[i] = static_cast<unsigned short>(1000 + i % 7);
        image_int[4] = 1;
        image_int[5] = 2;
        const std::vector<unsigned short> before = plane_copy(image_int);
        // The band (rows 10 … 19, columns 5 … width2 − 1) at 2048, the rest at 1024:
        // the flat's level is 2048 and every corrected sample doubles (exactly: powers of two).
        const std::string flat = write_raw(root + "/~FLAT", [](int y, int x) {
            // The band is at 2048 and everything else at 1024. The correction divides by the
            // band's level, so it doubles each corrected sample exactly.
            return static_cast<unsigned short>(y >= 10 && y < 20 && x >= 5 && x < width2 ? 2048 : 1024);
        });
        Script("file " + flat + "\n");
        Send(CM_FLATIMAGE);
        EXPECT_EQ(History(0), "Flat Field Applied");
        const int y = 100, x = 100;
        EXPECT_EQ(image_int[y * width1 + x], 2 * before[y * width1 + x]);
        // Row 0 lies outside the corrected rows and keeps its sample.
        EXPECT_EQ(image_int[0 * width1 + x], before[x]);   // row 0 is not corrected
        EXPECT_EQ(undo_int[y * width1 + x], before[y * width1 + x]);

        // Clears the history so that the empty line checked below belongs to Average alone.
        std::memset(process_info, 0, sizeof process_info);
        const std::vector<unsigned short> flattened = plane_copy(image_int);
        const std::string other = write_raw(root + "/~OTHER", [](int, int) { return static_cast<unsigned short>(3000); });
        Script("file " + other + "\n");
        Send(CM_AVERAGE);
        // Average takes the integer mean of the flattened sample and the file's 3000.
        EXPECT_EQ(image_int[y * width1 + x], (flattened[y * width1 + x] + 3000) / 2);
        EXPECT_EQ(History(0), "");
    }
}

}  // namespace
