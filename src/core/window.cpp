/*
 * Keeps the main window's view, command sender and tool-bar builder as plain file-scope pointers
 * that the application sets. Each call here checks its pointer first, so it does nothing until the
 * matching setter has run. The caption is rebuilt from AppName and FileName whenever the view is
 * set or the name changes. All four variables go back to their start values when
 * reset_program_state() runs.
 */
#include "core/window.h"

#include <cstdio>

#include "core/state_reset.h"

const char AppName[] = "HVK_r4_USB";
char FileName[260] = "(Untitled)";

namespace {
platform::MainView* g_view = nullptr;
void (*g_sender)(int) = nullptr;
void (*g_toolbar)() = nullptr;
}  // namespace

platform::MainView* main_view() { return g_view; }

void set_main_view(platform::MainView* view) {
    g_view = view;
    if (g_view) g_view->SetCaption(window_caption());
}

void SetCaption(const char* name) {
    // A name longer than 259 characters is cut short by snprintf, so FileName always keeps its
    // terminator.
    std::snprintf(FileName, sizeof FileName, "%s", name ? name : "(Untitled)");
    if (g_view) g_view->SetCaption(window_caption());
}

std::string window_caption() { return std::string(AppName) + " - " + FileName; }

void send_command(int id) {
    if (g_sender) g_sender(id);
}

void set_command_sender(void (*sender)(int)) { g_sender = sender; }

void invalidate_window() {
    if (g_view) g_view->Invalidate();
}

void update_toolbar() {
    if (g_toolbar) g_toolbar();
}

void set_toolbar_updater(void (*updater)()) { g_toolbar = updater; }

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    FileName, g_view, g_sender, g_toolbar};
}  // namespace
