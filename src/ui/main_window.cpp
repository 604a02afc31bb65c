/*
 * Implements the main window as a thin layer over the command table. SendCommand looks up an id
 * and runs its handler; when there is none, it tells the user the command is unavailable, naming
 * it by its menu text with the & markers and the tab-separated shortcut removed. The constructor
 * loads the settings file, takes the background colour from it, and registers the window in a
 * file-level pointer that send_to_window and rebuild_toolbar read. Code elsewhere can therefore
 * send commands or rebuild the tool bar without holding the window, and the destructor undoes
 * those registrations. Closing during a run only marks quit_after_run; the view closes after the
 * handler that finds the run ended.
 */
#include "ui/main_window.h"

#include <string>

#include "analysis/histogram.h"
#include "camera/commands.h"
#include "capture/exposure.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "defaults/defaults_command.h"
#include "display/image_change.h"
#include "display/mouse.h"
#include "files/file_commands.h"
#include "platform/host.h"
#include "process/vertical_smoothing.h"
#include "scope/scope_state.h"
#include "settings/settings.h"
#include "ui/commands.h"
#include "ui/window_commands.h"

namespace {
// Set by the constructor, and cleared by the destructor only while it still points at that window;
// while it is null, sent commands are dropped.
TNoct_rz4Window* g_main_window = nullptr;

// Copies up to the first tab, dropping every '&', then trims trailing spaces: "Filter&s " gives
// "Filters ", which becomes "Filters".
std::string plain_menu_text(const char* text) {
    std::string s;
    for (const char* p = text; *p && *p != '\t'; ++p) {
        if (*p != '&') s += *p;
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Does nothing while no window exists, so commands sent before start-up or after teardown are
// lost.
void send_to_window(int id) {
    if (g_main_window) g_main_window->SendCommand(id);
}

void rebuild_toolbar() {
    // Reads telescope at the moment of the rebuild, so a link changed since start-up shows or
    // hides the telescope button on the next call.
    if (platform::MainView* v = main_view()) v->SetToolbar(build_toolbar(telescope != 'n'));
}
}  // namespace

TNoct_rz4Window* main_window() { return g_main_window; }

TNoct_rz4Window::TNoct_rz4Window() {
    // The persisted settings override the defaults before anything uses them;
    // a missing file is written from the defaults, and start-up goes on whatever
    // the result.
    LoadINIFile(ini_file);
    // Built after LoadINIFile, so the brush takes the colour parts from the file rather than the
    // defaults, each narrowed to 8 bits.
    BkgndBrush = platform::Color{static_cast<std::uint8_t>(back_r), static_cast<std::uint8_t>(back_g),
                                 static_cast<std::uint8_t>(back_b)};
    Fit = 0;
    Geo = 0;
    Big = 0;
    Rop = 0;
    ::SetCaption(nullptr);
    main_window_handle = this;
    g_main_window = this;
    // Hands the window to code that only knows these callbacks; the destructor clears both.
    set_command_sender(send_to_window);
    set_toolbar_updater(rebuild_toolbar);
}

TNoct_rz4Window::~TNoct_rz4Window() {
    // Only the registered window clears the shared hooks, so destroying any other instance leaves
    // them in place.
    if (g_main_window == this) {
        g_main_window = nullptr;
        set_command_sender(nullptr);
        set_toolbar_updater(nullptr);
        set_main_view(nullptr);
    }
    if (main_window_handle == this) main_window_handle = nullptr;
}

void TNoct_rz4Window::AttachView(platform::MainView* view) {
    set_main_view(view);
    if (view) view->SetScrollRange(ScrollRangeX, ScrollRangeY);
}

bool TNoct_rz4Window::OnClose() {
    // Returning true lets the window close; false keeps it open.
    if (!run_in_progress) return true;
    // A second close while the stop is pending is refused without asking again.
    if (quit_after_run) return false;   // already asked; the run is stopping
    if (platform::message_box("A run is in progress. Stop it and quit?", "HVK_R4", platform::Buttons::YesNo,
                              platform::Icon::Question) != platform::IDYES) {
        return false;
    }
    // The window stays open here; SendCommand closes the view once a handler returns with
    // run_in_progress clear.
    stop_actions();
    stopit = 1;   // focus mode's own stop
    quit_after_run = 1;
    return false;
}

void TNoct_rz4Window::SendCommand(int id) {
    const CommandEntry* entry = find_command(id);
    if (!entry) return;
    if (entry->handler) {
        // The pending-quit check follows every handler, so the view closes at the end of whichever
        // command is running when the run ends.
        entry->handler();
        // The run the user chose to quit has ended: leave the camera's relays
        // released and close.
        if (quit_after_run && !run_in_progress) {
            // Cleared first so that no later command closes the view again; the relay command is
            // written only when a camera was found.
            quit_after_run = 0;
            if (camera().found()) {
                Noctlinkcommand = 0;
                NoctlinkWrite();
            }
            if (platform::MainView* v = main_view()) v->Close();
        }
        return;
    }
    // The routine behind this command has not been built into this version yet:
    // say so plainly rather than pretend.
    std::string what = entry->text && *entry->text ? plain_menu_text(entry->text) : std::string(entry->function);
    platform::message_box("Sorry, \"" + what + "\" is not available yet in this version of " + AppName + ".",
                          "HVK_R4", platform::Buttons::Ok, platform::Icon::Information);
}

platform::CommandState TNoct_rz4Window::QueryCommand(int id) {
    const CommandEntry* entry = find_command(id);
    // An unknown id, or one without an enabler, gives a default-constructed CommandState.
    if (!entry || !entry->enabler) return {};
    return entry->enabler();
}

std::string TNoct_rz4Window::Hint(int id) { return hint_text(id); }

void TNoct_rz4Window::clear_messages(int place) { ::clear_messages(place); }

void TNoct_rz4Window::OnPaint(platform::DC& dc, const platform::Rect& client) {
    // Each paint re-registers this window as main_window_handle.
    main_window_handle = this;
    // The background is erased only when its colour has changed; the paint covers the rest.
    if (back_changed) EvEraseBkgnd(dc, client);
    Paint(dc, true, client);
}

void TNoct_rz4Window::Info() { ::Info(); }
void TNoct_rz4Window::Help_Using() { ::Help_Using(); }
void TNoct_rz4Window::Help_About() { ::Help_About(); }
void TNoct_rz4Window::CmExit() { ::CmExit(); }
void TNoct_rz4Window::HV_Control() { ::HV_Control(); }
void TNoct_rz4Window::CmINI() { ::CmINI(); }
void TNoct_rz4Window::CmFileOpen() { ::CmFileOpen(); }
void TNoct_rz4Window::CmFileSave() { ::CmFileSave(); }
void TNoct_rz4Window::CmTifSave() { ::CmTifSave(); }
void TNoct_rz4Window::CmFITSSave() { ::CmFITSSave(); }
void TNoct_rz4Window::CmSaveAsFits() { ::CmSaveAsFits(); }
void TNoct_rz4Window::CmFileDelete() { ::CmFileDelete(); }
void TNoct_rz4Window::CmEditFITSText() { ::CmEditFITSText(); }
void TNoct_rz4Window::CmViewFITSText() { ::CmViewFITSText(); }
void TNoct_rz4Window::CmDarkFile() { ::CmDarkFile(); }
void TNoct_rz4Window::CmFlatField() { ::CmFlatField(); }
void TNoct_rz4Window::CmPrintSetup() { ::CmPrintSetup(); }
void TNoct_rz4Window::CmPrint() { ::CmPrint(); }
void TNoct_rz4Window::CmPickStar() { ::CmPickStar(); }
void TNoct_rz4Window::CmFocusFrame() { ::CmFocusFrame(); }
void TNoct_rz4Window::undo_restore_option() { ::undo_restore_option(); }
void TNoct_rz4Window::CmFit() { ::CmFit(); }
void TNoct_rz4Window::CmGeo() { ::CmGeo(); }
void TNoct_rz4Window::CmBig() { ::CmBig(); }
void TNoct_rz4Window::CmColPal() { ::CmColPal(); }
void TNoct_rz4Window::CmStretchPal() { ::CmStretchPal(); }
void TNoct_rz4Window::CmCopy() { ::CmCopy(); }
void TNoct_rz4Window::CmMirror() { ::CmMirror(); }
void TNoct_rz4Window::CmHistogram() { ::CmHistogram(); }
void TNoct_rz4Window::venetian_enhance() { ::venetian_enhance(); }

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    g_main_window};
}  // namespace
