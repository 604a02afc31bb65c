#include "ui/main_window.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/state.h"
#include "platform/help_file.h"
#include "platform/host.h"
#include "settings/settings.h"
#include "ui/commands.h"

const char AppName[] = "HVK_r4_USB";

namespace {
TNoct_rz4Window* g_main_window = nullptr;

std::string plain_menu_text(const char* text) {
    std::string s;
    for (const char* p = text; *p && *p != '\t'; ++p) {
        if (*p != '&') s += *p;
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
}  // namespace

TNoct_rz4Window* main_window() { return g_main_window; }

TNoct_rz4Window::TNoct_rz4Window() {
    // The persisted settings override the defaults before anything uses them;
    // a missing file is written from the defaults, and start-up goes on whatever
    // the result.
    LoadINIFile(ini_file);
    BkgndBrush = platform::Color{static_cast<std::uint8_t>(back_r), static_cast<std::uint8_t>(back_g),
                                 static_cast<std::uint8_t>(back_b)};
    Fit = 0;
    Geo = 0;
    Big = 0;
    Rop = 0;
    SetCaption(nullptr);
    main_window_handle = this;
    g_main_window = this;
}

TNoct_rz4Window::~TNoct_rz4Window() {
    if (g_main_window == this) g_main_window = nullptr;
    if (main_window_handle == this) main_window_handle = nullptr;
}

void TNoct_rz4Window::AttachView(platform::MainView* view) {
    view_ = view;
    if (view_) {
        view_->SetCaption(std::string(AppName) + " - " + FileName);
        view_->SetScrollRange(ScrollRangeX, ScrollRangeY);
    }
}

void TNoct_rz4Window::SendCommand(int id) {
    const CommandEntry* e = find_command(id);
    if (!e) return;
    if (e->handler) {
        (this->*(e->handler))();
        return;
    }
    // The routine behind this command has not been built into this version yet:
    // say so plainly rather than pretend.
    std::string what = e->text && *e->text ? plain_menu_text(e->text) : std::string(e->function);
    platform::message_box("Sorry, \"" + what + "\" is not available yet in this version of " + AppName + ".",
                          "HVK_R4", platform::Buttons::Ok, platform::Icon::Information);
}

platform::CommandState TNoct_rz4Window::QueryCommand(int id) {
    const CommandEntry* e = find_command(id);
    if (!e || !e->enabler) return {};
    return (this->*(e->enabler))();
}

std::string TNoct_rz4Window::Hint(int id) { return hint_text(id); }

void TNoct_rz4Window::SetCaption(const char* name) {
    const char* n = name ? name : "(Untitled)";
    std::snprintf(FileName, sizeof FileName, "%s", n);
    if (view_) view_->SetCaption(std::string(AppName) + " - " + FileName);
}

void TNoct_rz4Window::clear_messages(int place) { ::clear_messages(place); }

void TNoct_rz4Window::OnPaint(platform::DC& dc, const platform::Rect& client) {
    main_window_handle = this;
    // The background is erased only when its colour has changed; the paint covers the rest.
    if (back_changed) EvEraseBkgnd(dc, client);
    Paint(dc, true, client);
}

void TNoct_rz4Window::OnSize(int width, int height) { EvSize(width, height); }

void TNoct_rz4Window::Info() {
    std::string text;
    int taken = 0;
    for (int i = 0; i < 15; ++i) {
        if (i > 0 && std::strlen(process_info[i]) <= 1) break;
        text.append(process_info[i], strnlen(process_info[i], sizeof process_info[i]));
        text += " \n";
        ++taken;
    }
    (void)taken;
    messages(50, text.c_str());
}

void TNoct_rz4Window::Help_Using() {
    // The user guide opens at its contents page.
    if (!platform::show_help(platform::user_guide_page())) {
        platform::message_box("WinHelp failed!", "HVK_R2", platform::Buttons::Ok, platform::Icon::Error);
    }
}

void TNoct_rz4Window::Help_About() {
    platform::message_box(std::string("HVK_R4_USB\nVersion ") + HVK_VERSION +
                              "\n\nImaging, focusing, autoguiding and telescope control for the HVK cooled CCD "
                              "camera, with on-the-spot image processing and measurement.",
                          "About HVK_R4_USB", platform::Buttons::Ok, platform::Icon::Information);
}

void TNoct_rz4Window::PaintIt() {
    UpdatePalette(true);
    AdjustScroller();
}

void TNoct_rz4Window::CmExit() {
    if (view_) view_->Close();
}

void TNoct_rz4Window::CmFocusFrameReset() { focus_frame_reset(); }

platform::CommandState TNoct_rz4Window::CePickStar() const { return {true, pick_star != 0}; }
platform::CommandState TNoct_rz4Window::CeTrain() const { return {telescope != 'n', false}; }
platform::CommandState TNoct_rz4Window::CeStart() const { return {telescope != 'n', false}; }
platform::CommandState TNoct_rz4Window::CeControl() const { return {telescope != 'n', false}; }
platform::CommandState TNoct_rz4Window::CeCopy() const { return {Dib != nullptr, false}; }
platform::CommandState TNoct_rz4Window::CeFit() const { return {true, Fit != 0}; }
platform::CommandState TNoct_rz4Window::CeGeo() const { return {binned != 0, Geo != 0}; }
platform::CommandState TNoct_rz4Window::CeBig() const { return {binned != 0, Big != 0}; }
platform::CommandState TNoct_rz4Window::CeColPal() const { return {true, colour_palette != 0}; }
platform::CommandState TNoct_rz4Window::CeStretchPal() const { return {true, stretch_palette != 0}; }
