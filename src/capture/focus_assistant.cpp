/*
 * Runs the focus assistant window, which shows the latest focus frame with a cross on its measured
 * star, that star's figures, the best HFD kept, and an autofocus curve handed in by a run held
 * elsewhere. AddFrame appends a reading to a bounded history, recomputes the best, and repaints.
 * ShowAutofocus copies the run's curve for painting. The buttons post commands and do not act
 * themselves. One global instance is opened on demand and replaced at a later opening; one opened
 * from focus mode is closed with the camera dialog.
 */
#include "capture/focus_assistant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "camera/readout.h"
#include "core/command_ids.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "core/window.h"
#include "platform/figures.h"

namespace {

using K = platform::ControlKind;

// The frame and the graph are painted inside these, in dialog units.
constexpr platform::Rect kFrameArea{6, 6, 96, 96};
constexpr platform::Rect kGraphArea{6, 116, 314, 226};

// Controls with id -1 are never addressed. The two paint areas reuse kFrameArea and kGraphArea, so
// FrameRect and GraphRect map the same rectangles the template lays out.
platform::DialogTemplate assistant_template() {
    platform::DialogTemplate t;
    t.resource = TFocusAssistant::kResource;
    t.caption = "Focus Assistant";
    t.width = 320;
    t.height = 250;
    t.controls = {
        {-1, K::PaintArea, "", kFrameArea},
        {-1, K::GroupBox, "Star", {102, 2, 204, 96}},
        {-1, K::StaticText, "HFD", {108, 13, 150, 21}},
        {TFocusAssistant::kHfd, K::ReadOnlyEdit, "", {152, 11, 198, 22}},
        {-1, K::StaticText, "FWHM x", {108, 26, 150, 34}},
        {TFocusAssistant::kFwhmX, K::ReadOnlyEdit, "", {152, 24, 198, 35}},
        {-1, K::StaticText, "FWHM y", {108, 39, 150, 47}},
        {TFocusAssistant::kFwhmY, K::ReadOnlyEdit, "", {152, 37, 198, 48}},
        {-1, K::StaticText, "Peak - sky", {108, 52, 150, 60}},
        {TFocusAssistant::kPeak, K::ReadOnlyEdit, "", {152, 50, 198, 61}},
        {-1, K::StaticText, "Max Value", {108, 65, 150, 73}},
        {TFocusAssistant::kMaxValue, K::ReadOnlyEdit, "", {152, 63, 198, 74}},
        {-1, K::StaticText, "Best HFD", {108, 80, 150, 88}},
        {TFocusAssistant::kBestHfd, K::ReadOnlyEdit, "", {152, 78, 198, 89}},
        {-1, K::GroupBox, "Autofocus", {208, 2, 314, 96}},
        {-1, K::StaticText, "Step (ms)", {214, 14, 266, 22}},
        {TFocusAssistant::kStepMs, K::Edit, "", {268, 12, 308, 23}},
        {-1, K::StaticText, "Points", {214, 29, 266, 37}},
        {TFocusAssistant::kPoints, K::Edit, "", {268, 27, 308, 38}},
        {-1, K::StaticText, "Backlash (ms)", {214, 44, 266, 52}},
        {TFocusAssistant::kBacklashMs, K::Edit, "", {268, 42, 308, 53}},
        {TFocusAssistant::kAutofocus, K::Button, "Autofocus", {214, 62, 260, 76}},
        {TFocusAssistant::kStop, K::Button, "Stop", {264, 62, 308, 76}},
        {TFocusAssistant::kStatus, K::StaticText, "", {6, 101, 314, 111}},
        {-1, K::PaintArea, "", kGraphArea},
        {TFocusAssistant::kClear, K::Button, "Clear Graph", {6, 232, 66, 246}},
        {TFocusAssistant::kClose, K::Button, "Close", {254, 232, 314, 246}},
    };
    return t;
}

// Made at the first opening and replaced at a later one; never destroyed at
// exit, when the platform it would talk to may already be gone.
TFocusAssistant* g_assistant = nullptr;
bool g_over_camera_dialog = false;   // opened by focus mode, inside the camera dialog

// A grey picture of the frame from the sky to the brightest sample, on a
// square-root scale so that a star's faint wings show beside its core.
platform::Dib frame_picture(const unsigned short* frame, double sky) {
    platform::Dib d;
    d.width = d.height = kFocusSize;
    d.pixels.resize(kFocusSamples);
    unsigned top = 0;
    // The frame must hold kFocusSamples values; the brightest sets the top of the stretch.
    for (long i = 0; i < kFocusSamples; ++i) top = std::max<unsigned>(top, frame[i]);
    // If the sky is above every sample, lo falls to the top and span to 1, and the whole picture
    // is black. For example, with sky 100 and top 500, a sample of 200 gives v 0.25, sqrt 0.5, and
    // byte 128; samples below the sky clamp to 0.
    const double lo = std::min<double>(sky, top), span = std::max(1.0, top - lo);
    for (long i = 0; i < kFocusSamples; ++i) {
        const double v = (frame[i] - lo) / span;
        d.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::sqrt(std::clamp(v, 0.0, 1.0)) * 255.0 + 0.5);
    }
    // Palette entry i is grey of brightness i, so each pixel byte is its own brightness.
    for (int i = 0; i < 256; ++i) d.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)};
    return d;
}

