// The comparison image and the blink dialog, with its difference view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/blink.h"
#include "analysis/blink_align.h"
#include "core/state.h"
#include "display/display.h"
#include "files/file_commands.h"
#include "files/fits.h"
#include "support/headless_fixture.h"

namespace {

// Each test starts the headless app in the binned geometry. The helpers write raw files into the
// fixture's root folder and load comparisons through command 124, whose file prompt takes the
// scripted answer.
class Blink : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        Start();
        Geometry(1);
    }
    // RZ_binned is called after binned is set, so that width1 and height1 follow it, as the FITS
    // test relies on.
    void Geometry(int b) {
        binned = b;
        RZ_binned();
    }
    // A native raw file of the geometry given: samples i % 1000 + base, little-endian.
    std::string WriteRaw(const std::string& name, int full, unsigned short base) const {
        // Full geometry is 752 by 580 samples and binned is 376 by 290, at two bytes per sample.
        const long n = full ? 752L * 580 : 376L * 290;
        std::vector<unsigned char> bytes(static_cast<std::size_t>(2 * n));
        for (long i = 0; i < n; ++i) {
            // i % 1000 + base stays below 65536 for the small bases used, so each sample can be
            // predicted from its index.
            const unsigned short v = static_cast<unsigned short>(i % 1000 + base);
            // Low byte first.
            bytes[2 * i] = static_cast<unsigned char>(v & 0xff);
            bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
        }
        const std::string path = root + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The answer ("cancel" or a path) is queued before command 124 asks for the comparison file.
    void Load(const std::string& answer) {
        Script("file " + answer);
        backend.DoLine("command 124");
    }
    std::string BoxText() const { return LastEvent("box"); }
};

TEST_F(Blink, LoadsANativeFileAndRefusesTheOtherGeometry) {
    Load(WriteRaw("~cmp.raw", 0, 5));
    EXPECT_EQ(comparison_loaded, 1);
    EXPECT_EQ(comparison_int[0], 5);
    // Last binned sample: 109039 % 1000 + 5 = 44.
    EXPECT_EQ(comparison_int[376L * 290 - 1], (376L * 290 - 1) % 1000 + 5);
    const std::size_t boxes = backend.Events("box").size();
    // A full-size file loaded while binned is refused with exactly one box.
    Load(WriteRaw("~full.raw", 1, 9));
    EXPECT_EQ(backend.Events("box").size(), boxes + 1);
    EXPECT_NE(BoxText().find("Sorry, chosen Comparison file is not an RZ or FITs File"), std::string::npos);
    EXPECT_EQ(comparison_int[0], 5) << "the plane stays as it was";
    // The same file fits the full geometry.
    Geometry(0);
    Load(root + "/~full.raw");
    EXPECT_EQ(comparison_int[0], 9);
    // Last full sample: 436159 % 1000 + 9 = 168.
    EXPECT_EQ(comparison_int[752L * 580 - 1], (752L * 580 - 1) % 1000 + 9);
}

// Cancelling before any file has been named fails like a bad file. Once a file has loaded, a
// cancelled choice reloads that file without a box.
TEST_F(Blink, ACancelledChoiceLoadsTheFileNamedLast) {
    Load("cancel");
    EXPECT_NE(BoxText().find("Sorry, chosen Comparison file is not an RZ or FITs File"), std::string::npos)
        << "no file named yet";
    EXPECT_EQ(comparison_loaded, 0);
    Load(WriteRaw("~a.raw", 0, 100));
    // Zeroing the plane shows that the cancelled choice really reads the file again: sample 1
    // comes back as 1 + 100.
    std::fill_n(comparison_int, kPlaneSamples, static_cast<unsigned short>(0));
    const std::size_t boxes = backend.Events("box").size();
    Load("cancel");
    EXPECT_EQ(backend.Events("box").size(), boxes);
    EXPECT_EQ(comparison_int[1], 101);
}

