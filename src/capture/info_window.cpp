// The self-guiding information window.
#include <cstdio>

#include "capture/info_window.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "display/display.h"
#include "guide/guide_graph.h"
#include "guide/guiding_state.h"
#include "platform/paths.h"



namespace {
// The guiding graph under the guide frame, in dialog units.
constexpr platform::Rect kInfoGraph{0, 150, 300, 272};
// One graph view shared by every TInfoDialog. It is put back to its defaults by
// reset_program_state() and reset again before each opening.
GuideGraphView g_info_graph;

// The layout is in dialog units. The caption is taken from info_caption when the template is
// built, that is, when a TInfoDialog is constructed.
platform::DialogTemplate info_template() {
    using K = platform::ControlKind;
    platform::DialogTemplate t;
    t.resource = TInfoDialog::kResource;
    t.caption = info_caption;
    t.width = 300;
    t.height = 274;
    t.controls = {
        {-1, K::StaticText, "x", {5, 5, 15, 13}},   {TInfoDialog::kX, K::ReadOnlyEdit, "", {16, 4, 44, 14}},
        {-1, K::StaticText, "y", {48, 5, 58, 13}},  {TInfoDialog::kY, K::ReadOnlyEdit, "", {59, 4, 87, 14}},
        {-1, K::StaticText, "dx", {91, 5, 101, 13}}, {TInfoDialog::kDx, K::ReadOnlyEdit, "", {102, 4, 130, 14}},
        {-1, K::StaticText, "dy", {134, 5, 144, 13}}, {TInfoDialog::kDy, K::ReadOnlyEdit, "", {145, 4, 173, 14}},
        {-1, K::PaintArea, "", kInfoGraph},
    };
    return t;
}
}  // namespace

TInfoDialog::TInfoDialog() : TDialog(info_template()) {}

void info_graph_reset() { g_info_graph.Reset(); }

void TInfoDialog::InfoUpdate() {
    char buf[32];
    // The whole pixels and the tenths are kept apart. For example, xcent 12 and xcentdec 3 show as
    // "12.3".
    std::snprintf(buf, sizeof buf, "%1.1f", xcent + xcentdec * 0.1);
    SetDlgItemText(kX, buf);
    std::snprintf(buf, sizeof buf, "%1.1f", ycent + ycentdec * 0.1);
    SetDlgItemText(kY, buf);
    // The drift is held in thousandths of a pixel. For example, x3 1500 shows as "1.5".
    std::snprintf(buf, sizeof buf, "%1.1f", x3 * 0.001);
    SetDlgItemText(kDx, buf);
    std::snprintf(buf, sizeof buf, "%1.1f", y3 * 0.001);
    SetDlgItemText(kDy, buf);
    // Invalidate repaints the graph and the guide frame with the new figures.
    Invalidate();
}

void TInfoDialog::InfoCaption() { SetCaption(info_caption); }

void TInfoDialog::EvPaint(platform::DC& dc) {
    // The graph is painted on every paint, even before any guide image exists. Its rectangle is
    // mapped from dialog units to pixels.
    g_info_graph.Paint(dc, MapDialogRect(kInfoGraph), guide_history_title());
    if (!got_guide_image) return;
    platform::Dib dib;
    // The guide frame is reloaded from its file on each paint. If it cannot be loaded, only the
    // graph is drawn.
    if (!load_display_picture(kFocusDisplayFile, dib)) return;
    dc.DrawDib(75, 66, dib);
    dc.SelectPen({0, 255, 0});
    // A green cross whose arms reach 20 pixels each way from (x1 + 79, y1_ + 66).
    dc.MoveTo(x1 + 79 - 20, y1_ + 66);
    dc.LineTo(x1 + 79 + 20, y1_ + 66);
    dc.MoveTo(x1 + 79, y1_ + 66 - 20);
    dc.LineTo(x1 + 79, y1_ + 66 + 20);
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    g_info_graph};
}  // namespace
