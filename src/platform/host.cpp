/*
 * Routes clock, pump, dialog, cursor and launch calls to one Backend held in a file-level pointer,
 * and turns cursor, button and result codes into names. install must come before any call that
 * goes through g_backend. report_progress and note_file_written are the exceptions, since they do
 * nothing without a back end. The current cursor is also kept here, so current_cursor answers
 * without asking the back end, and install resets it to the arrow.
 */
#include "platform/host.h"

#include <fnmatch.h>

#include <ctime>

namespace platform {

namespace {
Backend* g_backend = nullptr;
Cursor g_cursor = Cursor::Arrow;
}  // namespace

void install(Backend* b) {
    g_backend = b;
    g_cursor = Cursor::Arrow;
}
Backend& backend() { return *g_backend; }
bool installed() { return g_backend != nullptr; }

const char* cursor_name(Cursor c) {
    switch (c) {
    case Cursor::Arrow: return "arrow";
    case Cursor::Wait: return "wait";
    case Cursor::Cross: return "cross";
    case Cursor::UpArrow: return "uparrow";
    }
    // Reached only for a value outside the enum's listed members.
    return "?";
}

const char* buttons_name(Buttons b) {
    switch (b) {
    case Buttons::Ok: return "OK";
    case Buttons::OkCancel: return "OK,CANCEL";
    case Buttons::YesNo: return "YES,NO";
    case Buttons::YesNoCancel: return "YES,NO,CANCEL";
    case Buttons::RetryCancel: return "RETRY,CANCEL";
    }
    return "?";
}

const char* result_name(int r) {
    switch (r) {
    case IDOK: return "OK";
    case IDCANCEL: return "CANCEL";
    case IDABORT: return "ABORT";
    case IDRETRY: return "RETRY";
    case IDIGNORE: return "IGNORE";
    case IDYES: return "YES";
    case IDNO: return "NO";
    }
    return "?";
}

std::uint32_t now_ms() { return g_backend->Now(); }
void sleep_until(std::uint32_t t) { g_backend->SleepUntil(t); }
std::int64_t calendar_now() { return g_backend->CalendarNow(); }

std::tm local_time(std::int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm out{};
    // If localtime_r fails, out stays all zero.
    localtime_r(&tt, &out);
    return out;
}

int pump(const PressHook& hook, std::uint32_t idle_ms) { return g_backend->Pump(hook, idle_ms); }

int message_box(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
    return g_backend->MessageBox(text, caption, buttons, icon);
}

bool file_dialog(FileDialogSpec& spec, std::string& path) { return g_backend->FileDialog(spec, path); }

bool filter_shows(const std::string& patterns, const std::string& name) {
    // Patterns are split at ';' and trimmed of spaces, so "*.FIT; *.FITS" tries "*.FIT" and then
    // "*.FITS". The loop runs while start <= size, so the last piece is seen even when it is empty
    // after a trailing ';'. Empty pieces match nothing.
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        std::string pattern = patterns.substr(start, end - start);
        while (!pattern.empty() && pattern.front() == ' ') pattern.erase(pattern.begin());
        while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
        // FNM_CASEFOLD is the GNU flag that lets "*.FIT" match "m31.fit".
        if (!pattern.empty() && ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
        // A trailing ".*" also takes names without a dot: "*.*" is every file
        // and "~*.*" every native file ("~m42"), as where the patterns come from.
        if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0) {
            const std::string stem = pattern.substr(0, pattern.size() - 2);
            // Example: "~*.*" fails on "~m42" because the name has no dot, and then its stem "~*"
            // matches it. A name with a dot, such as "m31.fit", never reaches the stem test.
            if (name.find('.') == std::string::npos && ::fnmatch(stem.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}
void beep() { g_backend->Beep(); }

Cursor set_cursor(Cursor c) {
    // The old value comes from the copy kept here, not from the back end.
    Cursor old = g_cursor;
    g_cursor = c;
    g_backend->SetCursor(c);
    return old;
}
Cursor current_cursor() { return g_cursor; }

// An empty vector is refused here without reaching the back end.
bool launch(const std::vector<std::string>& argv) { return !argv.empty() && g_backend->Launch(argv); }
bool show_help(const std::string& path) { return g_backend->ShowHelp(path); }
bool set_clipboard_image(const Dib& dib) { return g_backend->SetClipboardImage(dib); }
// Notes for the transcript; code that writes files also runs in tools and tests
// with no platform installed, so these are quiet then.
void report_progress(const std::string& caption, int position) {
    if (g_backend) g_backend->Progress(caption, position);
}
void note_file_written(const std::string& path, long size) {
    if (g_backend) g_backend->FileWritten(path, size);
}

}  // namespace platform