// The name field takes paths of under 50 characters. A longer path is refused with a "too long"
// box, and the earlier name, plane and loaded flag all survive.
TEST_F(Blink, APathTooLongForTheFieldIsRefusedAndTheLastFileKept) {
    const std::string kept = WriteRaw("~k.raw", 0, 7);
    ASSERT_LT(kept.size(), 50u);
    Load(kept);
    // Sixty characters of name alone push the path past the limit, whatever the root is.
    const std::string long_name = std::string(60, 'x') + ".raw";
    const std::string too_long = WriteRaw(long_name, 0, 300);
    ASSERT_GE(too_long.size(), 50u);
    Load(too_long);
    const auto boxes = backend.Events("box");
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_NE(boxes.back().find("too long"), std::string::npos);
    EXPECT_EQ(std::string(ComparisonFileName), kept);
    EXPECT_EQ(comparison_int[0], 7);
    EXPECT_EQ(comparison_loaded, 1);
}

// Each geometry is saved as FITS under both FITS_SBIG settings and loaded back as the comparison.
// The match must be exact, including 0, 40000 and 65535, so the loader has to apply the BZERO
// offset the file was written with.
TEST_F(Blink, FitsFilesLoadWithTheOffsetTheirBzeroCardGives) {
    for (int b : {1, 0}) {
        Geometry(b);
        const long n = static_cast<long>(width1) * height1;
        // i * 37 masked to 16 bits fills the plane with varied values.
        for (long i = 0; i < n; ++i) image_int[i] = static_cast<unsigned short>((i * 37) & 0xffff);
        image_int[0] = 40000;
        image_int[1] = 0;
        image_int[2] = 65535;
        for (int sbig : {0, 1}) {
            FITS_SBIG = sbig;
            const std::string path = root + "/c" + std::to_string(b) + std::to_string(sbig) + ".fit";
            ASSERT_EQ(SaveFITSFile(path, image_int, "", "", "", "", "", "", "", 0), 0);
            FITS_SBIG = 1 - sbig;   // the loader does not read or change it
            // Filling with 1 makes a load that writes nothing fail the comparison.
            std::fill_n(comparison_int, kPlaneSamples, static_cast<unsigned short>(1));
            Load(path);
            EXPECT_EQ(FITS_SBIG, 1 - sbig);
            EXPECT_TRUE(std::equal(image_int, image_int + n, comparison_int)) << b << " " << sbig;
        }
    }
}

// Command 125 opens the blink dialog, and a second call does not open another. The flip button
// names the image the next click will show. Both the display and the bitmap show the high byte of
// the chosen plane.
TEST_F(Blink, OneDialogWhoseButtonFlipsTheDisplay) {
    std::fill_n(image_int, kPlaneSamples, static_cast<unsigned short>(10 << 8));
    std::fill_n(comparison_int, kPlaneSamples, static_cast<unsigned short>(200 << 8));
    backend.DoLine("command 125");
    backend.DoLine("command 125");
    EXPECT_EQ(backend.Events("dialog-open").size(), 1u);
    platform::TDialog* d = backend.OpenDialog(TBLDialog::kResource);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Caption(), "Blinking:- Current Image");
    EXPECT_EQ(d->GetDlgItemText(TBLDialog::kFlip), "Comparison");
    struct Step {
        const char* button;
        const char* caption;
        unsigned char shown;
    };
    // 200 << 8 and 10 << 8 display as 200 and 10.
    const Step steps[] = {{"Current Image", "Blinking:- Comparison", 200}, {"Comparison", "Blinking:- Current Image", 10}};
    for (const auto& s : steps) {
        backend.DoLine("dialog 21 click 102");
        EXPECT_EQ(d->GetDlgItemText(TBLDialog::kFlip), s.button);
        EXPECT_EQ(d->Caption(), s.caption);
        EXPECT_EQ(pixels_c[1000], s.shown);
        ASSERT_TRUE(window().Dib);
        EXPECT_EQ(window().Dib->pixels[1000], s.shown);
    }
    EXPECT_EQ(image_int[1000], 10 << 8) << "the image itself is untouched";
    // Item 1 closes the dialog and clears blinking, so the next command 125 opens it afresh.
    backend.DoLine("dialog 21 click 1");
    EXPECT_EQ(blinking, 0);
    EXPECT_EQ(backend.OpenDialog(TBLDialog::kResource), nullptr);
    backend.DoLine("command 125");
    EXPECT_EQ(backend.Events("dialog-open").size(), 2u);
}