// Formats with exactly places decimals; for example, 2.345 with 2 places comes out as "2.35" or
// "2.34", depending on the binary rounding of the value.
std::string fixed(double v, int places) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", places, v);
    return buf;
}

}  // namespace

TFocusAssistant::TFocusAssistant() : TDialog(assistant_template()) {}

void TFocusAssistant::EvInitDialog() {
    // The edits start from a default-constructed AutofocusSettings.
    const AutofocusSettings s;
    SetDlgItemInt(kStepMs, s.step_ms);
    SetDlgItemInt(kPoints, s.points);
    SetDlgItemInt(kBacklashMs, s.backlash_ms);
    ShowFigures();
    EnableControl(kStop, false);
}

void TFocusAssistant::EvCommand(int id) {
    switch (id) {
    // The buttons post their commands: the autofocus run lives above the
    // window, which only shows what the run reports.
    case kAutofocus: send_command(CM_AUTOFOCUS_REQUEST); break;
    case kStop: send_command(CM_AUTOFOCUS_STOP); break;
    case kClear:
        // The current picture and its cross are kept; only the readings, the best and the curve
        // go.
        history_.clear();
        first_frame_ = 0;
        best_ = -1;
        reporter_.changed();
        has_curve_ = false;
        ShowFigures();
        Invalidate();
        break;
    case kClose:   // also the window's own close
        // The stop is posted on every close, whether or not an autofocus run is under way.
        send_command(CM_AUTOFOCUS_STOP);
        CloseWindow(platform::IDCANCEL);
        break;
    default: break;
    }
}

void TFocusAssistant::EvClosed(int /*result*/) {
    // The window has gone; the object stays until the next opening replaces it.
}

// A field whose text does not parse keeps its default. Parsed values are clamped: a step of 20
// becomes 50, 40 points become 25, and a backlash of -5 becomes 0.
AutofocusSettings TFocusAssistant::Settings() const {
    AutofocusSettings s;
    bool ok = false;
    const long step = GetDlgItemInt(kStepMs, &ok);
    if (ok) s.step_ms = static_cast<int>(std::clamp(step, 50L, 60000L));
    const long points = GetDlgItemInt(kPoints, &ok);
    if (ok) s.points = static_cast<int>(std::clamp(points, static_cast<long>(kVCurveMinPoints), 25L));
    const long backlash = GetDlgItemInt(kBacklashMs, &ok);
    if (ok) s.backlash_ms = static_cast<int>(std::clamp(backlash, 0L, 60000L));
    return s;
}

