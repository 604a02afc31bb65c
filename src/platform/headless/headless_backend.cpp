#include "platform/headless/headless_backend.h"

#include "platform/host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace platform::headless {

// ---------------------------------------------------------------- transcript

std::string json_escape(const std::string& s) {
    std::string o;
    o.reserve(s.size() + 2);
    for (unsigned char c : s) {
        switch (c) {
        case '"': o += "\\\""; break;
        case '\\': o += "\\\\"; break;
        case '\n': o += "\\n"; break;
        case '\r': o += "\\r"; break;
        case '\t': o += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                o += buf;
            } else {
                o += static_cast<char>(c);
            }
        }
    }
    return o;
}

JsonLine::JsonLine(std::uint32_t t, const char* event) {
    s_ = "{\"t\":" + std::to_string(t) + ",\"event\":\"" + json_escape(event) + "\"";
}
JsonLine& JsonLine::add(const char* key, const std::string& value) {
    s_ += ",\"" + std::string(key) + "\":\"" + json_escape(value) + "\"";
    return *this;
}
JsonLine& JsonLine::add(const char* key, long value) {
    s_ += ",\"" + std::string(key) + "\":" + std::to_string(value);
    return *this;
}
JsonLine& JsonLine::add(const char* key, bool value) {
    s_ += ",\"" + std::string(key) + "\":" + (value ? "true" : "false");
    return *this;
}