// The difference display scales each sample's absolute change so that the largest maps to 255,
// truncating. Here 400 of 800 gives 127, 100 gives 31, and no change gives 0.
TEST_F(Blink, DifferenceShowsWhatChangedWithTheLargestChangeWhite) {
    std::fill_n(image_int, kPlaneSamples, static_cast<unsigned short>(3000));
    std::fill_n(comparison_int, kPlaneSamples, static_cast<unsigned short>(3000));
    image_int[100] = 3000 + 800;        // the largest change: white
    comparison_int[200] = 3000 + 400;   // half of it, the other way
    image_int[300] = 3000 + 100;
    backend.DoLine("command 125");
    backend.DoLine("dialog 21 click 103");
    platform::TDialog* d = backend.OpenDialog(TBLDialog::kResource);
    EXPECT_EQ(d->Caption(), "Blinking:- Difference");
    EXPECT_EQ(pixels_c[100], 255);
    EXPECT_EQ(pixels_c[200], 127);
    EXPECT_EQ(pixels_c[300], 31);
    EXPECT_EQ(pixels_c[400], 0);
    EXPECT_EQ(image_int[100], 3800);
    // The flip button goes back to the image it names.
    backend.DoLine("dialog 21 click 102");
    // From the difference view the flip button shows the image it names, here the comparison: 3400
    // >> 8 = 13.
    EXPECT_EQ(pixels_c[200], (3000 + 400) >> 8);
    EXPECT_EQ(d->Caption(), "Blinking:- Comparison");
    backend.DoLine("dialog 21 click 103");
    backend.DoLine("dialog 21 click 102");
    EXPECT_EQ(pixels_c[100], 3800 >> 8);
    EXPECT_EQ(d->Caption(), "Blinking:- Current Image");
}

// ---- Registration on the stars ----

// A binned star field: background with noise of its own seed, stars that the
// comparison sees moved by (dx, dy) as after mount drift, hot pixels that stay
// where the sensor has them, an object that moves against the stars and a
// star whose brightness changed.
struct Field {
    // Offset of every star in the comparison, in binned samples.
    int dx = 0, dy = 0;
    // The mover sits at (150, 150) in the current image and at (170, 138) plus the drift in the
    // comparison, so it moves against the stars.
    static constexpr int kMoverX = 150, kMoverY = 150;      // in the current image
    static constexpr int kVariableX = 250, kVariableY = 200;
    // Adds a Gaussian of the given peak over a 13 by 13 box, clipped to the binned frame and
    // clamped at 65535.
    static void Star(unsigned short* p, double cx, double cy, double peak) {
        for (int y = static_cast<int>(cy) - 6; y <= static_cast<int>(cy) + 6; ++y)
            for (int x = static_cast<int>(cx) - 6; x <= static_cast<int>(cx) + 6; ++x) {
                if (x < 0 || y < 0 || x >= 376 || y >= 290) continue;
                const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                const double v = p[y * 376 + x] + peak * std::exp(-r2 / 2.9);
                p[y * 376 + x] = static_cast<unsigned short>(std::min(v, 65535.0));
            }
    }
    // The current image (comparison = false) or the comparison.
    void Render(unsigned short* p, bool comparison, unsigned seed) const {
        // Background of 1500 to 1619 from a linear congruential generator. A different seed for
        // each plane keeps the noise from cancelling in the difference.
        unsigned r = seed;
        for (long i = 0; i < 376L * 290; ++i) {
            r = r * 1103515245u + 12345u;
            p[i] = static_cast<unsigned short>(1500 + (r >> 16) % 120);
        }
        p[4] = p[5] = 0;   // no label signature
        const int sx = comparison ? dx : 0, sy = comparison ? dy : 0;
        // Seed 99 is fixed, so both planes and the checks in the aligned-blink test draw the same
        // 40 stars: x in 10..365, y in 10..279, peak 4000 to 33999.
        unsigned s = 99;
        for (int k = 0; k < 40; ++k) {
            s = s * 1103515245u + 12345u;
            const int x = 10 + static_cast<int>((s >> 8) % 356);
            s = s * 1103515245u + 12345u;
            const int y = 10 + static_cast<int>((s >> 8) % 270);
            s = s * 1103515245u + 12345u;
            Star(p, x + sx, y + sy, 4000 + (s >> 8) % 30000);
        }
        Star(p, comparison ? kMoverX + 20 + sx : kMoverX, comparison ? kMoverY - 12 + sy : kMoverY, 20000);
        // The variable star keeps its place but has peak 9000 in the comparison and 30000 in the
        // current image.
        Star(p, kVariableX + sx, kVariableY + sy, comparison ? 9000 : 30000);
        // Hot pixels are single samples at the same place in both planes, ignoring the drift.
        for (const auto& [x, y] : {std::pair{40, 40}, {300, 60}, {120, 250}, {200, 180}, {330, 230}})
            p[y * 376 + x] = 30000;
    }
};