void TFocusAssistant::AddFrame(const unsigned short* frame, const StarSize& star, int gain, int dialog_max_value) {
    FocusReading r;
    r.status = star.status;
    r.max_value = dialog_max_value;
    // A gain of 0 or below counts as 1, so the peak is never divided by zero. With gain 4, a peak
    // of 1000 is stored as 250.
    const double g = gain > 0 ? gain : 1;
    if (star.measured()) {
        r.hfd = star.hfd;
        r.fwhm_x = star.fwhm_x;
        r.fwhm_y = star.fwhm_y;
        r.peak = star.peak / g;
    }
    // The history holds at most kHistory readings. Dropping the oldest bumps first_frame_, which
    // counts the readings dropped from the front.
    if (history_.size() >= kHistory) {
        history_.erase(history_.begin());
        ++first_frame_;
    }
    history_.push_back(r);
    // The best so far: the smallest HFD of the frames kept.
    best_ = -1;
    for (std::size_t i = 0; i < history_.size(); ++i) {
        if (history_[i].status == StarSizeStatus::Measured &&
            (best_ < 0 || history_[i].hfd < history_[static_cast<std::size_t>(best_)].hfd))
            best_ = static_cast<int>(i);
    }
    // A null frame updates the figures and history but leaves the previous picture and cross in
    // place.
    if (frame) {
        // Without a measured star the stretch starts from 0 rather than from a background.
        picture_ = frame_picture(frame, star.measured() ? star.background : 0);
        has_star_ = star.measured();
        star_x_ = star.x;
        star_y_ = star.y;
    }
    // The transcript's `focus` event: the figures in pixels and counts, or why
    // there are none.
    if (star.measured()) {
        platform::note_figures("focus", {platform::Figure::Number("hfd", r.hfd), platform::Figure::Number("fwhm_x", r.fwhm_x),
                                         platform::Figure::Number("fwhm_y", r.fwhm_y),
                                         platform::Figure::Number("peak", r.peak, 0)});
    } else {
        platform::note_figures("focus", {platform::Figure::Text("star", star_size_text(star.status))});
    }
    ShowFigures();
    reporter_.changed();
    Invalidate();
}

void TFocusAssistant::ShowAutofocus(const AutofocusRun* run) {
    // With no run, a repaint happens only when a curve was showing.
    if (!run) {
        if (!has_curve_) return;
        has_curve_ = false;
        reporter_.changed();
        Invalidate();
        return;
    }
    reporter_.changed();
    has_curve_ = true;
    curve_points_ = run->points();
    curve_ = run->curve();
    // A final HFD above 0 marks the curve as finished.
    curve_done_ = run->final_hfd() > 0;
    curve_final_hfd_ = run->final_hfd();
    Invalidate();
}

void TFocusAssistant::SetStatus(const std::string& text) { SetDlgItemText(kStatus, text); }

void TFocusAssistant::ShowFigures() {
    // Only the newest reading is shown; the best HFD comes from the whole history.
    if (history_.empty()) {
        for (int id : {kHfd, kFwhmX, kFwhmY, kPeak, kMaxValue, kBestHfd}) SetDlgItemText(id, "");
        return;
    }
    const FocusReading& r = history_.back();
    // The camera dialog's figure, star or no star.
    SetDlgItemText(kMaxValue, r.max_value >= 0 ? std::to_string(r.max_value) : "");
    if (r.status == StarSizeStatus::Measured) {
        SetDlgItemText(kHfd, fixed(r.hfd, 2) + " px");
        SetDlgItemText(kFwhmX, fixed(r.fwhm_x, 2) + " px");
        SetDlgItemText(kFwhmY, fixed(r.fwhm_y, 2) + " px");
        SetDlgItemText(kPeak, fixed(r.peak, 0));
        SetStatus("");
    } else {
        for (int id : {kHfd, kFwhmX, kFwhmY, kPeak}) SetDlgItemText(id, "-");
        SetStatus(star_size_text(r.status));
    }
    SetDlgItemText(kBestHfd, best_ >= 0 ? fixed(history_[static_cast<std::size_t>(best_)].hfd, 2) + " px" : "");
}

// Both map dialog units to the window's current pixels, so they follow the dialog font.
platform::Rect TFocusAssistant::FrameRect() const { return MapDialogRect(kFrameArea); }
platform::Rect TFocusAssistant::GraphRect() const { return MapDialogRect(kGraphArea); }

