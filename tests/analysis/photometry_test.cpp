// Photometry: starting it, measuring by clicks, the mask sizes, the magnitude
// difference and the cursor fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/photometry.h"
#include "core/state.h"
#include "display/display_window.h"
#include "display/mouse.h"
#include "support/headless_fixture.h"

namespace {

using D = TPHDialog;

// Expected texts follow −2.5 log10((obj − back)/(comp − back)) to two decimals, and are empty once
// either difference is not positive or a sum is zero.
TEST(PhotometryMagnitude, DifferencesOfTheBackgroundFreeSums) {
    struct Case {
        long obj, comp, back;
        const char* shown;
    };
    // Equal stars expect "-0.00": −2.5 × log10(1) is negative zero, and the expected text keeps
    // that sign.
    const Case cases[] = {
        {1000, 100, 0, "-2.50"},         // two single samples, no background
        {50000, 20000, 10000, "-1.51"},  // −2.5 log10(40000 / 10000)
        {100, 1000, 0, "2.50"},
        {20000, 20000, 5, "-0.00"},
        {50000, 20000, 20000, ""},       // background equal to a star
        {50000, 20000, 60000, ""},       // background above both
        {0, 20000, 0, ""},               // nothing measured
        {50000, 0, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(magnitude_text(c.obj, c.comp, c.back), c.shown) << c.obj << " " << c.comp << " " << c.back;
    }
}

// Every test runs in binned geometry on a zeroed plane; Field and Checked read the open PHOTOMETRY
// dialog and give plain values when it is closed.
class Photometry : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        Start();
        binned = 1;
        RZ_binned();
        std::fill_n(image_int, kPlaneSamples, static_cast<unsigned short>(0));
    }
    // Null once the dialog has closed, which the refusal test checks.
    platform::TDialog* Dialog() const { return backend.OpenDialog(D::kResource); }
    // "(closed)" matches no expected value, so a check against a closed dialog fails with a
    // readable value.
    std::string Field(int id) const { return Dialog() ? Dialog()->GetDlgItemText(id) : std::string("(closed)"); }
    bool Checked(int id) const { return Dialog() && Dialog()->IsDlgButtonChecked(id); }
};

TEST_F(Photometry, SinglePixelMeasurementsGiveTheSamplesAndMinus2_50) {
    image_int[50L * width1 + 60] = 1000;
    image_int[80L * width1 + 90] = 100;
    // Command 14 opens the dialog with the 9-pixel mask and the Object target.
    backend.DoLine("command 14");
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->Caption(), "PHOTOMETRY");
    EXPECT_EQ(backend.LastCursor(), platform::Cursor::Cross);
    EXPECT_TRUE(Checked(D::kMask9));
    EXPECT_TRUE(Checked(D::kObject));
    // Click 117 selects the 1-pixel mask, cur_rad 0, so each measurement is one sample.
    backend.DoLine("dialog 10 click 117");
    EXPECT_EQ(cur_rad, 0);
    backend.DoLine("click 60 50");
    // 102 switches the target to Comparison, and the next image click measures there.
    backend.DoLine("dialog 10 click 102");
    backend.DoLine("click 90 80");
    EXPECT_EQ(Field(D::kObjX), "60");
    EXPECT_EQ(Field(D::kObjY), "50");
    // Values are right-aligned in seven characters.
    EXPECT_EQ(Field(D::kObjValue), "   1000");
    EXPECT_EQ(Field(D::kCompX), "90");
    EXPECT_EQ(Field(D::kCompValue), "    100");
    // −2.5 log10(1000 / 100) = −2.50.
    EXPECT_EQ(Field(D::kMagnitude), "-2.50");
    EXPECT_TRUE(Checked(D::kComparison));
    EXPECT_FALSE(Checked(D::kObject));
    EXPECT_TRUE(Checked(D::kMask1));
}

