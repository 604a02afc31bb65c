// The row profile and the 3-D intensity plot.
#include "analysis/plots.h"

#include <vector>

#include "core/messages.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "display/display_window.h"
#include "analysis/photometry.h"
#include "display/mouse.h"
#include "platform/host.h"

int intensity_plot = 0;

platform::TDialog* TRH = nullptr;

namespace {

const unsigned short* externptr = nullptr;   // the plane both dialogs read, taken from image at opening

// Each dialog lives until the next one of its kind replaces it.
TRowDialog* g_row = nullptr;

// A click on the picture in row-plot mode: that row is profiled.
void row_click(int y) {
    obj_y = y;
    if (TRH && TRH->IsOpen()) TRH->Invalidate();
}

// The row plot takes its clicks from the picture from the start.
[[maybe_unused]] const bool g_clicks_taken = [] {
    take_row_clicks(row_click);
    return true;
}();
T3DDialog* g_3d = nullptr;

constexpr platform::Color kWhite{255, 255, 255};
constexpr platform::Color kGrey{128, 128, 128};
constexpr platform::Color kLightGrey{192, 192, 192};
// One pixel of height stands for this many sample units: 65535 rises 170 pixels.
constexpr int kUnitsPerPixel = 384;
// The 3-D plot reads rows of this many samples whatever the geometry.
constexpr int kPlotStride = 752;
constexpr int kPlotColumns = 376;

// The templates are larger than the drawings' pixel areas in dialog units, so
// the profile of a full-width row and the whole 644 × 384 plot fit above the
// buttons.
platform::DialogTemplate row_template() {
    platform::DialogTemplate t;
    t.resource = TRowDialog::kResource;
    t.caption = "INTENSITY PROFILE OF ONE ROW";
    t.width = 610;
    t.height = 156;
    using K = platform::ControlKind;
    t.controls = {
        {-1, K::StaticText, "Row", {10, 136, 30, 146}},
        {TRowDialog::kRow, K::ReadOnlyEdit, "", {32, 134, 72, 146}},
        {TRowDialog::kFinished, K::DefaultButton, "Finished", {200, 134, 250, 148}},
        {TRowDialog::kHelp, K::Button, "Help", {260, 134, 310, 148}},
    };
    return t;
}

platform::DialogTemplate plot3d_template() {
    platform::DialogTemplate t;
    t.resource = T3DDialog::kResource;
    t.caption = "3-D Intensity Plot";
    t.width = 432;
    t.height = 262;
    using K = platform::ControlKind;
    t.controls = {
        {T3DDialog::kFinished, K::DefaultButton, "Finished", {150, 242, 200, 256}},
        {T3DDialog::kHelp, K::Button, "Help", {220, 242, 270, 256}},
    };
    return t;
}

}  // namespace

// ---- Row profile ----

TRowDialog::TRowDialog() : platform::TDialog(row_template()) {}


void CmRowInt() {
    if (merging || photometry) {
        messages(37);
        return;
    }
    if (intensity_plot == 1 || row_plot == 1) return;
    const TDisplayWindow* w = display_window();
    if (Geo || Big || (w && w->Fit)) {
        messages(48);
        return;
    }
    platform::set_cursor(platform::Cursor::UpArrow);
    obj_y = 127;
    row_plot = 1;
    externptr = image.fred3 ? *image.fred3 : image_int;
    delete g_row;
    g_row = new TRowDialog();
    TRH = g_row;
    g_row->Create();
}

void TRowDialog::EvCommand(int id) {
    if (id == kFinished) {   // also the close box and Escape
        RowKill();
    } else if (id == kHelp) {
        Dialog12Help();
    }
}

void TRowDialog::EvPaint(platform::DC& dc) { IntDraw(dc); }

void TRowDialog::EvClosed(int) {
    row_plot = 0;
    if (TRH == this) TRH = nullptr;
}

void TRowDialog::IntDraw(platform::DC& dc) {
    SetDlgItemInt(kRow, obj_y);
    dc.SelectBrush(kWhite);
    dc.Rectangle(platform::Rect{2, 2, width1 + 150, 200});
    dc.SelectPen(kGrey, 1);
    if (!externptr || obj_y < 0 || obj_y >= height1) return;
    const unsigned short* row = externptr + static_cast<long>(obj_y) * width1;
    std::vector<platform::Point> points;
    points.reserve(static_cast<std::size_t>(width1) + 1);
    points.push_back({4, 198});
    for (int x = 0; x < width1; ++x) points.push_back({x + 5, 198 - row[x] / kUnitsPerPixel});
    dc.Polyline(points);
}

void TRowDialog::RowKill() {
    row_plot = 0;
    platform::set_cursor(platform::Cursor::Arrow);
    Destroy();
}

void TRowDialog::Dialog12Help() {
    platform::message_box("Select the row you wish to see an intensity plot of by pressing the left mouse button",
                          "HVK_R4 - Intensity Profile", platform::Buttons::Ok, platform::Icon::Information);
}

// ---- 3-D plot ----

T3DDialog::T3DDialog() : platform::TDialog(plot3d_template()) {}


void Cm3D() {
    if (intensity_plot == 1 || row_plot == 1) return;
    externptr = image.fred3 ? *image.fred3 : image_int;
    delete g_3d;
    g_3d = new T3DDialog();
    intensity_plot = 1;
    g_3d->Create();
}

void T3DDialog::EvInitDialog() {
    T3Dwidth = 644;
    T3Dheight = 384;
    fst = 1;
}

void T3DDialog::EvCommand(int id) {
    if (id == kFinished) {   // also the close box and Escape
        IntKill();
    } else if (id == kHelp) {
        Dialog11Help();
    }
}

// Each paint while the plot is being made draws one more row into the bitmap,
// shows the whole bitmap and asks for the next paint, so the plot builds up on
// the screen row by row; once it is complete a paint is one copy.
void T3DDialog::EvPaint(platform::DC& dc) {
    if (fst == 0) {
        if (mdc) dc.CopyBitmap(0, 0, *mdc);
        return;
    }
    if (!mdc) {
        mdc = dc.CreateCompatibleBitmap(T3Dwidth, T3Dheight);
        mdc->dc().FillRect(platform::Rect{0, 0, T3Dwidth, T3Dheight}, kWhite);
        next_row_ = kFirstRow;
        last_ = 0;
    }
    platform::DC& m = mdc->dc();
    const int r = next_row_;
    const int j = 130 - (r - kFirstRow);
    m.MoveTo(j, 186 + r);
    const unsigned short* row = externptr ? externptr + static_cast<long>(r) * kPlotStride : nullptr;
    for (int c = 0; c < kPlotColumns; ++c) {
        const int v = row ? row[c] / kUnitsPerPixel : 0;
        m.SelectPen(v > last_ ? kLightGrey : kGrey, 1);
        m.LineTo(j + c, 186 - v + r);
        last_ = v;
    }
    dc.CopyBitmap(0, 0, *mdc);
    if (++next_row_ > kLastRow) {
        fst = 0;
    } else {
        Invalidate();
    }
}

void T3DDialog::EvClosed(int) {
    intensity_plot = 0;
    mdc.reset();
}

void T3DDialog::IntKill() {
    intensity_plot = 0;
    mdc.reset();
    Destroy();
}

void T3DDialog::Dialog11Help() {
    platform::message_box("This shows a 3-D Intensity Plot of the values in the current main window.",
                          "HVK_R4 - 3-D Plot", platform::Buttons::Ok, platform::Icon::Information);
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    TRH, externptr, intensity_plot, g_3d, g_row};
}  // namespace