// The picture keeps the frame's aspect, one column wide per sample and kFocusRowPitch tall per
// row, and is centred. With a pitch of 2, a 90×90 area first gives h 180; that is too tall, so h
// becomes 90, w 45, and the left inset 22.
platform::Rect TFocusAssistant::PictureRect() const {
    const platform::Rect r = FrameRect();
    // kFocusSize columns wide, kFocusSize × kFocusRowPitch column widths tall.
    int w = r.width(), h = w * kFocusRowPitch;
    if (h > r.height()) {
        h = r.height();
        w = h / kFocusRowPitch;
    }
    const int left = r.left + (r.width() - w) / 2, top = r.top + (r.height() - h) / 2;
    return platform::Rect{left, top, left + w, top + h};
}

void TFocusAssistant::EvPaint(platform::DC& dc) {
    PaintFrame(dc);
    PaintGraph(dc);
}

void TFocusAssistant::PaintFrame(platform::DC& dc) {
    dc.FillRect(FrameRect(), {0, 0, 0});
    // Before the first frame only the black area is painted.
    if (!picture_.valid()) return;
    const platform::Rect r = PictureRect();
    dc.StretchDib(r, picture_);
    if (!has_star_) return;
    // A cross on the star measured.
    const int x = r.left + static_cast<int>((star_x_ + 0.5) * r.width() / kFocusSize);
    const int y = r.top + static_cast<int>((star_y_ + 0.5) * r.height() / kFocusSize);
    dc.SelectPen({255, 0, 0}, 1);
    dc.MoveTo(x - 8, y);
    dc.LineTo(x - 3, y);
    dc.MoveTo(x + 4, y);
    dc.LineTo(x + 9, y);
    dc.MoveTo(x, y - 8);
    dc.LineTo(x, y - 3);
    dc.MoveTo(x, y + 4);
    dc.LineTo(x, y + 9);
}

// A closed window's object stays in g_assistant but is not returned.
TFocusAssistant* focus_assistant() { return g_assistant && g_assistant->IsOpen() ? g_assistant : nullptr; }

TFocusAssistant& open_focus_assistant() {
    // An open window is reused; a closed one is deleted before its replacement is created.
    if (TFocusAssistant* a = focus_assistant()) return *a;
    delete g_assistant;
    g_assistant = new TFocusAssistant();
    g_assistant->Create();
    return *g_assistant;
}

void close_focus_assistant() {
    if (TFocusAssistant* a = focus_assistant()) a->Destroy();
    // The flag is cleared even when no window was open.
    g_over_camera_dialog = false;
}

void open_focus_assistant_from_camera_dialog(const platform::TDialog& camera) {
    // A window that is already open is neither moved nor tied to the camera dialog, so
    // camera_dialog_closing will leave it open.
    if (focus_assistant()) return;
    g_over_camera_dialog = true;
    open_focus_assistant().PlaceBeside(camera);
}

// Only a window opened through open_focus_assistant_from_camera_dialog closes with the camera
// dialog.
void camera_dialog_closing() {
    if (g_over_camera_dialog) close_focus_assistant();
}

StarSize measure_focus_frame(const unsigned short* frame) {
    StarSizeOptions o;
    // The star is searched within columns 5 to 125 and rows 12 to 125 of the focus frame.
    o.left = 5;
    o.top = 12;
    o.right = 125;
    o.bottom = 125;
    // Each focus-frame row is the sum of two neighbouring sensor rows.
    o.row_pitch = kFocusRowPitch;
    o.row_height = kFocusRowPitch;
    // The picked star, when it lies in the frame (its row counts field rows).
    if (picked_star) {
        // Subtracting the focus frame's origin turns the picked star's field position into
        // focus-frame coordinates. The hint is used only inside the search box.
        const int x = pick_xcent - focus_x, y = pick_ycent - focus_y;
        if (x >= o.left && x <= o.right && y >= o.top && y <= o.bottom) {
            o.hint = true;
            o.hint_x = x;
            o.hint_y = y;
        }
    }
    return find_star_size({frame, kFocusSize, kFocusSize}, o);
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    g_assistant, g_over_camera_dialog};
}  // namespace