// Drifts of up to 20 by 15 samples, of both signs, and a one-sample move are each measured in
// tenths to within one tenth. The picked star must not move and no box may be raised.
TEST_F(Blink, TheShiftOfTheComparisonIsMeasuredOnTheStars) {
    for (const auto& [dx, dy] : {std::pair{0, 0}, {3, -2}, {-7, 5}, {12, 9}, {-20, -15}, {1, 0}}) {
        SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
        Field f;
        f.dx = dx;
        f.dy = dy;
        f.Render(image_int, false, 1);
        f.Render(comparison_int, true, 2);
        // xcent and ycent are compared after measuring, so the star search must not overwrite
        // them.
        const int before_x = xcent, before_y = ycent;
        int mx = 99, my = 99;   // tenths
        EXPECT_TRUE(measure_blink_shift(image_int, comparison_int, mx, my));
        EXPECT_NEAR(mx, 10 * dx, 1);
        EXPECT_NEAR(my, 10 * dy, 1);
        EXPECT_EQ(xcent, before_x) << "the picked star stays";
        EXPECT_EQ(ycent, before_y);
    }
    EXPECT_TRUE(backend.Events("box").empty()) << "no centroid box along the way";
}

// With no stars the measurement fails and zeroes both outputs, which are set to 5 beforehand.
TEST_F(Blink, PlanesWithoutStarsInCommonAreNotAligned) {
    std::fill_n(image_int, kPlaneSamples, static_cast<unsigned short>(3000));
    std::fill_n(comparison_int, kPlaneSamples, static_cast<unsigned short>(3000));
    int dx = 5, dy = 5;
    EXPECT_FALSE(measure_blink_shift(image_int, comparison_int, dx, dy));
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    // Hot pixels alone are no stars.
    for (const auto& [x, y] : {std::pair{40, 40}, {300, 60}, {120, 250}}) {
        image_int[y * 376 + x] = 30000;
        comparison_int[y * 376 + x] = 30000;
    }
    // Single hot pixels give no spots, so the measurement still fails.
    EXPECT_TRUE(blink_star_spots(image_int, 30).empty());
    EXPECT_FALSE(measure_blink_shift(image_int, comparison_int, dx, dy));
}