std::string color_text(Color c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

// ---------------------------------------------------------------- recording DC

namespace {
std::string rect_text(const Rect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}
}  // namespace

void RecordingDC::SelectPen(Color c, int width) {
    pen_ = c;
    ops.push_back("pen " + color_text(c) + " " + std::to_string(width));
}
void RecordingDC::SelectBrush(Color c) {
    brush_ = c;
    ops.push_back("brush " + color_text(c));
}
void RecordingDC::SetTextColor(Color c) {
    text_ = c;
    ops.push_back("textcolor " + color_text(c));
}
void RecordingDC::MoveTo(int x, int y) {
    x_ = x;
    y_ = y;
}
void RecordingDC::LineTo(int x, int y) {
    ops.push_back("line " + std::to_string(x_) + " " + std::to_string(y_) + " " + std::to_string(x) + " " +
                  std::to_string(y) + " " + color_text(pen_));
    x_ = x;
    y_ = y;
}
void RecordingDC::Rectangle(const Rect& r) { ops.push_back("rectangle " + rect_text(r)); }
void RecordingDC::FillRect(const Rect& r, Color c) { ops.push_back("fill " + rect_text(r) + " " + color_text(c)); }
void RecordingDC::DrawText(const std::string& text, const Rect& r, TextAlign) {
    ops.push_back("text " + rect_text(r) + " " + text);
}
void RecordingDC::DrawDib(int x, int y, const Dib& dib) {
    ops.push_back("dib " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(dib.width) + " " +
                  std::to_string(dib.height));
}
void RecordingDC::StretchDib(const Rect& dest, const Dib& dib) {
    ops.push_back("stretchdib " + rect_text(dest) + " " + std::to_string(dib.width) + " " +
                  std::to_string(dib.height));
}

// ---------------------------------------------------------------- backend

HeadlessBackend::HeadlessBackend() : HeadlessBackend(Options{}) {}
HeadlessBackend::HeadlessBackend(Options opt) : opt_(opt), now_(opt.clock_start) {}
HeadlessBackend::~HeadlessBackend() = default;

bool HeadlessBackend::LoadScript(const std::string& text, std::string& error) {
    int bad = 0;
    std::string why;
    if (!script_.Parse(text, bad, why)) {
        error = "line " + std::to_string(bad) + ": " + why;
        return false;
    }
    return true;
}

void HeadlessBackend::Emit(const JsonLine& line) {
    transcript_.push_back(line.str());
    if (out_) {
        *out_ << transcript_.back() << '\n';
        out_->flush();
    }
}

std::vector<std::string> HeadlessBackend::Events(const std::string& event) const {
    std::vector<std::string> out;
    const std::string key = "\"event\":\"" + event + "\"";
    for (const auto& l : transcript_) {
        if (l.find(key) != std::string::npos) out.push_back(l);
    }
    return out;
}

void HeadlessBackend::Fatal(int line, const std::string& reason) {
    Emit(JsonLine(now_, "error").add("line", line).add("reason", reason));
    if (fatal_) fatal_(line, reason);
    if (out_) out_->flush();
    std::fflush(stdout);
    std::_Exit(2);
}

std::int64_t HeadlessBackend::CalendarNow() { return opt_.calendar_start + (now_ - opt_.clock_start) / 1000; }

void HeadlessBackend::SleepUntil(std::uint32_t t) {
    if (static_cast<std::int32_t>(t - now_) > 0) now_ = t;
}

void HeadlessBackend::PostKey(const KeyStroke& k) {
    Event e;
    e.kind = Event::Key;
    e.key = k;
    queue_.push_back(e);
}
void HeadlessBackend::PostClick(int x, int y, bool right) {
    Event e;
    e.kind = Event::Click;
    e.x = x;
    e.y = y;
    e.right = right;
    queue_.push_back(e);
}
void HeadlessBackend::PostMove(int x, int y) {
    Event e;
    e.kind = Event::Move;
    e.x = x;
    e.y = y;
    queue_.push_back(e);
}
void HeadlessBackend::PostCommand(int id) {
    Event e;
    e.kind = Event::Line;
    e.line.text = "command " + std::to_string(id);
    e.line.words = split_words(e.line.text);
    queue_.push_back(e);
}

void HeadlessBackend::ScheduleLine(std::uint32_t at, const std::string& text) {
    ScriptLine l;
    l.text = text;
    l.words = split_words(text);
    script_.Schedule(at, std::move(l));
}

void HeadlessBackend::QueueDue() {
    for (auto& l : script_.TakeDue(now_)) {
        Event e;
        if (l.verb() == "key" && l.words.size() == 2) {
            e.kind = Event::Key;
            if (!parse_key(l.words[1], e.key)) Fatal(l.number, "unknown key '" + l.words[1] + "'");
        } else if (l.verb() == "click" && (l.words.size() == 3 || l.words.size() == 4)) {
            e.kind = Event::Click;
            e.x = std::atoi(l.words[1].c_str());
            e.y = std::atoi(l.words[2].c_str());
            e.right = l.words.size() == 4 && l.words[3] == "right";
        } else if (l.verb() == "move" && l.words.size() == 3) {
            e.kind = Event::Move;
            e.x = std::atoi(l.words[1].c_str());
            e.y = std::atoi(l.words[2].c_str());
        } else {
            e.kind = Event::Line;
        }
        e.line = std::move(l);
        queue_.push_back(std::move(e));
    }
}

void HeadlessBackend::PaintIfNeeded() {
    if (view_ && !view_closed_ && view_->dirty()) view_->Paint();
}

int HeadlessBackend::Pump(const PressHook& hook, std::uint32_t idle_ms) {
    ++pump_depth_;
    QueueDue();
    if (queue_.empty() && idle_ms > 0) {
        std::uint32_t until = now_ + idle_ms;
        std::uint32_t next;
        if (script_.NextScheduled(next) && static_cast<std::int32_t>(next - now_) >= 0 &&
            static_cast<std::int32_t>(next - until) < 0) {
            until = next;
        }
        now_ = until;
        QueueDue();
    }
    int n = 0;
    // Only what is waiting now belongs to this pump; events queued while
    // dispatching are left for the next pump.
    for (std::size_t waiting = queue_.size(); waiting > 0 && !queue_.empty(); --waiting) {
        Event e = std::move(queue_.front());
        queue_.pop_front();
        Dispatch(e, hook);
        ++n;
    }
    PaintIfNeeded();
    --pump_depth_;
    return n;
}

void HeadlessBackend::Dispatch(const Event& e, const PressHook& hook) {
    switch (e.kind) {
    case Event::Key:
        if (hook) hook(Press::Key);
        if (logic_) logic_->OnKeyDown(e.key);
        break;
    case Event::Click:
        if (hook) hook(e.right ? Press::RightButton : Press::LeftButton);
        if (logic_) {
            if (e.right) {
                logic_->OnRButtonUp(e.x, e.y);
            } else {
                logic_->OnLButtonDown(e.x, e.y);
                logic_->OnLButtonUp(e.x, e.y);
            }
        }
        break;
    case Event::Move:
        if (logic_) logic_->OnMouseMove(e.x, e.y);
        break;
    case Event::Line:
        DoEventLine(e.line, hook);
        break;
    }
}

// An 'at' line carried out inside whatever loop is pumping.
void HeadlessBackend::DoEventLine(const ScriptLine& l, const PressHook& hook) {
    if (l.words.empty()) return;
    const std::string& v = l.verb();
    if (v == "command" && l.words.size() == 2) {
        int id = std::atoi(l.words[1].c_str());
        if (logic_) logic_->OnCommand(id);
        return;
    }
    if (v == "dialog") {
        // Clicking a dialog's button is a mouse-button press like any other.
        if (hook && l.words.size() >= 3 && l.words[2] == "click") hook(Press::LeftButton);
        if (!ApplyDialogLine(l, false, 0)) Fatal(l.number, "no open dialog takes '" + l.text + "'");
        return;
    }
    if (v == "wait") return;
    Fatal(l.number, "'" + l.text + "' cannot be carried out at a set time");
}

HeadlessDialogPeer* HeadlessBackend::FindOpen(int resource) const {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
        if ((*it)->dialog.Resource() == resource) return *it;
    }
    return nullptr;
}

