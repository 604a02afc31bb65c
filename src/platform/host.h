// Host services, clock and message pump as free functions over the installed backend.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>
#include "platform/backend.h"

namespace platform {

std::uint32_t now_ms();
void sleep_until(std::uint32_t t);
std::int64_t calendar_now();
std::tm local_time(std::int64_t t);

int pump(const PressHook& hook = {}, std::uint32_t idle_ms = 0);

int message_box(const std::string& text, const std::string& caption, Buttons buttons = Buttons::Ok,
                Icon icon = Icon::None);
// Returns false when the user cancels; spec.filter_index is updated.
bool file_dialog(FileDialogSpec& spec, std::string& path);
// Whether a file dialog filter's patterns ("*.FIT;*.FITS", "~*.*") show the
// file `name`: letters match in either case, so "*.FIT" shows "m31.fit".
bool filter_shows(const std::string& patterns, const std::string& name);
void beep();
// Sets the cursor and returns the one it replaces.
Cursor set_cursor(Cursor c);
Cursor current_cursor();
// Starts a program from an argument vector; argv[0] is the program. Never a shell.
bool launch(const std::vector<std::string>& argv);
bool show_help(const std::string& path);
bool set_clipboard_image(const Dib& dib);
void report_progress(const std::string& caption, int position);
void note_file_written(const std::string& path, long size);

}  // namespace platform
