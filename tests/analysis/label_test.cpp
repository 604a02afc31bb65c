// Image labels: the line, the glyphs in the band, the signature, the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>

#include "analysis/label.h"
#include "core/state.h"
#include "files/fits.h"
#include "support/headless_fixture.h"

namespace {

// Any sample the label leaves alone keeps this value, which differs from both band colours, 0 and
// 65535, so drawn, cleared and untouched samples can be told apart.
constexpr unsigned short kBackground = 1234;

// Each test starts in binned geometry on a plane filled with kBackground; LabelWith drives the
// dialog, and CellShows and InkIn read the band back one 8-sample cell at a time.
class Label : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        Start();
        Geometry(1);
    }
    // The long-line test calls this again to switch to full width; CellShows and InkIn index rows
    // by width1, so they follow the new geometry.
    void Geometry(int b) {
        binned = b;
        RZ_binned();
        // Refills the plane after a geometry change so every sample outside the band starts from
        // kBackground again.
        std::fill_n(image_int, kPlaneSamples, kBackground);
    }
    // Runs the Label command with the dialog lines given (before OK).
    void LabelWith(const std::string& text, const std::string& lines = "") {
        // Extra lines, such as click 102, which turns Auto Date off, are queued ahead of the
        // typing into control 4090 and the click on 104, and all are queued before command 8 opens
        // the dialog.
        Script(lines + "dialog 8 type 4090 " + text + "\ndialog 8 click 104\n");
        backend.DoLine("command 8");
    }
    // True when cell k of the band holds the glyph of c (black for a character without one).
    static bool CellShows(const unsigned short* plane, int k, char c) {
        // Null for a character with no glyph, so ink stays false and the whole cell must be black.
        const unsigned char* g = label_glyph(c);
        for (int r = 0; r < kLabelRows; ++r) {
            for (int col = 0; col < 8; ++col) {
                // Band row r starts at r × width1, and cell k spans columns 8k … 8k+7; cell 30,
                // row 2, column 0 is sample 2 × width1 + 240.
                const long i = static_cast<long>(r) * width1 + 8L * k + col;
                // Only row 0 of cell 0 is affected: samples 0 … 5 hold kLabelSignature instead of
                // glyph pixels.
                if (i < 6) continue;   // the signature
                // Bit 7 of each glyph row byte is the cell's leftmost column.
                const bool ink = g && ((g[r] >> (7 - col)) & 1);
                // A sample still at kBackground fails too, so a cell passes only if the band was
                // drawn over all of it.
                if (plane[i] != (ink ? 65535 : 0)) return false;
            }
        }
        return true;
    }
    // col < width1 stops at the row's end, so a last_cell past the visible cells, such as 46 when
    // binned, counts only what exists.
    static long InkIn(const unsigned short* plane, int first_cell, int last_cell) {
        long n = 0;
        for (int r = 0; r < kLabelRows; ++r) {
            for (long col = 8L * first_cell; col < 8L * (last_cell + 1) && col < width1; ++col) {
                n += plane[r * width1 + col] == 65535;
            }
        }
        return n;
    }
};

TEST_F(Label, M31WithoutTheDateSitsInCells30To32) {
    LabelWith("M31", "dialog 8 click 102\n");
    EXPECT_EQ(auto_date, 0);
    EXPECT_EQ(std::string(txtbuffer), "M31");
    // label_line pads (64 − text length) / 2 spaces; (64 − 3) / 2 = 30 puts M, 3 and 1 in cells 30
    // to 32.
    EXPECT_EQ(label_line(0, "M31"), std::string(30, ' ') + "M31");
    EXPECT_TRUE(CellShows(image_int, 30, 'M'));
    EXPECT_TRUE(CellShows(image_int, 31, '3'));
    EXPECT_TRUE(CellShows(image_int, 32, '1'));
    // Cells 0 … 46 are the 47 cells of a binned row, so this covers the whole band apart from the
    // text.
    EXPECT_EQ(InkIn(image_int, 0, 29) + InkIn(image_int, 33, 46), 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image_int[i], kLabelSignature) << i;
    EXPECT_EQ(image_int[6], 0);
    EXPECT_EQ(image_int[10L * width1], kBackground) << "the picture below the band is untouched";
    // Row 9 is still black band at column width2; together with row 10 this fixes the band's last
    // row.
    EXPECT_EQ(image_int[9L * width1 + width2], 0);
    // Sample 300 lies in row 0, cell 37, which the band paints black in image_int.
    EXPECT_EQ(undo_int[300], kBackground) << "the image before the label can be had back";
}

