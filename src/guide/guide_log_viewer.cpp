/*
 * Shows a read guide log in one modeless window, kept in g_viewer. open_guide_log reads the file,
 * turns any problem into a refusal message, and otherwise hands the log to the open window or to a
 * new one. SetLog stores the log and selects the last run, and Fill writes the run list. Show
 * selects a run, updates the summary and the buttons, and invalidates the window, so EvPaint draws
 * RunPlot for it. shown_ is the 1-based run on show, and reporter_ is told when the selection
 * changes and after each paint.
 */
#include "guide/guide_log_viewer.h"


#include "core/state_reset.h"
#include "guide/guide_graph.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "plot/guide_plot.h"

namespace {

using D = TGuideLogDialog;

// Lives from its first opening to the end of the program, as the other
// modeless windows do.
TGuideLogDialog* g_viewer = nullptr;

// Keeps the text after the last '/'; a path without one is kept whole.
std::string file_name(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

platform::DialogTemplate viewer_template() {
    using K = platform::ControlKind;
    platform::DialogTemplate t;
    t.resource = D::kResource;
    t.caption = "Guide Log";
    t.width = 400;
    t.height = 300;
    t.controls = {
        {-1, K::PaintArea, "", D::kGraph},
        {D::kSummary, K::ReadOnlyEdit, "", {4, 192, 396, 203}},
        {-1, K::StaticText, "Runs in the file", {4, 206, 120, 214}},
        {D::kRuns, K::MultiLineEdit, "", {4, 215, 396, 268}},
        {-1, K::StaticText, "Run", {4, 276, 20, 284}},
        {D::kRun, K::Edit, "", {22, 274, 50, 285}},
        {D::kShow, K::DefaultButton, "Show", {54, 273, 100, 287}},
        {D::kPrevious, K::Button, "Previous", {106, 273, 152, 287}},
        {D::kNext, K::Button, "Next", {158, 273, 204, 287}},
        {D::kClose, K::Button, "Close", {342, 273, 396, 287}},
    };
    return t;
}

// The run number typed: whole and within 1 … count, else 0.
int typed_run(const std::string& text, int count) {
    // Surrounding spaces are ignored, and the 6-digit cap keeps v within int. With count 5, " 3 "
    // gives 3, while "7", "3a" or "" give 0.
    std::size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (n > i && text[n - 1] == ' ') --n;
    if (i == n || n - i > 6) return 0;
    int v = 0;
    for (std::size_t k = i; k < n; ++k) {
        if (text[k] < '0' || text[k] > '9') return 0;
        v = v * 10 + (text[k] - '0');
    }
    return v >= 1 && v <= count ? v : 0;
}

}  // namespace

TGuideLogDialog::TGuideLogDialog() : TDialog(viewer_template()) {}

void TGuideLogDialog::SetLog(const std::string& path, GuideLogRead log) {
    name_ = file_name(path);
    log_ = std::move(log);
    // shown_ starts at the run count, which is the last run.
    shown_ = static_cast<int>(log_.runs.size());
    reporter_.changed();
    // Without a window, EvInitDialog calls Fill at creation instead.
    if (IsOpen()) Fill();
}

void TGuideLogDialog::EvInitDialog() { Fill(); }

void TGuideLogDialog::Fill() {
    SetCaption("Guide Log - " + name_);
    std::string list;
    for (std::size_t i = 0; i < log_.runs.size(); ++i) {
        if (!list.empty()) list += "\n";
        list += std::to_string(i + 1) + ". " + log_.runs[i].summary();
    }
    // The note goes after the list, so the runs keep their numbers.
    if (log_.last_line_cut) list += "\n(The file's last line was cut short and is left out.)";
    SetDlgItemText(kRuns, list);
    Show(shown_);
}

void TGuideLogDialog::Show(int run) {
    const int count = static_cast<int>(log_.runs.size());
    // With no runs nothing changes. Otherwise run is clamped to 1 … count, so Previous and Next
    // stay in range at either end.
    if (count == 0) return;
    if (run < 1) run = 1;
    if (run > count) run = count;
    if (run != shown_) reporter_.changed();
    shown_ = run;
    SetDlgItemText(kRun, std::to_string(run));
    const GuideLogRun& r = log_.runs[static_cast<std::size_t>(run - 1)];
    SetDlgItemText(kSummary, std::to_string(run) + ". " + r.summary());
    EnableControl(kPrevious, run > 1);
    EnableControl(kNext, run < count);
    // This leads to EvPaint, which draws RunPlot for the new shown_.
    Invalidate();
}

plot::Plot TGuideLogDialog::RunPlot() const {
    // Before any log is set, shown_ is 0 and the plot is empty.
    if (shown_ < 1 || shown_ > static_cast<int>(log_.runs.size())) return plot::Plot{};
    const GuideLogRun& r = log_.runs[static_cast<std::size_t>(shown_ - 1)];
    plot::GuidePlotOptions o;
    o.title = "Guide log: " + r.camera + ", " + r.start;
    o.span_s = 0;   // the whole run
    o.arcsec_per_px = guide_pixel_scale();
    plot::Plot p = plot::guide_plot(r.samples, o);
    // A training has no corrections to plot, so the plot carries a message with its step count.
    if (r.training()) p.message = "A training: " + std::to_string(r.training_steps) + " steps, no corrections";
    return p;
}

void TGuideLogDialog::EvCommand(int id) {
    switch (id) {
    case kShow: {
        const int run = typed_run(GetDlgItemText(kRun), static_cast<int>(log_.runs.size()));
        // A number that is not a run beeps and puts the shown run's number back in the box.
        if (run == 0) {
            platform::beep();
            SetDlgItemText(kRun, std::to_string(shown_));
            return;
        }
        Show(run);
        return;
    }
    case kPrevious: Show(shown_ - 1); return;
    case kNext: Show(shown_ + 1); return;
    case kClose: CloseWindow(platform::IDCANCEL); return;
    default: break;
    }
    TDialog::EvCommand(id);
}

void TGuideLogDialog::EvPaint(platform::DC& dc) {
    const plot::Plot p = RunPlot();
    plot::draw(dc, MapDialogRect(kGraph), p);
    reporter_.painted(p);
}

std::string guide_log_refusal(const std::string& path, const GuideLogRead& log) {
    const std::string name = "\"" + file_name(path) + "\"";
    switch (log.problem) {
    case GuideLogProblem::None: return "";
    case GuideLogProblem::Unreadable: return "Sorry, " + name + " cannot be read.";
    case GuideLogProblem::TooLarge: return "Sorry, " + name + " is too large to be a guide log.";
    case GuideLogProblem::Foreign:
        return "Sorry, " + name + " is not a guide log of this program (" + log.reason + ").";
    case GuideLogProblem::Damaged:
        // Only Damaged names a line; Foreign gives just the reason.
        return "Sorry, the guide log " + name + " is damaged at line " + std::to_string(log.line) + ": " +
               log.reason + ".\nIt is not shown.";
    }
    return "";
}

bool open_guide_log(const std::string& path) {
    GuideLogRead log = read_guide_log(path);
    const std::string refusal = guide_log_refusal(path, log);
    if (!refusal.empty()) {
        platform::message_box(refusal, "HVK_R4", platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    // An open viewer keeps its window and takes the new log, showing its last run.
    if (g_viewer && g_viewer->IsOpen()) {
        g_viewer->SetLog(path, std::move(log));
        return true;
    }
    // A closed viewer is replaced: a new one takes the platform of the moment.
    delete g_viewer;
    g_viewer = new TGuideLogDialog();
    // SetLog comes before Create, so EvInitDialog fills the window with this log.
    g_viewer->SetLog(path, std::move(log));
    g_viewer->Create();
    return true;
}

void CmOpenGuideLog() {
    platform::FileDialogSpec spec;
    spec.title = "Open Guide Log";
    spec.filters = {{"Guide logs (*.txt)", "*.txt"}, {"All files (*.*)", "*.*"}};
    spec.filter_index = 1;
    const std::string dir = platform::data_root() + "/guidelogs";
    // The folder is made first, so the dialog can start in it even before any log exists.
    platform::make_dirs(dir);
    spec.initial_dir = dir;
    std::string path;
    if (!platform::file_dialog(spec, path) || path.empty()) return;
    open_guide_log(path);
}

TGuideLogDialog* guide_log_viewer() { return g_viewer && g_viewer->IsOpen() ? g_viewer : nullptr; }

void close_guide_log_viewer() {
    // Destroy closes the window, but the object stays in g_viewer until the next open_guide_log
    // deletes it.
    if (g_viewer && g_viewer->IsOpen()) g_viewer->Destroy();
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    g_viewer};
}  // namespace
