/*
 * Keeps each control's kind, text, check, enable state and scroll range in a map by id, built from
 * the dialog template, and places the window's frame on a fixed virtual screen. Execute and Create
 * open the peer, tell the dialog and the host, run the dialog's init and paint it. Close ends it
 * once, telling the host and then the dialog. Painting calls the dialog's EvPaint on a fresh grey
 * RecordingDC and keeps its ops and image. The User methods act as a scripted user: they check
 * that the control exists and is enabled, update its state, then pass the event on to the dialog.
 */
#include "platform/headless/headless_dialog.h"

#include <algorithm>
#include <sstream>

#include "platform/headless/headless_dc.h"

namespace platform::headless {

HeadlessDialogPeer::HeadlessDialogPeer(DialogHost& b, TDialog& d) : dialog(d), b_(b) {
    caption_ = d.Template().caption;
    int group = 0;
    for (const auto& c : d.Template().controls) {
        // The group number rises at every template control flagged as a group start, even one
        // skipped for a negative id, so radio buttons before the first flag share group 0.
        if (c.group) ++group;
        if (c.id < 0) continue;
        Control ctl;
        ctl.kind = c.kind;
        // Edit fields start empty and every other control starts with its label; a repeated id
        // replaces the earlier control.
        ctl.text = (c.kind == ControlKind::Edit || c.kind == ControlKind::MultiLineEdit ||
                    c.kind == ControlKind::ReadOnlyEdit)
                       ? std::string()
                       : c.label;
        ctl.group = group;
        controls_[c.id] = ctl;
    }
}

HeadlessDialogPeer::~HeadlessDialogPeer() {
    // A peer destroyed while still open tells the host but not the dialog.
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

namespace {
// A window of the dialog's size centred on the headless screen.
Rect centred(const HeadlessDialogPeer& p) {
    // Dialog units become pixels through MapDialogRect: a 200 × 100 template gives 300 × 162,
    // which on the 1280 × 1024 screen is placed at left 490 and top 431.
    const Rect size = p.MapDialogRect({0, 0, p.dialog.Template().width, p.dialog.Template().height});
    const Rect& s = HeadlessDialogPeer::kScreen;
    const int left = s.left + (s.width() - size.width()) / 2, top = s.top + (s.height() - size.height()) / 2;
    return Rect{left, top, left + size.width(), top + size.height()};
}
}  // namespace

void HeadlessDialogPeer::PlaceBeside(DialogPeer& anchor) {
    auto* other = dynamic_cast<HeadlessDialogPeer*>(&anchor);
    // Both windows must be open headless peers; otherwise nothing moves.
    if (!open || !other || !other->open) return;
    // place_beside returns new rectangles for both windows, so the anchor may move as well.
    const BesidePlacement p = place_beside(other->frame, frame.width(), frame.height(), kScreen);
    frame = p.window;
    other->frame = p.anchor;
    beside = other->dialog.Resource();
}

int HeadlessDialogPeer::Execute() {
    frame = centred(*this);
    beside = 0;
    open = true;
    modal = true;
    // IDCANCEL stays the result unless Close stores another during the modal loop.
    result = IDCANCEL;
    dialog.PeerOpened(true);
    b_.DialogOpened(this);
    // The dialog is told it is open and the host counts it before EvInitDialog runs, and the first
    // paint comes after init so it shows the initial values.
    dialog.EvInitDialog();
    Invalidate();
    b_.ModalLoop(*this);
    return result;
}

bool HeadlessDialogPeer::Create() {
    frame = centred(*this);
    beside = 0;
    open = true;
    modal = false;
    dialog.PeerOpened(false);
    b_.DialogOpened(this);
    dialog.EvInitDialog();
    Invalidate();
    return true;
}

void HeadlessDialogPeer::Close(int r) {
    // The open flag makes a second Close do nothing, and it is cleared before the host is told, so
    // a Close reached from inside DialogClosed or PeerClosed returns at once.
    if (!open) return;
    result = r;
    open = false;
    b_.DialogClosed(this);
    dialog.PeerClosed(r);
}

void HeadlessDialogPeer::Destroy() { Close(IDCANCEL); }
void HeadlessDialogPeer::EndModal(int r) { Close(r); }

void HeadlessDialogPeer::SetText(int id, const std::string& text) {
    // Unknown ids are ignored by the setters; the getters give an empty string, false or 0 for
    // them.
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
        // The upper bound is never below min, so a reversed range such as (10, 5) pins the
        // position to 10.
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
    // A closed dialog is not painted.
    if (!open) return;
    // A paint that asks for another paint gets it once this one has ended.
    if (painting_) {
        repaint_ = true;
        return;
    }
    painting_ = true;
    do {
        repaint_ = false;
        // Each pass paints a fresh canvas the size of the template in pixels, so nothing from an
        // earlier paint remains.
        const Rect size = MapDialogRect(Rect{0, 0, dialog.Template().width, dialog.Template().height});
        RecordingDC dc(size.width(), size.height(), Color{192, 192, 192});
        dialog.EvPaint(dc);
        last_paint = std::move(dc.ops);
        last_image = std::move(dc.image);
    } while (repaint_ && open);
    painting_ = false;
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
        // The check changes before EvCommand, so the handler reads the new state.
        c->checked = !c->checked;
    } else if (c->kind == ControlKind::RadioButton) {
        for (auto& [oid, o] : controls_) {
            // Unchecking the whole group, the clicked button included, then checking it leaves
            // exactly one checked button in the group.
            if (o.kind == ControlKind::RadioButton && o.group == c->group) o.checked = false;
        }
        c->checked = true;
    }
    dialog.EvCommand(id);
    return true;
}

bool HeadlessDialogPeer::UserType(int id, const std::string& text, std::string& why) {
    Control* c = Find(id);
    // A read-only edit counts as no edit field here.
    if (!c || !(c->kind == ControlKind::Edit || c->kind == ControlKind::MultiLineEdit)) {
        why = "dialog " + std::to_string(dialog.Resource()) + " has no edit field " + std::to_string(id);
        return false;
    }
    if (!c->enabled) {
        why = "edit field " + std::to_string(id) + " is greyed";
        return false;
    }
    // Only the stored text changes; the dialog gets no event and reads the value through GetText.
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
        // A thumb position is clamped to the range as SetScrollPos would; the stored position is
        // left to the dialog's handler.
        pos = std::clamp(pos, c->min, std::max(c->min, c->max));
    } else if (!has_pos) {
        // Line and page codes without a position carry the current one; a given position is passed
        // on as it is.
        pos = c->pos;
    }
    dialog.EvScroll(id, code, pos);
    return true;
}

bool HeadlessDialogPeer::UserClickPicture(int x, int y, bool right, std::string& why) {
    // The picture's place is where the last paint drew its bitmap.
    bool found = false;
    int left = 0, top = 0;
    // Scans all ops so the last "dib" drawn wins; "stretchdib" lines have a different first word
    // and are not matched.
    for (const std::string& op : last_paint) {
        std::istringstream in(op);
        std::string kind;
        int px = 0, py = 0;
        if (in >> kind >> px >> py && kind == "dib") {
            left = px;
            top = py;
            found = true;
        }
    }
    if (!found) {
        why = "dialog " + std::to_string(dialog.Resource()) + " shows no picture to click on";
        return false;
    }
    // The click is turned into dialog coordinates by adding the bitmap's top-left.
    const int dx = left + x, dy = top + y;
    if (right) {
        dialog.EvRButtonUp(dx, dy);
    } else {
        dialog.EvLButtonDown(dx, dy);
        dialog.EvLButtonUp(dx, dy);
    }
    return true;
}

}  // namespace platform::headless