TEST_F(Label, TheClockDateFollowsEighteenSpacesAndTheText) {
    LabelWith("M31");
    const std::string line = label_line(1, "M31");
    // With the date on, the padding is 12 less: (64 − 3)/2 − 12 = 18, and the clock date adds 25
    // characters, 46 in all.
    ASSERT_EQ(line.size(), 18u + 3 + 25);
    EXPECT_EQ(line.substr(0, 21), std::string(18, ' ') + "M31");
    EXPECT_TRUE(std::regex_match(line.substr(21), std::regex("  \\d\\d:\\d\\d:\\d\\d UT \\d\\d-\\d\\d-\\d{4} ")))
        << line;
    const std::tm t = platform::local_time(platform::calendar_now());
    char year[16];
    std::snprintf(year, sizeof year, "%d", t.tm_year + 1900);
    // The year starts at 21 + 2 + 8 + 4 + 6 = 41: text, two spaces, time, " UT ", "dd-dd-".
    EXPECT_EQ(line.substr(41, 4), year);
    for (std::size_t k = 0; k < line.size(); ++k) EXPECT_TRUE(CellShows(image_int, static_cast<int>(k), line[k])) << k;
}

TEST_F(Label, FitsDateTextAndItsRefusal) {
    // FITS_Date of 6 characters is refused, of 7 or more accepted.
    struct Case {
        const char* date;
        int ticked;
    };
    const Case cases[] = {{"", 0}, {"2005-3", 0}, {"2005-03", 1}, {"2005-03-21", 1}};
    bool scripted = true;
    bool box_checked = false;
    // While scripted is true, each opening of the dialog clicks the FITS Date box, records whether
    // it then shows checked, and cancels, so no label is drawn during the cases.
    backend.OnDialog(TLabelDialog::kResource, [&](platform::TDialog& d) {
        if (!scripted) return;
        d.EvCommand(TLabelDialog::kFitsDate);
        box_checked = d.IsDlgButtonChecked(TLabelDialog::kFitsDate);
        d.EvCommand(TLabelDialog::kCancel);
    });
    // Each case resets both flags so its result depends only on FITS_Date; the box count taken
    // first shows whether an accepted case stayed silent.
    for (const auto& c : cases) {
        std::strcpy(FITS_Date, c.date);
        auto_FITS_date = 0;
        auto_date = 0;
        const std::size_t boxes = backend.Events("box").size();
        backend.DoLine("command 8");
        EXPECT_EQ(auto_FITS_date, c.ticked) << c.date;
        EXPECT_EQ(auto_date, c.ticked) << c.date << ": ticking the FITS date ticks Auto Date";
        EXPECT_EQ(box_checked, c.ticked == 1) << c.date;
        if (c.ticked) {
            EXPECT_EQ(backend.Events("box").size(), boxes) << c.date;
        } else {
            EXPECT_NE(LastEvent("box").find("Sorry, FITs date not set"), std::string::npos) << c.date;
        }
    }
    std::strcpy(FITS_Time, "21:04:09");
    // Time then date, 23 characters, two fewer than the clock form.
    EXPECT_EQ(label_date_text(), " 21:04:09 UT 2005-03-21");
    scripted = false;
    // auto_FITS_date is still 1 from the last accepted case, so this label takes the FITS date.
    LabelWith("M31");
    // Again 18 spaces: the 12-cell shift does not depend on the date's length.
    const std::string line = std::string(18, ' ') + "M31 21:04:09 UT 2005-03-21";
    EXPECT_EQ(label_line(1, "M31"), line);
    for (std::size_t k = 0; k < line.size(); ++k) EXPECT_TRUE(CellShows(image_int, static_cast<int>(k), line[k])) << k;
}

TEST_F(Label, UntickingAutoDateUnticksTheFitsDate) {
    std::strcpy(FITS_Date, "2005-03-21");
    // The two reads report both boxes' states as control events before click 2 cancels.
    Script("dialog 8 click 103\ndialog 8 click 102\ndialog 8 read 103\ndialog 8 read 102\ndialog 8 click 2\n");
    backend.DoLine("command 8");
    EXPECT_EQ(auto_date, 0);
    EXPECT_EQ(auto_FITS_date, 0);
    const auto reads = backend.Events("control");
    ASSERT_EQ(reads.size(), 2u);
    for (const auto& r : reads) EXPECT_NE(r.find("\"checked\":false"), std::string::npos) << r;
    EXPECT_EQ(image_int[0], kBackground) << "Cancel leaves the image";
}