// A drift of (6, -3) is measured as (60, -30) tenths. The shown comparison is the loaded plane
// moved by shift_onto_current, and the loaded plane itself is left as it was.
TEST_F(Blink, AlignedBlinkShowsOnlyWhatMovedOrChanged) {
    Field f;
    f.dx = 6;
    f.dy = -3;
    f.Render(image_int, false, 1);
    f.Render(comparison_int, true, 2);
    const std::vector<unsigned short> loaded(comparison_int, comparison_int + kPlaneSamples);
    backend.DoLine("command 125");
    platform::TDialog* d = backend.OpenDialog(TBLDialog::kResource);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsDlgButtonChecked(TBLDialog::kAlign)) << "on by default";

    // The comparison is shown moved onto the current image's stars.
    backend.DoLine("dialog 21 click 102");
    const BlinkShift shift = blink_shift();
    EXPECT_TRUE(shift.aligned);
    EXPECT_NEAR(shift.x, 60, 1);
    EXPECT_NEAR(shift.y, -30, 1);
    char said[64];
    // %+.1f writes the sign, so 60 tenths reads "+6.0". The first 19 characters are checked as
    // well.
    std::snprintf(said, sizeof said, "Aligned: shift x %+.1f, y %+.1f", shift.x / 10.0, shift.y / 10.0);
    EXPECT_EQ(d->GetDlgItemText(TBLDialog::kAlignment), said);
    EXPECT_EQ(std::string(said).substr(0, 19), "Aligned: shift x +6");
    std::vector<unsigned short> moved(kPlaneSamples);
    shift_onto_current(comparison_int, moved.data(), shift.x, shift.y);
    // Every displayed sample is the high byte of the moved comparison.
    for (long i = 0; i < 376L * 290; ++i) ASSERT_EQ(pixels_c[i], moved[i] >> 8) << i;
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), comparison_int)) << "the loaded plane is kept";

    // The difference: the moving object and the variable star stand out, the
    // fixed stars cancel.
    backend.DoLine("dialog 21 click 103");
    // Display value at (x, y) in the binned frame.
    auto at = [](int x, int y) { return pixels_c[static_cast<long>(y) * 376 + x]; };
    EXPECT_GT(at(Field::kMoverX, Field::kMoverY), 100);
    EXPECT_GT(at(Field::kVariableX, Field::kVariableY), 100);
    // The 40 star positions are redrawn from seed 99 in the same order Render uses. Stars whose x
    // lies near the mover or the variable star are skipped, and every other star must cancel to 40
    // or less.
    int stars_left = 0;
    unsigned s = 99;
    for (int k = 0; k < 40; ++k) {
        s = s * 1103515245u + 12345u;
        const int x = 10 + static_cast<int>((s >> 8) % 356);
        s = s * 1103515245u + 12345u;
        const int y = 10 + static_cast<int>((s >> 8) % 270);
        s = s * 1103515245u + 12345u;
        const bool near_other = std::abs(x - Field::kMoverX) < 30 || std::abs(x - Field::kVariableX) < 10;
        if (!near_other && at(x, y) > 40) ++stars_left;
    }
    EXPECT_EQ(stars_left, 0);

    // Without Align every star shows as a pair in the difference.
    backend.DoLine("dialog 21 click 104");
    // Clearing Align empties the alignment text. The difference then comes from the unmoved
    // comparison, so more than 20 of the 40 stars stand out without another click on 103.
    EXPECT_FALSE(d->IsDlgButtonChecked(TBLDialog::kAlign));
    EXPECT_EQ(d->GetDlgItemText(TBLDialog::kAlignment), "");
    EXPECT_FALSE(blink_shift().aligned);
    // stars_left is 0 here, so the count covers this pass alone.
    s = 99;
    for (int k = 0; k < 40; ++k) {
        s = s * 1103515245u + 12345u;
        const int x = 10 + static_cast<int>((s >> 8) % 356);
        s = s * 1103515245u + 12345u;
        const int y = 10 + static_cast<int>((s >> 8) % 270);
        s = s * 1103515245u + 12345u;
        if (at(x, y) > 40) ++stars_left;
    }
    EXPECT_GT(stars_left, 20);
}

