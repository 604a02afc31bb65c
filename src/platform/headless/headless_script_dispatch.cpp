// Carrying out the script: the lines the idle main window takes, the lines
// an open dialog takes, and the timed lines that run inside whatever loop
// is pumping.
#include "platform/headless/headless_backend.h"

namespace platform::headless {

// Turns each scheduled line that is due by Now() into an Event at the back of queue_. A key, click
// or move line with the right word count gets its fields parsed here, and an unknown key name is
// fatal. A click's fourth word gives a right click only when it is "right". Any other line becomes
// a Line event that carries only the script line.
void HeadlessBackend::QueueDue() {
    for (auto& l : script_.TakeDue(Now())) {
        Event e;
        if (l.verb() == "key" && l.words.size() == 2) {
            e.kind = Event::Key;
            if (!parse_key(l.words[1], e.key)) Fatal(l.number, "unknown key '" + l.words[1] + "'");
        } else if (l.verb() == "click" && (l.words.size() == 3 || l.words.size() == 4)) {
            e.kind = Event::Click;
            e.x = l.int_at(1);
            e.y = l.int_at(2);
            e.right = l.words.size() == 4 && l.words[3] == "right";
        } else if (l.verb() == "move" && l.words.size() == 3) {
            e.kind = Event::Move;
            e.x = l.int_at(1);
            e.y = l.int_at(2);
        } else {
            e.kind = Event::Line;
        }
        e.line = std::move(l);
        queue_.push_back(std::move(e));
    }
}

// An 'at' line carried out inside whatever loop is pumping.
void HeadlessBackend::DoEventLine(const ScriptLine& l, const PressHook& hook) {
    if (l.words.empty()) return;
    const std::string& v = l.verb();
    // A timed command goes straight to OnCommand, without the QueryCommand check that DoUserLine
    // makes. With no logic_, the command is dropped silently.
    if (v == "command" && l.words.size() == 2) {
        int id = l.int_at(1);
        if (logic_) logic_->OnCommand(id);
        return;
    }
    if (v == "dialog") {
        // Clicking a dialog's button or picture is a mouse-button press like any other.
        if (hook && l.words.size() >= 3 && l.words[2] == "click") hook(Press::LeftButton);
        // A picture line reports a right press only when its sixth word is "right", and a left
        // press otherwise, matching how ApplyDialogLine reads the same word.
        if (hook && l.words.size() >= 5 && l.words[2] == "picture") {
            hook(l.words.size() == 6 && l.words[5] == "right" ? Press::RightButton : Press::LeftButton);
        }
        // modal_only is false here, so any open dialog with that id takes the line, modal or not.
        // The hook has already been called by this point.
        if (!ApplyDialogLine(l, false, 0)) Fatal(l.number, "no open dialog takes '" + l.text + "'");
        return;
    }
    // A timed wait has nothing to do. Waiting only matters to the loop that takes untimed lines.
    if (v == "wait") return;
    Fatal(l.number, "'" + l.text + "' cannot be carried out at a set time");
}

// Returns false only when no open dialog has the id, or when modal_only is set and the id belongs
// to a different modal dialog. Every other problem is fatal. For example, while modal 100 is open,
// a line for modeless 200 is still taken, but one for modal 300 is refused.
bool HeadlessBackend::ApplyDialogLine(const ScriptLine& l, bool modal_only, int modal_id) {
    if (l.words.size() < 3) Fatal(l.number, "'dialog' needs an id and an action");
    const int id = l.int_at(1);
    HeadlessDialogPeer* p = FindOpen(id);
    if (!p) return false;
    if (modal_only && id != modal_id && p->modal) return false;
    const std::string& action = l.words[2];
    std::string why;
    // need(n) makes a short line fatal instead of letting it read words that are not there.
    auto need = [&](std::size_t n) {
        if (l.words.size() < n) Fatal(l.number, "'dialog " + action + "' is missing a value");
    };
    if (action == "click") {
        need(4);
        if (!p->UserClick(l.int_at(3), why)) Fatal(l.number, why);
    } else if (action == "type") {
        need(4);
        // The text is the raw line after the fourth word, so blanks inside it survive. It is empty
        // when nothing follows the control id.
        if (!p->UserType(l.int_at(3), l.rest_after(4), why)) Fatal(l.number, why);
    } else if (action == "scroll") {
        need(5);
        ScrollCode code;
        if (!parse_scroll_code(l.words[4], code)) Fatal(l.number, "unknown scroll code '" + l.words[4] + "'");
        // has_pos tells the peer whether a position was given at all, since a missing position is
        // passed as 0.
        bool has_pos = l.words.size() >= 6;
        int pos = has_pos ? l.int_at(5) : 0;
        if (!p->UserScroll(l.int_at(3), code, pos, has_pos, why)) Fatal(l.number, why);
    } else if (action == "read") {
        need(4);
        int cid = l.int_at(3);
        const auto* c = p->Find(cid);
        if (!c) Fatal(l.number, "dialog " + std::to_string(id) + " has no control " + l.words[3]);
        // Only reads state. It writes a "control" transcript line and changes nothing in the
        // dialog.
        Emit(JsonLine(Now(), "control")
                 .add("dialog", id)
                 .add("id", cid)
                 .add("text", c->text)
                 .add("checked", c->checked)
                 .add("enabled", c->enabled)
                 .add("position", c->pos));
    } else if (action == "picture") {
        need(5);
        const bool right = l.words.size() == 6 && l.words[5] == "right";
        if (!p->UserClickPicture(l.int_at(3), l.int_at(4), right, why)) Fatal(l.number, why);
    } else if (action == "close") {
        need(4);
        const std::string& r = l.words[3];
        // The names OK, CANCEL, YES and NO map to their IDs, and any other word is read as a
        // number. For example, "dialog 7 close 3" closes dialog 7 with result 3.
        int result = r == "OK" ? IDOK : r == "CANCEL" ? IDCANCEL : r == "YES" ? IDYES : r == "NO" ? IDNO
                                                                                   : l.int_at(3);
        p->Close(result);
    } else {
        Fatal(l.number, "unknown dialog action '" + action + "'");
    }
    return true;
}

void HeadlessBackend::IdleUntil(std::uint32_t t) {
    // The signed difference keeps working when the 32-bit clock wraps. For example, t = 5 and
    // Now() = 0xFFFFFFF0 give a difference of 21, so pumping goes on. Each Pump gets the remaining
    // milliseconds as its budget, and the loop stops early once the view closes.
    while (static_cast<std::int32_t>(t - Now()) > 0 && !view_closed_) {
        Pump(PressHook{}, t - Now());
    }
    // The final zero-length Pump handles whatever became due exactly at t.
    Pump(PressHook{}, 0);
}

// A line taken at the idle main window. Returns false when it cannot be taken there.
bool HeadlessBackend::DoUserLine(const ScriptLine& l) {
    const std::string& v = l.verb();
    if (v == "command" && l.words.size() == 2) {
        int id = l.int_at(1);
        if (!logic_) return false;
        // Unlike a timed command, a command given at the idle window must be enabled, and a greyed
        // one is fatal.
        if (!logic_->QueryCommand(id).enabled) Fatal(l.number, "command " + l.words[1] + " is greyed");
        logic_->OnCommand(id);
    } else if (v == "key" && l.words.size() == 2) {
        KeyStroke k;
        if (!parse_key(l.words[1], k)) Fatal(l.number, "unknown key '" + l.words[1] + "'");
        // At the idle window a key goes through the accelerators first.
        if (!Accelerate(k) && logic_) logic_->OnKeyDown(k);
    } else if (v == "click" && (l.words.size() == 3 || l.words.size() == 4)) {
        // A right click sends only OnRButtonUp. A left click sends down and then up at the same
        // point.
        bool right = l.words.size() == 4 && l.words[3] == "right";
        if (l.words.size() == 4 && !right && l.words[3] != "left") Fatal(l.number, "click takes left or right");
        int x = l.int_at(1), y = l.int_at(2);
        if (!logic_) return false;
        if (right) {
            logic_->OnRButtonUp(x, y);
        } else {
            logic_->OnLButtonDown(x, y);
            logic_->OnLButtonUp(x, y);
        }
    } else if (v == "move" && l.words.size() == 3) {
        if (!logic_) return false;
        logic_->OnMouseMove(l.int_at(1), l.int_at(2));
    } else if (v == "wait" && l.words.size() == 2) {
        // number_at gives 0 for a word that is not a number, so a bad wait idles for no time.
        IdleUntil(Now() + static_cast<std::uint32_t>(l.number_at(1)));
    } else if (v == "dialog") {
        return ApplyDialogLine(l, false, 0);
    } else {
        return false;
    }
    return true;
}

void HeadlessBackend::DoLine(const std::string& text) {
    ScriptLine l = make_line(text);
    if (l.words.empty()) return;
    if (std::string why; !check_line(l, false, why)) Fatal(l.number, why);
    if (!DoUserLine(l)) Fatal(l.number, "nothing can take '" + text + "' at the main window");
    Pump(PressHook{}, 0);
}

int HeadlessBackend::Run() {
    // Pumping once before the first line lets startup work run before the script acts.
    Pump(PressHook{}, 0);
    while (!view_closed_ && !script_.Empty()) {
        // The lines were already checked by Parse. Run stops when the script runs out or the view
        // closes, and returns 0 either way.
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
    // A dialog script registered for the resource id runs first and may close the dialog itself.
    // Only after that does the main script drive the dialog.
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
            std::uint32_t until = Now() + static_cast<std::uint32_t>(l.number_at(1));
            while (peer.open && static_cast<std::int32_t>(until - Now()) > 0) Pump(PressHook{}, until - Now());
            continue;
        }
        // modal_only is true here, so only this dialog or a non-modal one can take the line.
        if (l.verb() == "dialog" && ApplyDialogLine(l, true, id)) continue;
        Fatal(l.number, "dialog " + std::to_string(id) + " is open; nothing can take '" + l.text + "'");
    }
}

}  // namespace platform::headless