TEST_F(Photometry, BackgroundTakenOffBothStarsAndShownPerPixel) {
    // 9-pixel mask (81 samples): object 50000, comparison 20000, background 10000 in all.
    auto patch = [](int x, int y, long total) {
        for (int r = -4; r <= 4; ++r) {
            for (int c = -4; c <= 4; ++c) image_int[(y + r) * width1 + x + c] = 0;
        }
        image_int[y * width1 + x] = static_cast<unsigned short>(total - 80 * (total / 100));
        for (int r = -4; r <= 4; ++r) {
            for (int c = -4; c <= 4; ++c) {
                if (r || c) image_int[(y + r) * width1 + x + c] = static_cast<unsigned short>(total / 100);
            }
        }
    };
    patch(40, 40, 50000);
    patch(100, 100, 20000);
    patch(200, 200, 10000);
    backend.DoLine("command 14");
    backend.DoLine("click 40 40");
    backend.DoLine("dialog 10 click 102");
    backend.DoLine("click 100 100");
    char sky[16];
    std::snprintf(sky, sizeof sky, "%7d", most_pop * 256);
    EXPECT_EQ(Field(D::kBackValue), sky) << "most_pop × 256 until a background is chosen";
    EXPECT_EQ(Field(D::kMagnitude), "-0.99");   // −2.5 log10(50000 / 20000)
    // 103 makes Background the target.
    backend.DoLine("dialog 10 click 103");
    backend.DoLine("click 200 200");
    EXPECT_EQ(back_val, 10000);
    EXPECT_EQ(Field(D::kBackValue), "    123");   // 10000 / 81
    EXPECT_EQ(Field(D::kObjValue), "    617");    // 50000 / 81
    // (50000 − 10000)/(20000 − 10000) = 4.
    EXPECT_EQ(Field(D::kMagnitude), "-1.51");
    // A background as bright as the comparison empties the difference.
    backend.DoLine("click 100 100");
    EXPECT_EQ(Field(D::kMagnitude), "");
}

TEST_F(Photometry, TheMaskMustLieOnTheImage) {
    backend.DoLine("command 14");
    // The 9-pixel mask reaches 4 samples either side; from x = 3 it would start at column −1.
    backend.DoLine("click 3 100");
    EXPECT_NE(LastEvent("box").find("Sorry, outside Image area - try again\\n\\nx position =     3\\ny position =   100"),
              std::string::npos);
    EXPECT_EQ(Field(D::kObjX), "0");
    image_int[100L * width1 + 4] = 500;
    // x = 4 puts the mask's left edge at column 0, which is accepted.
    backend.DoLine("click 4 100");
    EXPECT_EQ(Field(D::kObjX), "4");
    EXPECT_EQ(obj_val, 500);
    // With the 17-pixel mask x = 4 is refused.
    backend.DoLine("dialog 10 click 119");
    const std::size_t boxes = backend.Events("box").size();
    backend.DoLine("click 4 100");
    EXPECT_EQ(backend.Events("box").size(), boxes + 1);
    // The mask change cleared obj_val, and the refused click set nothing.
    EXPECT_EQ(obj_val, 0);
}

TEST_F(Photometry, ChangingTheMaskClearsTheMeasurements) {
    // Every mask then averages 700 per sample.
    std::fill_n(image_int, kPlaneSamples, static_cast<unsigned short>(700));
    backend.DoLine("command 14");
    backend.DoLine("click 40 40");
    backend.DoLine("dialog 10 click 102");
    backend.DoLine("click 60 60");
    backend.DoLine("dialog 10 click 103");
    backend.DoLine("click 80 80");
    ASSERT_EQ(Field(D::kObjValue), "    700");
    struct Case {
        int id, rad;
    };
    // Each radius is (size − 1)/2: 5 → 2, 13 → 6, 17 → 8.
    const Case cases[] = {{D::kMask5, 2}, {D::kMask7, 3}, {D::kMask13, 6}, {D::kMask17, 8}, {D::kMask1, 0}};
    for (const auto& c : cases) {
        backend.DoLine("dialog 10 click " + std::to_string(c.id));
        EXPECT_EQ(cur_rad, c.rad);
        EXPECT_EQ(obj_val + comp_val + back_val, 0) << c.id;
        for (int id : {D::kObjX, D::kObjY, D::kCompX, D::kCompY, D::kBackX, D::kBackY}) EXPECT_EQ(Field(id), "0") << id;
        EXPECT_EQ(Field(D::kMagnitude), "") << c.id;
        EXPECT_TRUE(Checked(c.id));
        EXPECT_TRUE(Checked(D::kBackground)) << "the target stays";
        // Measures again so the next mask change has something to clear.
        backend.DoLine("click 80 80");
    }
    EXPECT_EQ(back_select, 1);
}