// Flat planes share no stars, so the comparison is shown unmoved (200 << 8 displays as 200) and
// the alignment text says why.
TEST_F(Blink, WithNoStarsToMatchTheComparisonIsShownAsLoadedAndTheDialogSaysSo) {
    std::fill_n(image_int, kPlaneSamples, static_cast<unsigned short>(10 << 8));
    std::fill_n(comparison_int, kPlaneSamples, static_cast<unsigned short>(200 << 8));
    backend.DoLine("command 125");
    backend.DoLine("dialog 21 click 102");
    platform::TDialog* d = backend.OpenDialog(TBLDialog::kResource);
    EXPECT_EQ(d->GetDlgItemText(TBLDialog::kAlignment), "Not aligned: no stars in common");
    EXPECT_EQ(pixels_c[1000], 200);
}

// split_shift floors the tenths: -25 becomes -3 whole plus 5 tenths, and -1 becomes -1 plus 9.
TEST_F(Blink, TheComparisonMovesByWholeSamplesAndTenths) {
    struct Split {
        int d10, whole, tenths;
    };
    for (const Split& c : {Split{0, 0, 0}, Split{25, 2, 5}, Split{-25, -3, 5}, Split{-30, -3, 0}, Split{-1, -1, 9}}) {
        int whole = 99, tenths = 99;
        split_shift(c.d10, whole, tenths);
        EXPECT_EQ(whole, c.whole) << c.d10;
        EXPECT_EQ(tenths, c.tenths) << c.d10;
    }
    // On a plane that rises by 100 a column and 1000 a row, a move is an
    // exact offset wherever the four samples around the point lie on the frame.
    for (long y = 0; y < 290; ++y)
        for (long x = 0; x < 376; ++x) comparison_int[y * 376 + x] = static_cast<unsigned short>(100 * (x % 200) + y * 100);
    // The moves mix whole samples and fractions, in both directions.
    struct Move {
        int dx10, dy10;
    };
    for (const Move& m : {Move{25, -14}, Move{-37, 8}, Move{0, 10}}) {
        SCOPED_TRACE(std::to_string(m.dx10) + "," + std::to_string(m.dy10));
        // Filled with 7, so any sample that shift_onto_current leaves alone fails both checks.
        std::vector<unsigned short> out(kPlaneSamples, 7);
        shift_onto_current(comparison_int, out.data(), m.dx10, m.dy10);
        long checked = 0, border = 0;
        for (int y = 0; y < 290; ++y)
            for (int x = 0; x < 376; ++x) {
                const long i = static_cast<long>(y) * 376 + x;
                // Output (x, y) reads the comparison at (x + dx/10, y + dy/10). With dx10 = 25 at
                // x = 374 the source 376.5 needs column 377, which is off the frame, so the sample
                // must be 0 and shift_covers false.
                const double sx = x + m.dx10 / 10.0, sy = y + m.dy10 / 10.0;
                const bool inside = sx >= 0 && sy >= 0 && std::ceil(sx) <= 375 && std::ceil(sy) <= 289;
                EXPECT_EQ(shift_covers(x, y, m.dx10, m.dy10), inside);
                if (!inside) {
                    ASSERT_EQ(out[i], 0) << x << "," << y;
                    ++border;
                } else if (std::floor(sx) >= 0 && std::ceil(sx) < 200) {
                    // The ramp wraps at column 200, so only points whose surrounding samples lie
                    // below that column are compared. There, interpolating a linear ramp from the
                    // four samples gives 100 * sx + 100 * sy to within rounding.
                    ASSERT_NEAR(out[i], 100 * sx + 100 * sy, 1) << x << "," << y;
                    ++checked;
                }
            }
        // Each move must check enough interior points and meet at least one border point.
        EXPECT_GT(checked, 20000);
        EXPECT_GT(border, 0);
    }
}

}  // namespace
