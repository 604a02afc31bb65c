// Dialog windows: a QDialog built from a TDialog's template, with the
// controls placed absolutely in dialog units as the templates are laid out.
#pragma once
#include <QButtonGroup>
#include <QDialog>
#include <QPointer>
#include <QScrollBar>
#include <vector>

#include "platform/dialog.h"

namespace platform::qt {

// Converts dialog units to pixels for a font: a horizontal unit is a quarter
// of the font's average character width, a vertical unit an eighth of its height.
struct DialogUnits {
    explicit DialogUnits(const QFont& font);
    int x(int du) const { return (du * cx + 2) / 4; }
    int y(int du) const { return (du * cy + 4) / 8; }
    int cx = 8;
    int cy = 16;
};

// The QDialog of one TDialog. Every call into the handler goes through call(),
// which counts how many are running so that the window is only deleted when
// none of its own handlers is on the stack.
class DialogWindow : public QDialog {
public:
    explicit DialogWindow(QWidget* parent);

    template <class F>
    void call(F&& f) {
        if (!dlg) return;
        ++busy;
        f(*dlg);
        --busy;
    }

    TDialog* dlg = nullptr;   // cleared when the peer lets go of the window
    int busy = 0;

protected:
    void reject() override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
};

// A scroll bar that also reports the end of a mouse gesture, as the system's
// handlers expect an EndScroll after the moves.
class DialogScrollBar : public QScrollBar {
public:
    DialogScrollBar(Qt::Orientation o, DialogWindow* win, int id);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    DialogWindow* win_;
    int id_;
};

class QtDialogPeer : public DialogPeer {
public:
    explicit QtDialogPeer(TDialog& dialog);
    ~QtDialogPeer() override;

    int Execute() override;
    bool Create() override;
    void Destroy() override;
    void EndModal(int result) override;
    void SetText(int id, const std::string& text) override;
    std::string GetText(int id) const override;
    void SetChecked(int id, bool on) override;
    bool IsChecked(int id) const override;
    void SetScrollRange(int id, int min, int max) override;
    void SetScrollPos(int id, int pos) override;
    int GetScrollPos(int id) const override;
    void Enable(int id, bool on) override;
    bool IsEnabled(int id) const override;
    void SetCaption(const std::string& caption) override;
    std::string Caption() const override;
    void Invalidate() override;
    Rect MapDialogRect(const Rect& r) const override;
    void PlaceBeside(DialogPeer& anchor) override;

    // The window, built on first use; null after a modeless dialog is destroyed.
    QDialog* window() const { return win_.data(); }
    // The widget of a control id, or null.
    QWidget* control(int id) const;

private:
    struct Control {
        int id;
        ControlKind kind;
        QWidget* widget;
    };

    DialogWindow* ensure_window();
    void build(DialogWindow* w);
    void discard_window();
    void reset();   // back to the template: a new window on the next opening
    const Control* find(int id) const;

    TDialog& dlg_;
    QPointer<DialogWindow> win_;
    std::vector<Control> controls_;
    std::string caption_;
    bool shown_ = false;       // the current window has been opened
    bool executing_ = false;   // Execute() is running
    bool in_exec_ = false;     // ... and QDialog::exec() has started
    bool ended_early_ = false; // EndModal came before exec() started
    int early_result_ = IDCANCEL;
};

}  // namespace platform::qt