TDialog* HeadlessBackend::OpenDialog(int resource) const {
    HeadlessDialogPeer* p = FindOpen(resource);
    return p ? &p->dialog : nullptr;
}

std::vector<std::string> HeadlessBackend::DialogPaint(int resource) const {
    HeadlessDialogPeer* p = FindOpen(resource);
    return p ? p->last_paint : std::vector<std::string>{};
}

bool HeadlessBackend::ApplyDialogLine(const ScriptLine& l, bool modal_only, int modal_id) {
    if (l.words.size() < 3) Fatal(l.number, "'dialog' needs an id and an action");
    const int id = std::atoi(l.words[1].c_str());
    HeadlessDialogPeer* p = FindOpen(id);
    if (!p) return false;
    if (modal_only && id != modal_id && p->modal) return false;
    const std::string& action = l.words[2];
    std::string why;
    auto need = [&](std::size_t n) {
        if (l.words.size() < n) Fatal(l.number, "'dialog " + action + "' is missing a value");
    };
    if (action == "click") {
        need(4);
        if (!p->UserClick(std::atoi(l.words[3].c_str()), why)) Fatal(l.number, why);
    } else if (action == "type") {
        need(4);
        if (!p->UserType(std::atoi(l.words[3].c_str()), l.rest_after(4), why)) Fatal(l.number, why);
    } else if (action == "scroll") {
        need(5);
        ScrollCode code;
        if (!parse_scroll_code(l.words[4], code)) Fatal(l.number, "unknown scroll code '" + l.words[4] + "'");
        bool has_pos = l.words.size() >= 6;
        int pos = has_pos ? std::atoi(l.words[5].c_str()) : 0;
        if (!p->UserScroll(std::atoi(l.words[3].c_str()), code, pos, has_pos, why)) Fatal(l.number, why);
    } else if (action == "read") {
        need(4);
        int cid = std::atoi(l.words[3].c_str());
        const auto* c = p->Find(cid);
        if (!c) Fatal(l.number, "dialog " + std::to_string(id) + " has no control " + l.words[3]);
        Emit(JsonLine(now_, "control")
                 .add("dialog", id)
                 .add("id", cid)
                 .add("text", c->text)
                 .add("checked", c->checked)
                 .add("enabled", c->enabled)
                 .add("position", c->pos));
    } else if (action == "close") {
        need(4);
        const std::string& r = l.words[3];
        int result = r == "OK" ? IDOK : r == "CANCEL" ? IDCANCEL : r == "YES" ? IDYES : r == "NO" ? IDNO
                                                                                   : std::atoi(r.c_str());
        p->Close(result);
    } else {
        Fatal(l.number, "unknown dialog action '" + action + "'");
    }
    return true;
}

