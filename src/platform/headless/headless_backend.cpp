/*
 * Implements the core of the headless back end. Posted events and script lines go into queue_,
 * Pump drains it, and every emitted line goes to the optional stream and then to the bounded
 * transcript window. Pump calls QueueDue, may sleep the clock until the idle time ends or the next
 * scheduled line falls due, then dispatches only the events already waiting, and finally repaints
 * a dirty main view. Dialog peers report through DialogOpened and DialogClosed, which keep open_
 * in opening order and write dialog-open and dialog-close lines.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/figures.h"

namespace platform::headless {

HeadlessBackend::HeadlessBackend() : HeadlessBackend(Options{}) {}
HeadlessBackend::HeadlessBackend(Options opt)
    : launched(opt.recent_lines),
      opt_(opt),
      clock_(opt.clock, opt.clock_start, opt.calendar_start_ms),
      transcript_(opt.recent_lines),
      clipboard_(opt.recent_lines) {
    // Measured figures become transcript events of their own name.
    set_figures_sink(*this, [](Backend& b, const std::string& event, const std::vector<Figure>& figures) {
        // The sink is a capture-less function pointer, so it gets the backend back by casting; the
        // cast relies on this object registering the sink only under itself.
        auto& self = static_cast<HeadlessBackend&>(b);
        JsonLine line(self.Now(), event.c_str());
        for (const Figure& f : figures) {
            // An empty text means a number written with its decimals. Otherwise the text is
            // written and the number is ignored.
            if (f.text.empty()) line.add_number(f.key.c_str(), f.number, f.decimals);
            else line.add(f.key.c_str(), f.text);
        }
        self.Emit(line);
    });
}
// Unregistering here leaves no pointer to this object in the process-wide sink list.
HeadlessBackend::~HeadlessBackend() { set_figures_sink(*this, nullptr); }

bool HeadlessBackend::LoadScript(std::string text, std::string& error) {
    int bad = 0;
    std::string why;
    if (!script_.Parse(std::move(text), bad, why)) {
        error = "line " + std::to_string(bad) + ": " + why;
        return false;
    }
    return true;
}

void HeadlessBackend::Emit(const JsonLine& line) {
    std::string text = line.str();
    // Flushing each line keeps the stream complete even when Fatal later ends the process with
    // _Exit.
    if (out_) {
        *out_ << text << '\n';
        out_->flush();
    }
    transcript_.push_back(std::move(text));
}

std::vector<std::string> HeadlessBackend::Events(const std::string& event) const {
    std::vector<std::string> out;
    // Matches lines whose text contains the key exactly as built here, e.g. "event":"plot" for
    // Events("plot").
    const std::string key = "\"event\":\"" + event + "\"";
    for (const auto& l : transcript_) {
        if (l.find(key) != std::string::npos) out.push_back(l);
    }
    return out;
}

HeadlessBackend::Held HeadlessBackend::Holding() const {
    Held h;
    h.lines = transcript_.size();
    h.clipboard = clipboard_.size();
    h.launched = launched.size();
    h.queued_events = queue_.size();
    h.scheduled_lines = script_.Scheduled();
    h.open_dialogs = open_.size();
    // A closed main view's last paint is not counted.
    if (view_ && !view_closed_) h.paint_ops += view_->LastPaint().size();
    for (const HeadlessDialogPeer* p : open_) h.paint_ops += p->last_paint.size();
    return h;
}

void HeadlessBackend::Fatal(int line, const std::string& reason) {
    // _Exit skips destructors and stdio flushing, so the stream and stdout are flushed first. The
    // process ends with code 2 once the handler returns.
    Emit(JsonLine(Now(), "error").add("line", line).add("reason", reason));
    if (fatal_) fatal_(line, reason);
    if (out_) out_->flush();
    std::fflush(stdout);
    std::_Exit(2);
}

void HeadlessBackend::SleepUntil(std::uint32_t t) { clock_.SleepUntil(t); }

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
    ScriptLine l = make_line(text);
    if (std::string why; !check_line(l, true, why)) Fatal(0, why);
    script_.Schedule(at, std::move(l));
}

void HeadlessBackend::PaintIfNeeded() {
    if (view_ && !view_closed_ && view_->dirty()) view_->Paint();
}

int HeadlessBackend::Pump(const PressHook& hook, std::uint32_t idle_ms) {
    ++pump_depth_;
    QueueDue();
    if (queue_.empty() && idle_ms > 0) {
        std::uint32_t until = Now() + idle_ms;
        std::uint32_t next;
        // The signed differences survive the wrap of the 32-bit millisecond clock. Example: Now
        // 4294967000 and idle 1000 wrap until to 704; a line due at 200 gives next-Now 496 and
        // next-until -504, so the sleep ends at 200.
        if (script_.NextScheduled(next) && static_cast<std::int32_t>(next - Now()) >= 0 &&
            static_cast<std::int32_t>(next - until) < 0) {
            until = next;
        }
        clock_.SleepUntil(until);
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
        // A key with Alt held works the menus (Alt+X is Exit): as on the
        // desktop it is not a stop request. Accelerators work here too.
        if (hook && !e.key.alt) hook(Press::Key);
        // A key bound to an accelerator never reaches OnKeyDown, even when its command is greyed.
        if (!Accelerate(e.key) && logic_) logic_->OnKeyDown(e.key);
        break;
    case Event::Click:
        if (hook) hook(e.right ? Press::RightButton : Press::LeftButton);
        if (logic_) {
            if (e.right) {
                logic_->OnRButtonUp(e.x, e.y);
            } else {
                // A left click becomes a down and an up at the same point; a right click gives
                // only the up.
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

bool HeadlessBackend::Accelerate(const KeyStroke& k) {
    if (!view_ || !logic_) return false;
    for (const auto& a : view_->spec().accelerators) {
        if (a.key == k) {
            // The key counts as handled even when the command is disabled.
            if (logic_->QueryCommand(a.command).enabled) logic_->OnCommand(a.command);
            return true;
        }
    }
    return false;
}

HeadlessDialogPeer* HeadlessBackend::FindOpen(int resource) const {
    // The search runs from the innermost dialog, so when several dialogs share a resource, the one
    // opened last is found.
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

Canvas HeadlessBackend::DialogImage(int resource) const {
    HeadlessDialogPeer* p = FindOpen(resource);
    return p ? p->last_image : Canvas{};
}

Rect HeadlessBackend::DialogFrame(int resource) const {
    HeadlessDialogPeer* p = FindOpen(resource);
    return p ? p->frame : Rect{};
}

int HeadlessBackend::DialogBeside(int resource) const {
    HeadlessDialogPeer* p = FindOpen(resource);
    return p ? p->beside : 0;
}

void HeadlessBackend::DialogOpened(HeadlessDialogPeer* p) {
    open_.push_back(p);
    Emit(JsonLine(Now(), "dialog-open").add("id", p->dialog.Resource()).add("caption", p->Caption()));
}

void HeadlessBackend::DialogClosed(HeadlessDialogPeer* p) {
    auto it = std::find(open_.begin(), open_.end(), p);
    // A peer that is unknown or already closed writes no close line.
    if (it == open_.end()) return;
    open_.erase(it);
    Emit(JsonLine(Now(), "dialog-close").add("id", p->dialog.Resource()).add("result", p->result));
}

std::unique_ptr<DialogPeer> HeadlessBackend::MakeDialogPeer(TDialog& dialog) {
    return std::make_unique<HeadlessDialogPeer>(*this, dialog);
}

std::unique_ptr<MainView> HeadlessBackend::MakeMainView(MainWindowLogic& logic, const MainWindowSpec& spec) {
    // Only the latest view is tracked: making a new one replaces logic_ and clears the closed
    // flag.
    auto v = std::make_unique<HeadlessMainView>(*this, logic, spec);
    view_ = v.get();
    logic_ = &logic;
    view_closed_ = false;
    return v;
}

}  // namespace platform::headless
