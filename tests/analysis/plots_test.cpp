// The row profile and the 3-D plot, checked on the pixels the headless
// platform rasterises from what the dialogs draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "analysis/plots.h"
#include "core/state.h"
#include "display/display_window.h"
#include "display/mouse.h"
#include "analysis/photometry.h"
#include "analysis/plots.h"
#include "process/merge.h"
#include "support/headless_fixture.h"

namespace {

const platform::Color kGrey{128, 128, 128}, kLightGrey{192, 192, 192}, kWhite{255, 255, 255};

class Plots : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        Start();
        binned = 1;
        RZ_binned();
        std::fill_n(image_int, kPlaneSamples, static_cast<unsigned short>(0));
    }
    platform::headless::Canvas RowImage() const { return backend.DialogImage(TRowDialog::kResource); }
    // The rows of column x of the canvas drawn grey.
    static std::vector<int> GreyRows(const platform::headless::Canvas& c, int x) {
        std::vector<int> rows;
        for (int y = 0; y < c.height; ++y) {
            if (c.At(x, y) == kGrey) rows.push_back(y);
        }
        return rows;
    }
};

TEST_F(Plots, ProfileOfASaturatedRowIsALineAtY28) {
    std::fill_n(image_int + 127L * width1, width1, static_cast<unsigned short>(65535));
    backend.DoLine("command 16");
    ASSERT_NE(backend.OpenDialog(TRowDialog::kResource), nullptr);
    EXPECT_EQ(obj_y, 127);
    EXPECT_EQ(backend.OpenDialog(TRowDialog::kResource)->GetDlgItemText(TRowDialog::kRow), "127");
    const auto c = RowImage();
    for (int x : {6, 100, width1 + 3}) EXPECT_EQ(GreyRows(c, x), std::vector<int>{28}) << x;
    EXPECT_TRUE(GreyRows(c, width1 + 4).empty()) << "the last point ends the line";
    // The white field is outlined and ends before x = width1 + 150.
    EXPECT_EQ(c.At(width1 + 148, 100), kWhite);
    EXPECT_NE(c.At(width1 + 149, 100), kWhite);
    EXPECT_NE(c.At(width1 + 150, 100), kWhite);
}

TEST_F(Plots, ProfileHeightsAreSampleOver384AndAClickMovesTheRow) {
    // Row 50 carries a ramp of sample values at three columns; row 127 is dark.
    struct Case {
        int column;
        unsigned short sample;
        int y;
    };
    const Case cases[] = {{10, 384, 197}, {20, 383, 198}, {30, 38400, 98}, {40, 65535, 28}};
    for (const auto& k : cases) image_int[50L * width1 + k.column] = k.sample;
    backend.DoLine("command 16");
    // Before the click the dark row lies on the baseline.
    for (const auto& k : cases) EXPECT_EQ(GreyRows(RowImage(), k.column + 5).back(), 198) << k.column;
    backend.DoLine("click 200 50");
    EXPECT_EQ(obj_y, 50);
    EXPECT_EQ(backend.OpenDialog(TRowDialog::kResource)->GetDlgItemText(TRowDialog::kRow), "50");
    const auto c = RowImage();
    for (const auto& k : cases) {
        // The segment into the point rises from the previous column's height.
        const auto rows = GreyRows(c, k.column + 5);
        ASSERT_FALSE(rows.empty()) << k.column;
        EXPECT_EQ(rows.front(), k.y) << k.column;
    }
}

TEST_F(Plots, RefusalsOfTheRowProfile) {
    struct Case {
        const char* name;
        int* flag;
        int message;   // 0: silent
    };
    const Case cases[] = {
        {"photometry", &photometry, 37}, {"merging", &merging, 37}, {"row plot open", &row_plot, 0},
        {"3-D open", &intensity_plot, 0}, {"RZ geometry", &Geo, 48}, {"enlarged", &Big, 48},
        {"fitted", &window().Fit, 48},
    };
    for (const auto& k : cases) {
        const std::size_t boxes = backend.Events("box").size();
        *k.flag = 1;
        backend.DoLine("command 16");
        *k.flag = 0;
        EXPECT_EQ(backend.OpenDialog(TRowDialog::kResource), nullptr) << k.name;
        if (k.message == 48) {
            EXPECT_NE(LastEvent("box").find("Sorry, Row Plot only available in standard Geometry."), std::string::npos)
                << k.name;
        } else if (k.message == 37) {
            EXPECT_NE(LastEvent("box").find("Sorry, you cannot run Photometry, Row Plot and Merging at the same time"),
                      std::string::npos)
                << k.name;
        } else {
            EXPECT_EQ(backend.Events("box").size(), boxes) << k.name;
        }
    }
    EXPECT_EQ(row_plot, 0);
}