void HeadlessBackend::IdleUntil(std::uint32_t t) {
    while (static_cast<std::int32_t>(t - now_) > 0 && !view_closed_) {
        Pump(PressHook{}, t - now_);
    }
    Pump(PressHook{}, 0);
}

// A line taken at the idle main window. Returns false when it cannot be taken there.
bool HeadlessBackend::DoUserLine(const ScriptLine& l) {
    const std::string& v = l.verb();
    if (v == "command" && l.words.size() == 2) {
        int id = std::atoi(l.words[1].c_str());
        if (!logic_) return false;
        if (!logic_->QueryCommand(id).enabled) Fatal(l.number, "command " + l.words[1] + " is greyed");
        logic_->OnCommand(id);
    } else if (v == "key" && l.words.size() == 2) {
        KeyStroke k;
        if (!parse_key(l.words[1], k)) Fatal(l.number, "unknown key '" + l.words[1] + "'");
        // At the idle window a key goes through the accelerators first.
        if (view_) {
            for (const auto& a : view_->spec().accelerators) {
                if (a.key == k) {
                    if (logic_->QueryCommand(a.command).enabled) logic_->OnCommand(a.command);
                    return true;
                }
            }
        }
        if (logic_) logic_->OnKeyDown(k);
    } else if (v == "click" && (l.words.size() == 3 || l.words.size() == 4)) {
        bool right = l.words.size() == 4 && l.words[3] == "right";
        if (l.words.size() == 4 && !right && l.words[3] != "left") Fatal(l.number, "click takes left or right");
        int x = std::atoi(l.words[1].c_str()), y = std::atoi(l.words[2].c_str());
        if (!logic_) return false;
        if (right) {
            logic_->OnRButtonUp(x, y);
        } else {
            logic_->OnLButtonDown(x, y);
            logic_->OnLButtonUp(x, y);
        }
    } else if (v == "move" && l.words.size() == 3) {
        if (!logic_) return false;
        logic_->OnMouseMove(std::atoi(l.words[1].c_str()), std::atoi(l.words[2].c_str()));
    } else if (v == "wait" && l.words.size() == 2) {
        IdleUntil(now_ + static_cast<std::uint32_t>(std::strtoul(l.words[1].c_str(), nullptr, 10)));
    } else if (v == "dialog") {
        return ApplyDialogLine(l, false, 0);
    } else {
        return false;
    }
    return true;
}

void HeadlessBackend::DoLine(const std::string& text) {
    ScriptLine l;
    l.text = text;
    l.words = split_words(text);
    if (l.words.empty()) return;
    if (!DoUserLine(l)) Fatal(l.number, "nothing can take '" + text + "' at the main window");
    Pump(PressHook{}, 0);
}

int HeadlessBackend::Run() {
    Pump(PressHook{}, 0);
    while (!view_closed_ && !script_.Empty()) {
        ScriptLine l = script_.Take();
        if (!DoUserLine(l)) {
            Fatal(l.number, "nothing can take '" + l.text + "' at the main window");
        }
        Pump(PressHook{}, 0);
    }
    return 0;
}

void HeadlessBackend::ModalLoop(HeadlessDialogPeer& peer) {
    const int id = peer.dialog.Resource();
    if (auto it = dialog_scripts_.find(id); it != dialog_scripts_.end()) {
        it->second(peer.dialog);
        if (peer.open) Pump(PressHook{}, 0);
    }
    while (peer.open) {
        Pump(PressHook{}, 0);
        if (!peer.open) break;
        const ScriptLine* next = script_.Peek();
        if (!next) {
            Fatal(0, "dialog " + std::to_string(id) + " (\"" + peer.Caption() +
                         "\") is open and the script has nothing for it");
        }
        ScriptLine l = script_.Take();
        if (l.verb() == "wait" && l.words.size() == 2) {
            std::uint32_t until = now_ + static_cast<std::uint32_t>(std::strtoul(l.words[1].c_str(), nullptr, 10));
            while (peer.open && static_cast<std::int32_t>(until - now_) > 0) Pump(PressHook{}, until - now_);
            continue;
        }
        if (l.verb() == "dialog" && ApplyDialogLine(l, true, id)) continue;
        Fatal(l.number, "dialog " + std::to_string(id) + " is open; nothing can take '" + l.text + "'");
    }
}