TEST_F(Photometry, RefusedInOtherGeometriesAndWithOtherTools) {
    struct Case {
        const char* name;
        int* flag;
        const char* text;
    };
    const Case cases[] = {
        {"fitted", &window().Fit, "Sorry, Photometry only available in standard Geometry."},
        {"RZ geometry", &Geo, "Sorry, Photometry only available in standard Geometry."},
        {"150 %", &Big, "Sorry, Photometry only available in standard Geometry."},
        {"row plot", &row_plot, "Sorry, you cannot run Photometry, Row Plot and Merging at the same time"},
        {"merging", &merging, "Sorry, you cannot run Photometry, Row Plot and Merging at the same time"},
    };
    for (const auto& c : cases) {
        *c.flag = 1;
        backend.DoLine("command 14");
        *c.flag = 0;
        EXPECT_EQ(photometry, 0) << c.name;
        EXPECT_EQ(Dialog(), nullptr) << c.name;
        EXPECT_NE(LastEvent("box").find(c.text), std::string::npos) << c.name;
    }
    // With nothing set Photometry starts; a second command 14 is then refused while the single
    // dialog stays open.
    backend.DoLine("command 14");
    EXPECT_EQ(photometry, 1);
    backend.DoLine("command 14");
    EXPECT_NE(LastEvent("box").find("Sorry, you are already in Photometry mode."), std::string::npos);
    EXPECT_EQ(backend.Events("dialog-open").size(), 1u);
    // Button 2 closes the dialog, leaves Photometry mode and restores the arrow.
    backend.DoLine("dialog 10 click 2");
    EXPECT_EQ(photometry, 0);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(backend.LastCursor(), platform::Cursor::Arrow);
}

TEST_F(Photometry, CursorFieldsFollowThePointerInsideTheFrame) {
    image_int[30L * width1 + 20] = 4321;
    backend.DoLine("command 14");
    backend.DoLine("move 20 30");
    EXPECT_EQ(Field(D::kCursorX), "20");
    EXPECT_EQ(Field(D::kCursorY), "30");
    EXPECT_EQ(Field(D::kCursorValue), "   4321");
    // Moves to x = 1, y = 1, x = width2 or y = height2 leave the fields unchanged, so these points
    // count as outside the frame.
    for (auto [x, y] : {std::pair{1, 30}, {20, 1}, {width2, 30}, {20, height2}}) {
        backend.DoLine("move " + std::to_string(x) + " " + std::to_string(y));
        EXPECT_EQ(Field(D::kCursorX), "20") << x << " " << y;
    }
}

// ---- Saturated stars ----

// A field of background 1000 with three stars: an ordinary object star at
// (60, 50), a star whose core is clipped at 65535 at (120, 80), and an
// ordinary comparison star at (200, 100).
class PhotometrySaturation : public Photometry {
protected:
    // Each test starts with Photometry open over the three stars described above.
    void SetUp() override {
        Photometry::SetUp();
        std::fill_n(image_int, kPlaneSamples, static_cast<unsigned short>(1000));
        Star(60, 50, 30000);
        // Samples clip where 1000 + 400000 e^(−r²/4.5) ≥ 65535, that is r² ≤ 4.5 ln(400000/64535)
        // ≈ 8.2, so every sample within squared distance 8 of the centre reads 65535.
        Star(120, 80, 400000);
        Star(200, 100, 20000);
        ASSERT_EQ(image_int[80L * width1 + 120], 65535);
        ASSERT_LT(image_int[50L * width1 + 60], 65535);
        backend.DoLine("command 14");
    }
    // Adds a Gaussian of the given peak to the 1000 background over a 21 × 21 square; the centre
    // reaches 1000 + peak, so 30000 gives 31000.
    static void Star(int cx, int cy, double peak) {
        for (int y = cy - 10; y <= cy + 10; ++y)
            for (int x = cx - 10; x <= cx + 10; ++x) {
                const double v = 1000 + peak * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 4.5);
                // Clamping before the cast keeps bright samples at 65535 rather than wrapping.
                image_int[static_cast<long>(y) * width1 + x] = static_cast<unsigned short>(std::min(v, 65535.0));
            }
    }
    // True only when text ends with kSaturatedMark and has something before it, so a bare mark
    // does not count.
    static bool Marked(const std::string& text) {
        return text.size() > std::strlen(kSaturatedMark) &&
               text.compare(text.size() - std::strlen(kSaturatedMark), std::string::npos, kSaturatedMark) == 0;
    }
};

