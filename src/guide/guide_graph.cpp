/*
 * Keeps the samples of the current guiding run and the graph's span and pixel scale, and draws
 * them in the Guiding Graph window and other views. The guide log's calls begin a run, add
 * correction and lost samples while g_running is set, and end it; each added sample and each
 * settings change invalidates the open graph windows, whose GuideGraphView repaints from the
 * shared track. The span and scale are loaded from and saved to the desktop preferences file. The
 * state lives in file-level variables that reset_program_state() returns to their starting values.
 */
#include "guide/guide_graph.h"

#include <cmath>
#include <cstdlib>

#include "core/messages.h"
#include "core/state_reset.h"
#include "platform/desktop_prefs.h"
#include "platform/night_vision.h"

namespace {

plot::GuideTrack g_track;
std::string g_camera;
// timeGetTime() at the start of the run; sample times are measured from it.
std::uint32_t g_start_ms = 0;
bool g_running = false;

// Minutes shown; 5 is also the value an absent preference key stands for.
int g_span = 5;
// Arcseconds per pixel; 0 means no scale is set.
double g_scale = 0;

constexpr char kSpanKey[] = "guide_graph_span";
constexpr char kScaleKey[] = "guide_pixel_scale";

// The window lives from its first opening to the end of the program (like the
// other modeless windows, it is not taken down after the platform has gone).
TGuideGraphDialog* g_window = nullptr;
// The guider information window while it is open.
platform::TDialog* g_guider_viewer = nullptr;

// The difference is taken as uint32 so a wrap of the millisecond counter still gives the elapsed
// time: from 4294967000 to 704 is 1000 ms, 1.0 s.
double seconds() { return static_cast<std::uint32_t>(timeGetTime() - g_start_ms) / 1000.0; }

// Only the spans listed in plot::kGuideSpans are accepted.
bool valid_span(int minutes) {
    for (int s : plot::kGuideSpans) {
        if (s == minutes) return true;
    }
    return false;
}

// The span or the scale changed: every graph shows it at once.
void settings_changed() {
    guide_graphs_changed();
    if (info_window && info_window->IsOpen()) info_window->Invalidate();
    if (g_guider_viewer && g_guider_viewer->IsOpen()) g_guider_viewer->Invalidate();
}

// Samples that arrive after guide_history_end() are dropped, so a finished run stays as it was
// shown.
void add(const plot::GuideSample& s) {
    if (!g_running) return;
    g_track.add(s);
    guide_graphs_changed();
}

}  // namespace

// ---- The samples of the run ----

void guide_history_begin(const std::string& camera) {
    g_camera = camera;
    g_start_ms = timeGetTime();
    g_running = true;
    g_track.clear();
    guide_graphs_changed();
}

void guide_history_correction(const Correction& c) {
    plot::GuideSample s;
    s.t_s = seconds();
    // A glitch is judged by the RA axis alone; the errors go from thousandths to pixels, so dx
    // 1250 becomes 1.25.
    s.kind = c.ra.why == NoPulse::Glitch ? plot::GuideKind::Glitch : plot::GuideKind::Correction;
    s.dx = c.dx / 1000.0;
    s.dy = c.dy / 1000.0;
    // A pulse is recorded only when sent() holds, that is, the axis was corrected and ms > 0;
    // signed_pulse joins the direction letter and length into one value.
    if (c.ra.sent()) s.ra_ms = plot::signed_pulse(c.ra.dir, c.ra.ms);
    if (c.dec.sent()) s.dec_ms = plot::signed_pulse(c.dec.dir, c.dec.ms);
    add(s);
}

void guide_history_lost() {
    plot::GuideSample s;
    s.t_s = seconds();
    s.kind = plot::GuideKind::Lost;
    add(s);
}

void guide_history_end() { g_running = false; }

void set_guider_graph_viewer(platform::TDialog* window) { g_guider_viewer = window; }