TEST_F(Plots, FinishedClosesTheProfileAndAllowsThe3DPlot) {
    backend.DoLine("command 16");
    const auto cursors = backend.Events("cursor");
    ASSERT_FALSE(cursors.empty());
    EXPECT_NE(std::find_if(cursors.begin(), cursors.end(),
                           [](const std::string& e) { return e.find("\"uparrow\"") != std::string::npos; }),
              cursors.end());
    backend.DoLine("command 15");
    EXPECT_EQ(backend.OpenDialog(T3DDialog::kResource), nullptr) << "one plot at a time";
    backend.DoLine("dialog 12 click 2");
    EXPECT_EQ(row_plot, 0);
    EXPECT_EQ(backend.LastCursor(), platform::Cursor::Arrow);
    backend.DoLine("command 15");
    EXPECT_NE(backend.OpenDialog(T3DDialog::kResource), nullptr);
    backend.DoLine("command 16");
    EXPECT_EQ(backend.OpenDialog(TRowDialog::kResource), nullptr);
}

TEST_F(Plots, ThreeDPlotReadsRowsAtA752Stride) {
    // Binned: plot row r reads image row 2r (rows 12, 14, … 254), first 376 samples.
    // Image row 12 (plot row 6) is bright in column 0 only, row 254 (plot row 127)
    // in column 375 only.
    image_int[12L * width1 + 0] = 38400;      // v = 100
    image_int[254L * width1 + 375] = 19200;   // v = 50
    backend.DoLine("command 15");
    auto* d = dynamic_cast<T3DDialog*>(backend.OpenDialog(T3DDialog::kResource));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->fst, 0) << "the plot is complete after the first paints";
    EXPECT_EQ(intensity_plot, 1);
    const auto c = backend.DialogImage(T3DDialog::kResource);
    // First row, j = 130: up from (130, 192) to (130, 92) in light grey (v rose),
    // then down towards (131, 192) in grey, starting over the top of the rise.
    for (int y : {150, 180, 192}) EXPECT_EQ(c.At(130, y), kLightGrey) << y;
    EXPECT_EQ(c.At(130, 92), kGrey);
    EXPECT_EQ(c.At(130, 91), kWhite);
    // Last row, j = 9: flat at y = 313 in grey, then the last segment from
    // (383, 313) up to (384, 263) in light grey, its end point not drawn.
    EXPECT_EQ(c.At(200, 313), kGrey);
    EXPECT_EQ(c.At(382, 313), kGrey);
    EXPECT_EQ(c.At(383, 313), kLightGrey);
    EXPECT_EQ(c.At(384, 264), kLightGrey);
    EXPECT_EQ(c.At(384, 263), kGrey) << "row 77's flat line, not overdrawn";
    EXPECT_EQ(c.At(384, 313), kWhite);
}

TEST_F(Plots, ThreeDPlotIsDrawnOnceAndRepaintedByOneCopy) {
    backend.DoLine("command 15");
    auto* d = backend.OpenDialog(T3DDialog::kResource);
    ASSERT_NE(d, nullptr);
    const auto before = backend.DialogImage(T3DDialog::kResource);
    std::fill_n(image_int, kPlaneSamples, static_cast<unsigned short>(65535));
    d->Invalidate();
    const auto ops = backend.DialogPaint(T3DDialog::kResource);
    EXPECT_EQ(ops, std::vector<std::string>{"bitmap 0 0 644 384"});
    EXPECT_EQ(backend.DialogImage(T3DDialog::kResource).pixels, before.pixels) << "later changes do not show";
    backend.DoLine("dialog 11 click 2");
    EXPECT_EQ(intensity_plot, 0);
    backend.DoLine("command 15");
    EXPECT_NE(backend.OpenDialog(T3DDialog::kResource), nullptr);
}

}  // namespace
