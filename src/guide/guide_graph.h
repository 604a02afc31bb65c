// The live guiding graph: the samples of the current guiding run (every mode
// feeds them through the guide log's calls), the graph's settings (the span
// shown and the pixel scale, kept in the desktop preferences file), the view
// that "Guiding Info", the guider information window and the "Guiding Graph"
// window draw it with, and that window itself.
#pragma once
#include <cstddef>
#include <string>

#include "guide/corrections.h"
#include "platform/dialog.h"
#include "platform/main_view.h"
#include "plot/guide_plot.h"

// The commands: View → "Guiding Graph" and File → "Open Guide Log...".
constexpr int CM_GUIDE_GRAPH = 1960;
constexpr int CM_OPEN_GUIDE_LOG = 1961;

// ---- The samples of the run ----

// Which run the samples are of: its camera, as the guide log names it.
void guide_history_begin(const std::string& camera);
// One correction (errors in thousandths of a pixel, as corrections hold them).
void guide_history_correction(const Correction& c);
// A frame on which the star was not found.
void guide_history_lost();
// The run has ended; its samples stay until the next run begins.
void guide_history_end();
// "Guiding, guider camera" and the like; "Guiding" before any run.
std::string guide_history_title();

// ---- Settings ----

// The span the graphs show, in minutes: one of plot::kGuideSpans.
int guide_graph_span();
void set_guide_graph_span(int minutes);
// Arcseconds per pixel of the guiding camera; 0 when not set.
double guide_pixel_scale();
void set_guide_pixel_scale(double arcsec_per_px);
// A pixel scale as typed: a plain decimal number from 0 to 100 (0 clears the
// scale), at most 12 characters with blanks around it. False for anything else.
bool parse_pixel_scale(const std::string& text, double& out);
// The scale as shown and kept: up to three decimals, no trailing zeros ("0" when none).
std::string pixel_scale_text(double arcsec_per_px);
// The span and scale from the desktop preferences (at start-up; anything
// unusable there gives the defaults: 5 minutes, no scale) and back to them.
void load_guide_graph_prefs();
bool save_guide_graph_prefs();

// ---- Drawing ----

// A guiding graph in a window: draws the current run and reports the plot
// once for each change of what it shows (a new sample, another span or
// scale, the switch of night vision).
class GuideGraphView {
public:
    void Paint(platform::DC& dc, const platform::Rect& area, const std::string& title);
    // The window has just opened: its first paint reports again.
    void Reset() { revision_ = static_cast<std::size_t>(-1); }
private:
    plot::Reporter reporter_;
    std::size_t revision_ = static_cast<std::size_t>(-1);
    int span_ = -1;
    double scale_ = -1;
    bool night_ = false;
    std::string title_;
};

// ---- The "Guiding Graph" window (View menu) ----

class TGuideGraphDialog : public platform::TDialog {
public:
    TGuideGraphDialog();
    static constexpr int kResource = 41;
    static constexpr int kSpan1 = 4101, kSpan5 = 4102, kSpan15 = 4103, kSpan60 = 4104;
    static constexpr int kClose = 4105;
    // The graph's place in the window, in dialog units.
    static constexpr platform::Rect kGraph{0, 0, 400, 200};
    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvPaint(platform::DC& dc) override;
    void EvClosed(int result) override;
private:
    void ShowSpan();
    GuideGraphView view_;
};

// View → "Guiding Graph": opens the window, or brings the open one up to date.
void CmGuideGraph();
platform::CommandState CeGuideGraph();
// The guider information window, which draws the graph too, while it is
// open (null when closed): it is repainted when the span or the scale changes.
void set_guider_graph_viewer(platform::TDialog* window);
// Redraws every open guiding graph (after a new sample or a change of settings).
void guide_graphs_changed();
// The open "Guiding Graph" window, if any.
TGuideGraphDialog* guide_graph_window();
// Closes it (at exit).
void close_guide_graph();