TEST_F(Label, CharactersWithoutAGlyphLeaveBlackCells) {
    EXPECT_EQ(label_glyph('+'), nullptr);
    EXPECT_EQ(label_glyph('_'), nullptr);
    EXPECT_NE(label_glyph(':'), nullptr);
    LabelWith("A+_B", "dialog 8 click 102\n");
    // 30 spaces, then A, +, _, B in cells 30 … 33.
    EXPECT_TRUE(CellShows(image_int, 30, 'A'));
    EXPECT_EQ(InkIn(image_int, 31, 32), 0);
    EXPECT_TRUE(CellShows(image_int, 33, 'B'));
}

TEST_F(Label, ASecondLabelReplacesTheBandAndTheSignature) {
    // Thirty W's fill cells 17 … 46, since (64 − 30)/2 = 17.
    LabelWith("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "dialog 8 click 102\n");
    EXPECT_GT(InkIn(image_int, 17, 46), 0);
    // Corrupts two signature samples so the next label must write them again.
    image_int[0] = image_int[5] = 99;
    LabelWith("M31");   // Auto Date is still off
    EXPECT_TRUE(CellShows(image_int, 30, 'M'));
    // The band is cleared before the new text is drawn, so none of the W ink survives around M31.
    EXPECT_EQ(InkIn(image_int, 0, 29) + InkIn(image_int, 33, 46), 0);
    EXPECT_EQ(image_int[0], kLabelSignature);
    EXPECT_EQ(image_int[5], kLabelSignature);
}

TEST_F(Label, ALongLineIsCutAtTheRightEdgeOfTheBand) {
    std::strcpy(FITS_Date, "2005-03-21");
    std::strcpy(FITS_Time, "21:04:09");
    auto_FITS_date = 1;
    const std::string text(30, 'H');
    for (int b : {1, 0}) {
        Geometry(b);
        do_label_image(1, text.c_str(), image_int);
        // 5 spaces, 30 H, the 23-character date: 58 cells, held whole.
        const std::string line = label_line(1, text.c_str());
        EXPECT_EQ(line.size(), 5u + 30 + 23);
        const int cells = width1 / 8;   // 47 binned, 94 full
        for (int k = 0; k < std::min<int>(cells, static_cast<int>(line.size())); ++k) {
            EXPECT_TRUE(CellShows(image_int, k, line[k])) << b << " " << k;
        }
        // Nothing runs on into the next rows: their first cells are spaces.
        for (int r = 1; r < kLabelRows; ++r) {
            for (int col = 0; col < 8; ++col) EXPECT_EQ(image_int[r * width1 + col], 0) << r << " " << col;
        }
        EXPECT_EQ(image_int[10L * width1], kBackground);
        EXPECT_EQ(image_int[10L * width1 + 7], kBackground);
    }
}

TEST_F(Label, TheDialogTakesAtMostThirtyCharacters) {
    const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    LabelWith(typed, "dialog 8 click 102\n");
    EXPECT_EQ(std::string(txtbuffer), typed.substr(0, 30));
    // 64 − 30 = 34: 17 spaces, then the thirty characters.
    EXPECT_TRUE(CellShows(image_int, 17, 'A'));
    // Cell 46 is 17 + 29, the thirtieth character, '3'.
    EXPECT_TRUE(CellShows(image_int, 46, '3'));
}

TEST_F(Label, TheLabelTravelsWithTheImageThroughAFitsFile) {
    LabelWith("M31", "dialog 8 click 102\n");
    const std::string path = root + "/labelled.fit";
    ASSERT_EQ(SaveFITSFile(path, image_int, "", "", "", "", "", "", "", 0), 0);
    // Zeroing the plane means everything checked after the load came from the file.
    std::fill_n(image_int, kPlaneSamples, static_cast<unsigned short>(0));
    ASSERT_EQ(LoadFITSFile(path, 3, image_int), 0);
    EXPECT_TRUE(CellShows(image_int, 30, 'M'));
    EXPECT_TRUE(CellShows(image_int, 32, '1'));
    EXPECT_EQ(image_int[4] + image_int[5], 34) << "still recognised as labelled";
    EXPECT_EQ(image_int[10L * width1 + 5], kBackground);
}

}  // namespace
