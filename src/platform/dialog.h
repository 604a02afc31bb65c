// Dialogs: a template (data) plus a handler class derived from TDialog.
// The handler talks to its controls only by id; the platform builds the real
// controls (Qt) or keeps their values in memory (headless).
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/dc.h"
#include "platform/types.h"

namespace platform {

enum class ControlKind {
    Button,
    DefaultButton,
    CheckBox,
    RadioButton,
    Edit,
    ReadOnlyEdit,
    MultiLineEdit,
    StaticText,
    GroupBox,
    HScroll,
    VScroll,
    PaintArea,
};

struct ControlSpec {
    int id = -1;            // -1 for static decoration
    ControlKind kind = ControlKind::StaticText;
    std::string label;
    Rect rect;              // dialog units
    bool group = false;     // starts a new group of radio buttons
};

struct DialogTemplate {
    int resource = 0;       // resource id, also the id scripts address the dialog by
    std::string caption;
    int width = 0, height = 0;   // dialog units
    std::vector<ControlSpec> controls;
};

enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbTrack, ThumbPosition, EndScroll };

const char* scroll_code_name(ScrollCode c);
bool parse_scroll_code(const std::string& s, ScrollCode& out);

class TDialog;

// The platform's side of one dialog window.
class DialogPeer {
public:
    virtual ~DialogPeer() = default;
    virtual int Execute() = 0;                // modal; returns the close result
    virtual bool Create() = 0;                // modeless
    virtual void Destroy() = 0;
    virtual void EndModal(int result) = 0;
    virtual void SetText(int id, const std::string& text) = 0;
    virtual std::string GetText(int id) const = 0;
    virtual void SetChecked(int id, bool on) = 0;
    virtual bool IsChecked(int id) const = 0;
    virtual void SetScrollRange(int id, int min, int max) = 0;
    virtual void SetScrollPos(int id, int pos) = 0;
    virtual int GetScrollPos(int id) const = 0;
    virtual void Enable(int id, bool on) = 0;
    virtual bool IsEnabled(int id) const = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string Caption() const = 0;
    virtual void Invalidate() = 0;
    // Converts a rectangle in dialog units to pixels of the dialog's client area.
    virtual Rect MapDialogRect(const Rect& r) const = 0;
    // Moves this open modeless window beside the anchor's (see place_beside).
    virtual void PlaceBeside(DialogPeer& /*anchor*/) {}
};

// Where a window of the size goes beside the anchor window, both in screen
// pixels, so that neither hides the other and both stay on the screen: to
// the anchor's right, else to its left; when neither side has room the
// anchor moves over too, so that the two stand side by side. The tops line
// up as far as the screen allows.
struct BesidePlacement {
    Rect window;
    Rect anchor;
};
BesidePlacement place_beside(const Rect& anchor, int width, int height, const Rect& screen);

class TDialog {
public:
    explicit TDialog(DialogTemplate tmpl);
    virtual ~TDialog();
    TDialog(const TDialog&) = delete;
    TDialog& operator=(const TDialog&) = delete;

    int Execute();                 // modal
    bool Create();                 // modeless
    void Destroy(int result = IDCANCEL);
    // Ends a modal dialog with the result, or destroys a modeless one.
    void CloseWindow(int result);
    bool IsOpen() const { return open_; }
    bool IsModal() const { return modal_; }

    // Event handlers the platform calls.
    virtual void EvInitDialog() {}
    virtual void EvCommand(int id);           // IDOK and IDCANCEL close by default
    virtual void EvScroll(int /*id*/, ScrollCode /*code*/, int /*pos*/) {}
    virtual void EvPaint(DC& /*dc*/) {}
    virtual void EvLButtonDown(int /*x*/, int /*y*/) {}
    virtual void EvLButtonUp(int /*x*/, int /*y*/) {}
    virtual void EvRButtonUp(int /*x*/, int /*y*/) {}
    virtual void EvMouseMove(int /*x*/, int /*y*/) {}
    // Called after a modeless dialog's window has gone (user closed it or Destroy).
    virtual void EvClosed(int /*result*/) {}

    // Control access by id.
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, long value);
    long GetDlgItemInt(int id, bool* ok = nullptr) const;
    void CheckDlgButton(int id, bool on);
    bool IsDlgButtonChecked(int id) const;
    void SetScrollRange(int id, int min, int max);
    void SetScrollPos(int id, int pos);
    int GetScrollPos(int id) const;
    void EnableControl(int id, bool on);
    bool IsControlEnabled(int id) const;
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void Invalidate();
    // A rectangle in dialog units as pixels of this dialog.
    Rect MapDialogRect(const Rect& r) const;
    // Puts this open modeless dialog beside another open dialog on the screen.
    void PlaceBeside(const TDialog& anchor);

    const DialogTemplate& Template() const { return tmpl_; }
    int Resource() const { return tmpl_.resource; }

    // Called by the platform peer when the window opens and closes.
    void PeerOpened(bool modal);
    void PeerClosed(int result);

private:
    DialogPeer& peer() const;
    DialogTemplate tmpl_;
    mutable std::unique_ptr<DialogPeer> peer_;
    bool open_ = false;
    bool modal_ = false;
};

}  // namespace platform