std::string guide_history_title() { return g_camera.empty() ? "Guiding" : "Guiding, " + g_camera; }

// ---- Settings ----

int guide_graph_span() { return g_span; }

void set_guide_graph_span(int minutes) {
    // An invalid or unchanged span is ignored, so nothing is repainted.
    if (!valid_span(minutes) || minutes == g_span) return;
    g_span = minutes;
    settings_changed();
}

double guide_pixel_scale() { return g_scale; }

void set_guide_pixel_scale(double arcsec_per_px) {
    // NaN, infinity, negatives and values over 100 are dropped silently; the same value set again
    // still repaints.
    if (!std::isfinite(arcsec_per_px) || arcsec_per_px < 0 || arcsec_per_px > 100) return;
    g_scale = arcsec_per_px;
    settings_changed();
}

bool parse_pixel_scale(const std::string& text, double& out) {
    // The length test comes before trimming, so the 12 characters include the blanks.
    if (text.size() > 12) return false;
    std::size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    const std::string s = text.substr(i, n - i);
    if (s.empty()) return false;
    // Digits with at most one point and at least one digit: no sign, no
    // exponent, no "inf" or "nan".
    int digits = 0, points = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else {
            return false;
        }
    }
    if (digits == 0 || points > 1) return false;
    // The character check has already ruled out signs and exponents, so strtod sees only forms
    // like "1.5", ".5" or "3."; a value over 100 such as "150" is rejected after parsing.
    const double v = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(v) || v < 0 || v > 100) return false;
    out = v;
    return true;
}

std::string pixel_scale_text(double v) {
    std::string s = plot::format_number(v, 3);
    // Trailing zeros go while a point remains, and the point itself at most once: "1.500" gives
    // "1.5", "2.000" gives "2", "0.000" gives "0"; text with no point is left alone.
    while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
        const bool point = s.back() == '.';
        s.pop_back();
        if (point) break;
    }
    return s;
}

void load_guide_graph_prefs() {
    const auto prefs = platform::DesktopPrefs::load(platform::desktop_prefs_path());
    const auto span = prefs.get_int(kSpanKey);
    // A missing span or one not in the list gives 5; a missing or unparsable scale gives 0.
    g_span = span && valid_span(*span) ? *span : 5;
    double scale = 0;
    g_scale = prefs.has(kScaleKey) && parse_pixel_scale(prefs.get(kScaleKey), scale) ? scale : 0;
}

bool save_guide_graph_prefs() {
    const std::string path = platform::desktop_prefs_path();
    auto prefs = platform::DesktopPrefs::load(path);
    // Written only when it changes what the file holds (absent keys hold the defaults).
    const auto span = prefs.get_int(kSpanKey);
    const std::string scale = pixel_scale_text(g_scale);
    // An absent key stands for the default, so with span 5 and scale 0 a file without the keys
    // counts as unchanged and is not rewritten.
    const bool same_span = span ? *span == g_span : g_span == 5;
    const bool same_scale = prefs.has(kScaleKey) ? prefs.get(kScaleKey) == scale : g_scale == 0;
    if (same_span && same_scale) return true;
    // Once either value differs, both keys are written.
    prefs.set_int(kSpanKey, g_span);
    prefs.set(kScaleKey, scale);
    return prefs.save(path);
}

// ---- Drawing ----

void GuideGraphView::Paint(platform::DC& dc, const platform::Rect& area, const std::string& title) {
    const bool night = platform::night_vision();
    // A change in track revision, span, scale, night vision or title makes the reporter report the
    // next plot; Reset() sets revision_ to the largest size_t so the first paint after it counts
    // as a change.
    if (g_track.revision() != revision_ || g_span != span_ || g_scale != scale_ || night != night_ ||
        title != title_) {
        revision_ = g_track.revision();
        span_ = g_span;
        scale_ = g_scale;
        night_ = night;
        title_ = title;
        reporter_.changed();
    }
    plot::GuidePlotOptions o;
    o.title = title;
    // The span goes from minutes to seconds for the plot.
    o.span_s = g_span * 60.0;
    o.arcsec_per_px = g_scale;
    const plot::Plot p = plot::guide_plot(g_track.samples(), o);
    plot::draw(dc, area, p);
    reporter_.painted(p);
}

