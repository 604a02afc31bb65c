/*
 * Implements the handler side of dialogs. TDialog passes every control read and write to a
 * DialogPeer, which the installed back end makes on first use. The peer reports the window opening
 * and closing through PeerOpened and PeerClosed, and these keep open_ and modal_. Destroy and
 * CloseWindow read modal_ to decide between ending a modal loop and destroying a modeless window.
 * The file also holds the text names of scroll codes and place_beside, the pure arithmetic for
 * standing one window beside another.
 */
#include "platform/dialog.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/backend.h"

namespace platform {

const char* scroll_code_name(ScrollCode c) {
    switch (c) {
    case ScrollCode::LineUp: return "lineup";
    case ScrollCode::LineDown: return "linedown";
    case ScrollCode::PageUp: return "pageup";
    case ScrollCode::PageDown: return "pagedown";
    case ScrollCode::ThumbTrack: return "thumbtrack";
    case ScrollCode::ThumbPosition: return "thumb";
    case ScrollCode::EndScroll: return "endscroll";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

bool parse_scroll_code(const std::string& s, ScrollCode& out) {
    // Both "thumb" and "thumbposition" give ThumbPosition, so the name scroll_code_name writes
    // parses back. Matching is exact and case-sensitive, and out is left untouched when nothing
    // matches.
    static const std::pair<const char*, ScrollCode> names[] = {
        {"lineup", ScrollCode::LineUp},         {"linedown", ScrollCode::LineDown},
        {"pageup", ScrollCode::PageUp},         {"pagedown", ScrollCode::PageDown},
        {"thumb", ScrollCode::ThumbPosition},   {"thumbposition", ScrollCode::ThumbPosition},
        {"thumbtrack", ScrollCode::ThumbTrack}, {"endscroll", ScrollCode::EndScroll},
    };
    for (const auto& [name, code] : names) {
        if (s == name) {
            out = code;
            return true;
        }
    }
    return false;
}

TDialog::TDialog(DialogTemplate tmpl) : tmpl_(std::move(tmpl)) {}

TDialog::~TDialog() {
    // Only an open modeless window is destroyed here; a modal one is not ended from the
    // destructor.
    if (peer_ && open_ && !modal_) peer_->Destroy();
}

DialogPeer& TDialog::peer() const {
    // The peer is made lazily by the installed back end. peer_ is mutable so that const getters
    // such as GetDlgItemText can create it, and the handler is passed non-const because the peer
    // calls back into it.
    if (!peer_) peer_ = backend().MakeDialogPeer(const_cast<TDialog&>(*this));
    return *peer_;
}

int TDialog::Execute() { return peer().Execute(); }

bool TDialog::Create() {
    // A dialog that is already open is not created a second time; the call still reports success.
    if (open_) return true;
    return peer().Create();
}

void TDialog::Destroy(int result) {
    // open_ is not cleared here: it is cleared when the peer calls PeerClosed. The result reaches
    // only EndModal; the modeless path drops it.
    if (!open_ || !peer_) return;
    if (modal_) {
        peer_->EndModal(result);
    } else {
        peer_->Destroy();
    }
}

void TDialog::CloseWindow(int result) { Destroy(result); }

void TDialog::PlaceBeside(const TDialog& anchor) {
    if (!open_ || modal_ || !anchor.IsOpen() || &anchor == this) return;
    peer().PlaceBeside(anchor.peer());
}

BesidePlacement place_beside(const Rect& anchor, int width, int height, const Rect& screen) {
    BesidePlacement p{{}, anchor};
    // Keeps a span of the given size starting at lo inside [min, max]; when the span is too big,
    // min wins. For example, lo 900, size 200, min 0, max 1000 gives 800.
    const auto clamp_into = [](int lo, int size, int min, int max) { return std::max(min, std::min(lo, max - size)); };
    int left = 0;
    // The right side is tried first, then the left.
    if (anchor.right + width <= screen.right) {
        left = anchor.right;
    } else if (anchor.left - width >= screen.left) {
        left = anchor.left - width;
    } else {
        // The pair centred on the screen as far as it fits, the anchor on the left.
        const int pair = anchor.width() + width;
        // Example: screen 0..1000, anchor 300..500, window width 600. Neither side fits, so pair =
        // 800 and the centred start is 100. The anchor moves to 100..300, and the window's left is
        // clamp_into(300, 600, 0, 1000) = 300, giving 300..900.
        const int pair_left = clamp_into(screen.left + (screen.width() - pair) / 2, pair, screen.left, screen.right);
        p.anchor.left = pair_left;
        p.anchor.right = pair_left + anchor.width();
        left = clamp_into(p.anchor.right, width, screen.left, screen.right);
    }
    // The top follows the anchor's top, but is pulled up so that the bottom stays on the screen.
    const int top = clamp_into(anchor.top, height, screen.top, screen.bottom);
    p.window = Rect{left, top, left + width, top + height};
    return p;
}

void TDialog::EvCommand(int id) {
    // Other ids do nothing unless a derived handler overrides this.
    if (id == IDOK || id == IDCANCEL) CloseWindow(id);
}

void TDialog::PeerOpened(bool modal) {
    open_ = true;
    modal_ = modal;
}

void TDialog::PeerClosed(int result) {
    // This is taken before open_ is cleared. EvClosed fires only for an open modeless dialog; a
    // modal dialog's result comes back through Execute instead.
    bool was_modeless = open_ && !modal_;
    open_ = false;
    if (was_modeless) EvClosed(result);
}

void TDialog::SetDlgItemText(int id, const std::string& text) { peer().SetText(id, text); }
std::string TDialog::GetDlgItemText(int id) const { return peer().GetText(id); }

void TDialog::SetDlgItemInt(int id, long value) { SetDlgItemText(id, std::to_string(value)); }

long TDialog::GetDlgItemInt(int id, bool* ok) const {
    std::string t = GetDlgItemText(id);
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    // strtol reads a leading number. "12abc" gives 12 with ok true, while empty or non-numeric
    // text gives 0 with ok false.
    bool good = end != t.c_str();
    if (ok) *ok = good;
    return good ? v : 0;
}

void TDialog::CheckDlgButton(int id, bool on) { peer().SetChecked(id, on); }
bool TDialog::IsDlgButtonChecked(int id) const { return peer().IsChecked(id); }
void TDialog::SetScrollRange(int id, int min, int max) { peer().SetScrollRange(id, min, max); }
void TDialog::SetScrollPos(int id, int pos) { peer().SetScrollPos(id, pos); }
int TDialog::GetScrollPos(int id) const { return peer().GetScrollPos(id); }
void TDialog::EnableControl(int id, bool on) { peer().Enable(id, on); }
bool TDialog::IsControlEnabled(int id) const { return peer().IsEnabled(id); }
void TDialog::SetCaption(const std::string& caption) { peer().SetCaption(caption); }
std::string TDialog::Caption() const { return peer().Caption(); }
Rect TDialog::MapDialogRect(const Rect& r) const { return peer().MapDialogRect(r); }

void TDialog::Invalidate() {
    // No peer is made here: a dialog that has no peer yet has nothing to repaint.
    if (peer_) peer_->Invalidate();
}

}  // namespace platform