void HeadlessBackend::DialogOpened(HeadlessDialogPeer* p) {
    open_.push_back(p);
    Emit(JsonLine(now_, "dialog-open").add("id", p->dialog.Resource()).add("caption", p->Caption()));
}

void HeadlessBackend::DialogClosed(HeadlessDialogPeer* p) {
    auto it = std::find(open_.begin(), open_.end(), p);
    if (it == open_.end()) return;
    open_.erase(it);
    Emit(JsonLine(now_, "dialog-close").add("id", p->dialog.Resource()).add("result", p->result));
}

int HeadlessBackend::MessageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
    int answer;
    switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel: answer = IDOK; break;
    case Buttons::YesNo:
    case Buttons::YesNoCancel: answer = IDYES; break;
    case Buttons::RetryCancel: answer = IDRETRY; break;
    default: answer = IDOK;
    }
    int line = 0;
    if (const ScriptLine* next = script_.Peek(); next && next->verb() == "box") {
        ScriptLine l = script_.Take();
        line = l.number;
        const std::string w = l.words.size() > 1 ? l.words[1] : "";
        int want = w == "OK" ? IDOK : w == "CANCEL" ? IDCANCEL : w == "YES" ? IDYES : w == "NO" ? IDNO
                 : w == "RETRY" ? IDRETRY : 0;
        std::string allowed = buttons_name(buttons);
        if (want == 0 || allowed.find(w) == std::string::npos) {
            Fatal(line, "the box \"" + caption + "\" has no button " + w + " (it has " + allowed + ")");
        }
        answer = want;
    }
    static const char* icons[] = {"", "information", "warning", "error", "question"};
    Emit(JsonLine(now_, "box")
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
    bool ok = answer != "cancel";
    if (ok) {
        path = answer;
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
        for (std::filesystem::directory_iterator it(spec.initial_dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (it->is_regular_file(ec) && (filter.empty() || filter_shows(filter, name))) names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    std::string shown;
    for (const auto& n : names) shown += (shown.empty() ? "" : "/") + n;
    Emit(JsonLine(now_, "file-dialog")
             .add("title", spec.title)
             .add("save", spec.save)
             .add("filter", filter)
             .add("name", spec.initial_name)
             .add("shown", shown)
             .add("answer", ok ? path : std::string("cancel")));
    return ok;
}

void HeadlessBackend::Beep() {
    ++beeps_;
    Emit(JsonLine(now_, "beep"));
}

void HeadlessBackend::SetCursor(Cursor c) {
    if (c == cursor_) return;
    cursor_ = c;
    Emit(JsonLine(now_, "cursor").add("cursor", cursor_name(c)));
}

bool HeadlessBackend::Launch(const std::vector<std::string>& argv) {
    std::string joined;
    for (const auto& a : argv) joined += (joined.empty() ? "" : " ") + a;
    launched.push_back(joined);
    Emit(JsonLine(now_, "launch").add("command", joined));
    return true;
}

bool HeadlessBackend::ShowHelp(const std::string& path) {
    std::error_code ec;
    bool shown = std::filesystem::is_regular_file(path, ec);
    Emit(JsonLine(now_, "help").add("path", path).add("shown", shown));
    return shown;
}

bool HeadlessBackend::SetClipboardImage(const Dib& dib) {
    clipboard_.push_back(std::to_string(dib.width) + "x" + std::to_string(dib.height));
    Emit(JsonLine(now_, "clipboard").add("width", dib.width).add("height", dib.height));
    return true;
}

void HeadlessBackend::Progress(const std::string& caption, int position) {
    Emit(JsonLine(now_, "progress").add("caption", caption).add("position", position));
}

void HeadlessBackend::FileWritten(const std::string& path, long size) {
    Emit(JsonLine(now_, "file-written").add("path", path).add("size", size));
}

bool HeadlessBackend::Print(const std::string& bitmap_path) {
    Emit(JsonLine(now_, "print").add("path", bitmap_path));
    return true;
}

bool HeadlessBackend::PrintSetup() {
    Emit(JsonLine(now_, "print-setup"));
    return true;
}

std::unique_ptr<DialogPeer> HeadlessBackend::MakeDialogPeer(TDialog& dialog) {
    return std::make_unique<HeadlessDialogPeer>(*this, dialog);
}

std::unique_ptr<MainView> HeadlessBackend::MakeMainView(MainWindowLogic& logic, const MainWindowSpec& spec) {
    auto v = std::make_unique<HeadlessMainView>(*this, logic, spec);
    view_ = v.get();
    logic_ = &logic;
    view_closed_ = false;
    return v;
}

// ---------------------------------------------------------------- main view

HeadlessMainView::HeadlessMainView(HeadlessBackend& b, MainWindowLogic& l, const MainWindowSpec& spec)
    : logic(l), b_(b), spec_(spec), caption_(spec.caption), toolbar_(spec.toolbar) {}

void HeadlessMainView::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    b_.Emit(JsonLine(b_.Now(), "caption").add("caption", caption));
}

void HeadlessMainView::SetScrollRange(int width, int height) {
    scroll_w = width;
    scroll_h = height;
    SetScrollPos(scroll_x, scroll_y);
}

void HeadlessMainView::SetScrollPos(int x, int y) {
    Rect c = ClientRect();
    scroll_x = std::clamp(x, 0, std::max(0, scroll_w - c.width()));
    scroll_y = std::clamp(y, 0, std::max(0, scroll_h - c.height()));
}

void HeadlessMainView::GetScrollPos(int& x, int& y) const {
    x = scroll_x;
    y = scroll_y;
}

Rect HeadlessMainView::ClientRect() const {
    return Rect{0, 0, b_.options().client_width, b_.options().client_height};
}

void HeadlessMainView::MovePointer(int x, int y) {
    pointer_x = x;
    pointer_y = y;
}

void HeadlessMainView::Close() { b_.ViewClosed(); }

void HeadlessMainView::Paint() {
    dirty_ = false;
    RecordingDC dc;
    logic.OnPaint(dc, ClientRect());
    last_paint_ = std::move(dc.ops);
}

// ---------------------------------------------------------------- dialogs

HeadlessDialogPeer::HeadlessDialogPeer(HeadlessBackend& b, TDialog& d) : dialog(d), b_(b) {
    caption_ = d.Template().caption;
    int group = 0;
    for (const auto& c : d.Template().controls) {
        if (c.group) ++group;
        if (c.id < 0) continue;
        Control ctl;
        ctl.kind = c.kind;
        ctl.text = (c.kind == ControlKind::Edit || c.kind == ControlKind::MultiLineEdit ||
                    c.kind == ControlKind::ReadOnlyEdit)
                       ? std::string()
                       : c.label;
        ctl.group = group;
        controls_[c.id] = ctl;
    }
}

HeadlessDialogPeer::~HeadlessDialogPeer() {
    if (open) {
        open = false;
        b_.DialogClosed(this);
    }
}

HeadlessDialogPeer::Control* HeadlessDialogPeer::Find(int id) {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}
const HeadlessDialogPeer::Control* HeadlessDialogPeer::Find(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

int HeadlessDialogPeer::Execute() {
    open = true;
    modal = true;
    result = IDCANCEL;
    dialog.PeerOpened(true);
    b_.DialogOpened(this);
    dialog.EvInitDialog();
    Invalidate();
    b_.ModalLoop(*this);
    return result;
}

bool HeadlessDialogPeer::Create() {
    open = true;
    modal = false;
    dialog.PeerOpened(false);
    b_.DialogOpened(this);
    dialog.EvInitDialog();
    Invalidate();
    return true;
}

void HeadlessDialogPeer::Close(int r) {
    if (!open) return;
    result = r;
    open = false;
    b_.DialogClosed(this);
    dialog.PeerClosed(r);
}

void HeadlessDialogPeer::Destroy() { Close(IDCANCEL); }
void HeadlessDialogPeer::EndModal(int r) { Close(r); }

void HeadlessDialogPeer::SetText(int id, const std::string& text) {
    if (auto* c = Find(id)) c->text = text;
}
std::string HeadlessDialogPeer::GetText(int id) const {
    const auto* c = Find(id);
    return c ? c->text : std::string();
}
void HeadlessDialogPeer::SetChecked(int id, bool on) {
    if (auto* c = Find(id)) c->checked = on;
}
bool HeadlessDialogPeer::IsChecked(int id) const {
    const auto* c = Find(id);
    return c && c->checked;
}
void HeadlessDialogPeer::SetScrollRange(int id, int min, int max) {
    if (auto* c = Find(id)) {
        c->min = min;
        c->max = max;
        c->pos = std::clamp(c->pos, min, std::max(min, max));
    }
}
void HeadlessDialogPeer::SetScrollPos(int id, int pos) {
    if (auto* c = Find(id)) c->pos = std::clamp(pos, c->min, std::max(c->min, c->max));
}
int HeadlessDialogPeer::GetScrollPos(int id) const {
    const auto* c = Find(id);
    return c ? c->pos : 0;
}
void HeadlessDialogPeer::Enable(int id, bool on) {
    if (auto* c = Find(id)) c->enabled = on;
}
bool HeadlessDialogPeer::IsEnabled(int id) const {
    const auto* c = Find(id);
    return c && c->enabled;
}

void HeadlessDialogPeer::Invalidate() {
    if (!open) return;
    RecordingDC dc;
    dialog.EvPaint(dc);
    last_paint = std::move(dc.ops);
}

bool HeadlessDialogPeer::UserClick(int id, std::string& why) {
    Control* c = Find(id);
    if (!c && (id == IDOK || id == IDCANCEL)) {
        // The window's own close box and the Escape key give IDCANCEL, Enter IDOK.
        dialog.EvCommand(id);
        return true;
    }
    if (!c) {
        why = "dialog " + std::to_string(dialog.Resource()) + " has no control " + std::to_string(id);
        return false;
    }
    if (!c->enabled) {
        why = "control " + std::to_string(id) + " of dialog " + std::to_string(dialog.Resource()) + " is greyed";
        return false;
    }
    if (c->kind == ControlKind::CheckBox) {
        c->checked = !c->checked;
    } else if (c->kind == ControlKind::RadioButton) {
        for (auto& [oid, o] : controls_) {
            if (o.kind == ControlKind::RadioButton && o.group == c->group) o.checked = false;
        }
        c->checked = true;
    }
    dialog.EvCommand(id);
    return true;
}

bool HeadlessDialogPeer::UserType(int id, const std::string& text, std::string& why) {
    Control* c = Find(id);
    if (!c || !(c->kind == ControlKind::Edit || c->kind == ControlKind::MultiLineEdit)) {
        why = "dialog " + std::to_string(dialog.Resource()) + " has no edit field " + std::to_string(id);
        return false;
    }
    if (!c->enabled) {
        why = "edit field " + std::to_string(id) + " is greyed";
        return false;
    }
    c->text = text;
    return true;
}

bool HeadlessDialogPeer::UserScroll(int id, ScrollCode code, int pos, bool has_pos, std::string& why) {
    Control* c = Find(id);
    if (!c || !(c->kind == ControlKind::HScroll || c->kind == ControlKind::VScroll)) {
        why = "dialog " + std::to_string(dialog.Resource()) + " has no scroll bar " + std::to_string(id);
        return false;
    }
    if (!c->enabled) {
        why = "scroll bar " + std::to_string(id) + " is greyed";
        return false;
    }
    if (code == ScrollCode::ThumbTrack || code == ScrollCode::ThumbPosition) {
        if (!has_pos) {
            why = "a thumb scroll needs a position";
            return false;
        }
        pos = std::clamp(pos, c->min, std::max(c->min, c->max));
    } else if (!has_pos) {
        pos = c->pos;
    }
    dialog.EvScroll(id, code, pos);
    return true;
}

}  // namespace platform::headless