// ---- The "Guiding Graph" window ----

namespace {

using D = TGuideGraphDialog;

struct SpanRadio {
    int id;
    int minutes;
    const char* label;
};
// Each radio id is paired with its minutes; EvCommand and ShowSpan both search this table.
constexpr SpanRadio kSpanRadios[] = {
    {D::kSpan1, 1, "1 min"}, {D::kSpan5, 5, "5 min"}, {D::kSpan15, 15, "15 min"}, {D::kSpan60, 60, "60 min"}};

platform::DialogTemplate graph_template() {
    using K = platform::ControlKind;
    platform::DialogTemplate t;
    t.resource = D::kResource;
    t.caption = "Guiding Graph";
    t.width = 400;
    t.height = 222;
    // The paint area is kGraph, the same rectangle EvPaint maps to draw into.
    t.controls.push_back({-1, K::PaintArea, "", D::kGraph});
    t.controls.push_back({-1, K::StaticText, "Time shown", {6, 207, 50, 215}});
    int x = 52;
    for (const SpanRadio& r : kSpanRadios) {
        // The radios are placed 44 units apart from x 52; the template marks only "1 min", and
        // EvInitDialog then checks the one matching the current span.
        t.controls.push_back({r.id, K::RadioButton, r.label, {x, 205, x + 40, 215}, r.id == D::kSpan1});
        x += 44;
    }
    t.controls.push_back({D::kClose, K::Button, "Close", {340, 204, 394, 218}});
    return t;
}

}  // namespace

TGuideGraphDialog::TGuideGraphDialog() : TDialog(graph_template()) {}

void TGuideGraphDialog::EvInitDialog() { ShowSpan(); }

void TGuideGraphDialog::ShowSpan() {
    for (const SpanRadio& r : kSpanRadios) CheckDlgButton(r.id, r.minutes == guide_graph_span());
}

// A span radio sets the span, saves the preferences at once and re-checks the radios; any other id
// except Close goes to the base handler.
void TGuideGraphDialog::EvCommand(int id) {
    for (const SpanRadio& r : kSpanRadios) {
        if (r.id == id) {
            set_guide_graph_span(r.minutes);
            save_guide_graph_prefs();
            ShowSpan();
            return;
        }
    }
    if (id == kClose) {
        CloseWindow(platform::IDCANCEL);
        return;
    }
    TDialog::EvCommand(id);
}

void TGuideGraphDialog::EvPaint(platform::DC& dc) { view_.Paint(dc, MapDialogRect(kGraph), guide_history_title()); }

// Nothing happens on close; the object stays in g_window until CmGuideGraph replaces it.
void TGuideGraphDialog::EvClosed(int) {}

void CmGuideGraph() {
    if (g_window && g_window->IsOpen()) {
        g_window->Invalidate();
        return;
    }
    // A closed window is replaced: a new one takes the platform of the moment.
    delete g_window;
    g_window = new TGuideGraphDialog();
    g_window->Create();
}

// Always enabled; checked while the window is open.
platform::CommandState CeGuideGraph() { return {true, g_window && g_window->IsOpen()}; }

void guide_graphs_changed() {
    if (g_window && g_window->IsOpen()) g_window->Invalidate();
}

TGuideGraphDialog* guide_graph_window() { return g_window && g_window->IsOpen() ? g_window : nullptr; }

void close_guide_graph() {
    // Only an open window is destroyed; the object itself is not freed here.
    if (g_window && g_window->IsOpen()) g_window->Destroy();
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    g_start_ms, g_span, g_scale, g_track, g_camera, g_window, g_running};
}  // namespace