TEST_F(PhotometrySaturation, AMaskHoldingASaturatedSampleIsMarkedAndSoIsTheMagnitude) {
    backend.DoLine("click 60 50");          // object: ordinary
    backend.DoLine("dialog 10 click 102");
    // (122, 79) is at squared distance 5 from the clipped centre (120, 80), which lies inside the
    // 9-pixel mask.
    backend.DoLine("click 122 79");         // comparison: the clipped star is in the mask
    EXPECT_EQ(comp_sat, 1);
    EXPECT_FALSE(Marked(Field(D::kObjValue))) << Field(D::kObjValue);
    EXPECT_TRUE(Marked(Field(D::kCompValue))) << Field(D::kCompValue);
    // The number is still shown, followed by the mark.
    char shown[16];
    // The number is comp_val / 81 in integer division, printed seven wide with no decimals.
    std::snprintf(shown, sizeof shown, "%7.0f", static_cast<double>(comp_val / 81));
    EXPECT_EQ(Field(D::kCompValue), std::string(shown) + kSaturatedMark);
    EXPECT_TRUE(Marked(Field(D::kMagnitude))) << Field(D::kMagnitude);
    // The magnitude keeps its usual text and gains the mark because one of its measurements is
    // saturated.
    EXPECT_EQ(Field(D::kMagnitude), magnitude_text(obj_val, comp_val, back_val) + kSaturatedMark);

    // Measured again on an ordinary star, the marks go.
    backend.DoLine("click 200 100");
    EXPECT_FALSE(Marked(Field(D::kCompValue))) << Field(D::kCompValue);
    EXPECT_EQ(Field(D::kMagnitude), magnitude_text(obj_val, comp_val, back_val));
    EXPECT_FALSE(Field(D::kMagnitude).empty());

    // A saturated background is marked as well, and a new mask clears every mark.
    backend.DoLine("dialog 10 click 103");
    backend.DoLine("click 120 80");
    EXPECT_TRUE(Marked(Field(D::kBackValue))) << Field(D::kBackValue);
    // 114 selects a mask, and the mask change clears all three saturation flags along with the
    // measurements.
    backend.DoLine("dialog 10 click 114");
    EXPECT_EQ(obj_sat + comp_sat + back_sat, 0);
    EXPECT_FALSE(Marked(Field(D::kBackValue)));
}

TEST_F(PhotometrySaturation, TheCursorValueOfASaturatedSampleIsMarked) {
    backend.DoLine("move 120 80");
    // The raw 65535 is shown seven wide with the mark appended.
    EXPECT_EQ(Field(D::kCursorValue), std::string("  65535") + kSaturatedMark);
    backend.DoLine("move 60 50");
    EXPECT_FALSE(Marked(Field(D::kCursorValue)));
}

TEST_F(PhotometrySaturation, ARightClickOnASaturatedStarSaysWhyNothingWasMeasured) {
    backend.DoLine("dialog 10 click 102");
    const std::size_t boxes = backend.Events("box").size();
    // (121, 81) lies on the clipped core; from (128, 80) the right-click centring moves onto the
    // star and is then refused.
    for (const char* click : {"click 121 81 right",     // on the clipped core
                              "click 128 80 right"}) {  // beside it: the centring takes it there
        SCOPED_TRACE(click);
        backend.DoLine(click);
        EXPECT_NE(LastEvent("box").find("saturated"), std::string::npos) << LastEvent("box");
        EXPECT_EQ(comp_x, 0);
        EXPECT_EQ(comp_val, 0);
        EXPECT_EQ(Field(D::kCompValue), "      0");
    }
    // One box per refused click.
    EXPECT_EQ(backend.Events("box").size(), boxes + 2);
    // The refusal leaves no centring armed: a plain click measures where it is.
    backend.DoLine("click 203 102");
    // A left click measures exactly where it lands, without centring.
    EXPECT_EQ(comp_x, 203);
    EXPECT_EQ(comp_y, 102);
    // An ordinary star is still centred on and measured by a right click.
    backend.DoLine("click 202 101 right");
    EXPECT_EQ(comp_x, 200);
    EXPECT_EQ(comp_y, 100);
    EXPECT_EQ(comp_sat, 0);
    EXPECT_EQ(backend.Events("box").size(), boxes + 2);
}

}  // namespace
