// The main window as the subsystems see it: the view the platform made for it
// (null before start-up and without a window), its caption, and the internal
// commands sent through the command table. The application sets the view and
// the command sender; nothing here knows the window's class.
#pragma once
#include <string>

#include "platform/main_view.h"

extern const char AppName[];   // "HVK_r4_USB"

// The caption's file part: "(Untitled)" until a name is set.
extern char FileName[260];

platform::MainView* main_view();
void set_main_view(platform::MainView* view);

// "HVK_r4_USB - name" on the window; a null name gives "(Untitled)".
void SetCaption(const char* name);
// The caption as it stands: AppName, " - ", FileName.
std::string window_caption();

// Runs a command synchronously through the command table, as the internal
// commands (888, 889, 890, 891, 925, 926) are sent. Nothing happens before the
// main window has set its sender.
void send_command(int id);
void set_command_sender(void (*sender)(int));

// Repaints the whole main window (when there is one).
void invalidate_window();

// Rebuilds the tool bar from the settings in force (the telescope button shows
// only with a telescope link). The main window sets the builder.
void update_toolbar();
void set_toolbar_updater(void (*updater)());
