// Host services of the headless platform: message boxes and file dialogs
// answered by the script, and everything else noted in the transcript.
#include "platform/headless/headless_backend.h"

#include "platform/host.h"
#include <string>
#include <vector>
#include <algorithm>

#include <filesystem>

namespace platform::headless {

int HeadlessBackend::MessageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
    int answer;
    switch (buttons) {
    // Without a script answer, the box takes its first button: OK, Yes or Retry.
    case Buttons::Ok:
    case Buttons::OkCancel: answer = IDOK; break;
    case Buttons::YesNo:
    case Buttons::YesNoCancel: answer = IDYES; break;
    case Buttons::RetryCancel: answer = IDRETRY; break;
    default: answer = IDOK;
    }
    int line = 0;
    // Only a "box" line at the head of the script answers this box; any other line is left for
    // later.
    if (const ScriptLine* next = script_.Peek(); next && next->verb() == "box") {
        ScriptLine l = script_.Take();
        line = l.number;
        const std::string w = l.words.size() > 1 ? l.words[1] : "";
        // An unknown word maps to 0, and a known word must also appear in the button names of this
        // box, so YES is refused for an OK box.
        int want = w == "OK" ? IDOK : w == "CANCEL" ? IDCANCEL : w == "YES" ? IDYES : w == "NO" ? IDNO
                 : w == "RETRY" ? IDRETRY : 0;
        std::string allowed = buttons_name(buttons);
        if (want == 0 || allowed.find(w) == std::string::npos) {
            Fatal(line, "the box \"" + caption + "\" has no button " + w + " (it has " + allowed + ")");
        }
        answer = want;
    }
    // The icon names are indexed by the Icon value as an int.
    static const char* icons[] = {"", "information", "warning", "error", "question"};
    Emit(JsonLine(Now(), "box")
             .add("caption", caption)
             .add("text", text)
             .add("buttons", buttons_name(buttons))
             .add("icon", icons[static_cast<int>(icon)])
             .add("answer", result_name(answer)));
    return answer;
}

bool HeadlessBackend::FileDialog(FileDialogSpec& spec, std::string& path) {
    const ScriptLine* next = script_.Peek();
    if (!next || next->verb() != "file" || next->words.size() < 2) {
        Fatal(next ? next->number : 0, std::string("a file ") + (spec.save ? "save" : "open") +
                                           " dialog (\"" + spec.title + "\") is open and the script has no 'file' line for it");
    }
    ScriptLine l = script_.Take();
    std::string answer = l.rest_after(1);
    // The literal answer "cancel" cancels, and path is then left as it was.
    bool ok = answer != "cancel";
    if (ok) {
        path = answer;
        // The default extension is added only when the answer has none: "out" with "txt" gives
        // "out.txt", while "out.csv" stays.
        if (!spec.default_ext.empty() && std::filesystem::path(path).extension().empty()) {
            path += "." + spec.default_ext;
        }
    }
    // What the dialog offered: its filter, the name typed in, and the files of
    // its folder that the filter shows.
    const int index = spec.filter_index - 1;
    const std::string filter =
        index >= 0 && index < static_cast<int>(spec.filters.size()) ? spec.filters[index].patterns : std::string();
    std::vector<std::string> names;
    std::error_code ec;
    if (!spec.initial_dir.empty()) {
        // A folder that cannot be read, or an error part way through, ends the listing quietly
        // without failing the dialog.
        for (std::filesystem::directory_iterator it(spec.initial_dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (it->is_regular_file(ec) && (filter.empty() || filter_shows(filter, name))) names.push_back(name);
        }
    }
    // Sorting makes the listing independent of directory order, so transcripts compare line for
    // line.
    std::sort(names.begin(), names.end());
    std::string shown;
    for (const auto& n : names) shown += (shown.empty() ? "" : "/") + n;
    Emit(JsonLine(Now(), "file-dialog")
             .add("title", spec.title)
             .add("save", spec.save)
             .add("filter", filter)
             .add("name", spec.initial_name)
             .add("shown", shown)
             .add("answer", ok ? path : std::string("cancel")));
    return ok;
}

void HeadlessBackend::Beep() {
    // Every beep is counted and noted, even back to back.
    ++beeps_;
    Emit(JsonLine(Now(), "beep"));
}

void HeadlessBackend::SetCursor(Cursor c) {
    // Setting the cursor that is already shown emits nothing.
    if (c == cursor_) return;
    cursor_ = c;
    Emit(JsonLine(Now(), "cursor").add("cursor", cursor_name(c)));
}

bool HeadlessBackend::Launch(const std::vector<std::string>& argv) {
    std::string joined;
    // Arguments are joined with single spaces, with no quoting; nothing is started here and the
    // call always succeeds.
    for (const auto& a : argv) joined += (joined.empty() ? "" : " ") + a;
    launched.push_back(joined);
    Emit(JsonLine(Now(), "launch").add("command", joined));
    return true;
}

bool HeadlessBackend::ShowHelp(const std::string& path) {
    std::error_code ec;
    // Help counts as shown only for an existing regular file; a lookup error counts as not shown.
    bool shown = std::filesystem::is_regular_file(path, ec);
    Emit(JsonLine(Now(), "help").add("path", path).add("shown", shown));
    return shown;
}

bool HeadlessBackend::SetClipboardImage(const Dib& dib) {
    // Only the size is kept, as text like "640x480".
    clipboard_.push_back(std::to_string(dib.width) + "x" + std::to_string(dib.height));
    Emit(JsonLine(Now(), "clipboard").add("width", dib.width).add("height", dib.height));
    return true;
}

void HeadlessBackend::Progress(const std::string& caption, int position) {
    Emit(JsonLine(Now(), "progress").add("caption", caption).add("position", position));
}

void HeadlessBackend::FileWritten(const std::string& path, long size) {
    Emit(JsonLine(Now(), "file-written").add("path", path).add("size", size));
}

void HeadlessBackend::Plot(const PlotSummary& summary) {
    std::string series = "[";
    for (const PlotSeriesSummary& s : summary.series) {
        if (series.size() > 1) series += ",";
        // The JSON is built by hand: names are escaped, and a series without a last value gives
        // null.
        series += "{\"name\":\"" + json_escape(s.name) + "\",\"points\":" + std::to_string(s.points) +
                  ",\"last\":" + (s.has_last ? json_number(s.last) : std::string("null")) + "}";
    }
    series += "]";
    std::string stats = "{";
    for (const PlotStatSummary& s : summary.stats) {
        if (stats.size() > 1) stats += ",";
        stats += "\"" + json_escape(s.name) + "\":" + json_number(s.value);
    }
    stats += "}";
    // add_json inserts the series and stats text without quoting it again.
    Emit(JsonLine(Now(), "plot").add("title", summary.title).add_json("series", series).add_json("stats", stats));
}

bool HeadlessBackend::Print(const std::string& bitmap_path) {
    // Printing and print setup always report success and only leave a transcript line.
    Emit(JsonLine(Now(), "print").add("path", bitmap_path));
    return true;
}

bool HeadlessBackend::PrintSetup() {
    Emit(JsonLine(Now(), "print-setup"));
    return true;
}

}  // namespace platform::headless
