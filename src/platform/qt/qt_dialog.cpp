#include "platform/qt/qt_dialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "platform/qt/qt_dc.h"

namespace platform::qt {

DialogUnits::DialogUnits(const QFont& font) {
    QFontMetrics fm(font);
    // The average width of the letters, rounded, as dialog base units are measured.
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    int w = fm.horizontalAdvance(letters);
    cx = (w / 26 + 1) / 2;
    cy = fm.height();
    if (cx <= 0) cx = 1;
    if (cy <= 0) cy = 1;
}

// ---- DialogWindow ---------------------------------------------------------

DialogWindow::DialogWindow(QWidget* parent) : QDialog(parent) {
    setMouseTracking(true);
    // No "?" button: the dialogs have no context help.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

// Escape and the window's close button both arrive here. The handler decides:
// its default EvCommand(IDCANCEL) closes the dialog, an override may refuse.
void DialogWindow::reject() {
    call([](TDialog& d) { d.EvCommand(IDCANCEL); });
}

void DialogWindow::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    QPainter painter(this);
    QtDC dc(painter);
    call([&](TDialog& d) { d.EvPaint(dc); });
}

void DialogWindow::mousePressEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) call([&](TDialog& d) { d.EvLButtonDown(p.x(), p.y()); });
    QDialog::mousePressEvent(e);
}

void DialogWindow::mouseReleaseEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) call([&](TDialog& d) { d.EvLButtonUp(p.x(), p.y()); });
    if (e->button() == Qt::RightButton) call([&](TDialog& d) { d.EvRButtonUp(p.x(), p.y()); });
    QDialog::mouseReleaseEvent(e);
}

void DialogWindow::mouseMoveEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    call([&](TDialog& d) { d.EvMouseMove(p.x(), p.y()); });
    QDialog::mouseMoveEvent(e);
}

// ---- DialogScrollBar ------------------------------------------------------

DialogScrollBar::DialogScrollBar(Qt::Orientation o, DialogWindow* win, int id)
    : QScrollBar(o, win), win_(win), id_(id) {}

void DialogScrollBar::mouseReleaseEvent(QMouseEvent* e) {
    QScrollBar::mouseReleaseEvent(e);   // ends auto-repeat and reports sliderReleased first
    int pos = value();
    win_->call([&](TDialog& d) { d.EvScroll(id_, ScrollCode::EndScroll, pos); });
}

// ---- QtDialogPeer ---------------------------------------------------------

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Wires a scroll bar's gestures to the handler. Line and page actions leave
// the position alone: as with the classic controls, the handler moves the
// bar itself (SetScrollPos), so the action is reported with the old position.
void wire_scroll(QScrollBar* sb, DialogWindow* win, int id) {
    QObject::connect(sb, &QAbstractSlider::actionTriggered, win, [sb, win, id](int action) {
        ScrollCode code;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::LineUp; break;
        case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::LineDown; break;
        case QAbstractSlider::SliderPageStepSub: code = ScrollCode::PageUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::PageDown; break;
        case QAbstractSlider::SliderMove: return;   // drags come through sliderMoved
        default: {
            // Jumps to an end (keyboard, context menu) are let through and
            // reported as a final thumb position.
            int target = sb->sliderPosition();
            win->call([&](TDialog& d) { d.EvScroll(id, ScrollCode::ThumbPosition, target); });
            return;
        }
        }
        int before = sb->value();
        {
            QSignalBlocker block(sb);
            sb->setSliderPosition(before);
        }
        win->call([&](TDialog& d) { d.EvScroll(id, code, before); });
    });
    QObject::connect(sb, &QAbstractSlider::sliderMoved, win, [win, id](int pos) {
        win->call([&](TDialog& d) { d.EvScroll(id, ScrollCode::ThumbTrack, pos); });
    });
    QObject::connect(sb, &QAbstractSlider::sliderReleased, win, [sb, win, id] {
        int pos = sb->value();
        win->call([&](TDialog& d) { d.EvScroll(id, ScrollCode::ThumbPosition, pos); });
    });
}

void wire_click(QAbstractButton* b, DialogWindow* win, int id) {
    if (id == -1) return;
    // clicked() comes from the user (or click()), never from setChecked().
    QObject::connect(b, &QAbstractButton::clicked, win,
                     [win, id] { win->call([id](TDialog& d) { d.EvCommand(id); }); });
}

// A click on a radio button checks it and clears the others of its group,
// then tells the handler. Setting a radio from the program changes only that
// button, so the group itself is not exclusive; this also keeps a second
// click on a checked radio from unchecking it.
void wire_radio(QRadioButton* b, QButtonGroup* group, DialogWindow* win, int id) {
    QObject::connect(b, &QAbstractButton::clicked, win, [b, group, win, id] {
        for (QAbstractButton* other : group->buttons()) {
            QSignalBlocker block(other);
            other->setChecked(other == b);
        }
        if (id != -1) win->call([id](TDialog& d) { d.EvCommand(id); });
    });
}

}  // namespace

QtDialogPeer::QtDialogPeer(TDialog& dialog) : dlg_(dialog), caption_(dialog.Template().caption) {}

QtDialogPeer::~QtDialogPeer() { discard_window(); }

DialogWindow* QtDialogPeer::ensure_window() {
    if (win_) return win_;
    controls_.clear();
    shown_ = false;
    auto* w = new DialogWindow(QApplication::activeWindow());
    build(w);
    w->dlg = &dlg_;
    win_ = w;
    return w;
}

Rect QtDialogPeer::MapDialogRect(const Rect& r) const {
    DialogUnits du(win_ ? win_->font() : QApplication::font());
    return Rect{du.x(r.left), du.y(r.top), du.x(r.right), du.y(r.bottom)};
}

void QtDialogPeer::build(DialogWindow* w) {
    const DialogTemplate& t = dlg_.Template();
    w->setWindowTitle(qs(caption_));
    DialogUnits du(w->font());
    w->setFixedSize(du.x(t.width), du.y(t.height));

    QButtonGroup* radios = nullptr;
    std::vector<QWidget*> group_boxes;
    for (const ControlSpec& c : t.controls) {
        QRect r(du.x(c.rect.left), du.y(c.rect.top), du.x(c.rect.right) - du.x(c.rect.left),
                du.y(c.rect.bottom) - du.y(c.rect.top));
        QString label = qs(c.label);
        QWidget* widget = nullptr;
        // A control flagged as the start of a group ends the current radio group.
        if (c.group) radios = nullptr;
        switch (c.kind) {
        case ControlKind::Button:
        case ControlKind::DefaultButton: {
            auto* b = new QPushButton(label, w);
            if (c.kind == ControlKind::DefaultButton) {
                b->setAutoDefault(true);
                b->setDefault(true);
            }
            wire_click(b, w, c.id);
            widget = b;
            break;
        }
        case ControlKind::CheckBox: {
            auto* b = new QCheckBox(label, w);
            wire_click(b, w, c.id);
            widget = b;
            break;
        }
        case ControlKind::RadioButton: {
            auto* b = new QRadioButton(label, w);
            // All radios share the dialog as parent, so Qt's automatic
            // exclusivity would join them all; the template's groups rule
            // instead, and only for the user's clicks (see wire_radio).
            b->setAutoExclusive(false);
            if (!radios) {
                radios = new QButtonGroup(w);
                radios->setExclusive(false);
            }
            radios->addButton(b);
            wire_radio(b, radios, w, c.id);
            widget = b;
            break;
        }
        case ControlKind::Edit:
        case ControlKind::ReadOnlyEdit: {
            // An edit field's template label is not its content: it starts empty.
            auto* e = new QLineEdit(w);
            e->setReadOnly(c.kind == ControlKind::ReadOnlyEdit);
            widget = e;
            break;
        }
        case ControlKind::MultiLineEdit: {
            auto* e = new QPlainTextEdit(w);
            widget = e;
            break;
        }
        case ControlKind::StaticText: {
            auto* l = new QLabel(label, w);
            l->setTextFormat(Qt::PlainText);
            l->setWordWrap(true);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            widget = l;
            break;
        }
        case ControlKind::GroupBox: {
            auto* g = new QGroupBox(label, w);
            group_boxes.push_back(g);
            widget = g;
            break;
        }
        case ControlKind::HScroll:
        case ControlKind::VScroll: {
            auto* sb = new DialogScrollBar(c.kind == ControlKind::HScroll ? Qt::Horizontal : Qt::Vertical, w, c.id);
            sb->setRange(0, 100);
            // Its context menu would move the bar behind the handler's back.
            sb->setContextMenuPolicy(Qt::NoContextMenu);
            wire_scroll(sb, w, c.id);
            widget = sb;
            break;
        }
        case ControlKind::PaintArea: {
            // Only a region: the dialog paints it and receives its mouse events.
            widget = new QWidget(w);
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
            break;
        }
        }
        widget->setGeometry(r);
        if (c.id != -1) widget->setObjectName(QStringLiteral("ctl%1").arg(c.id));
        controls_.push_back({c.id, c.kind, widget});
    }
    // Group boxes are frames drawn behind the controls they surround.
    for (QWidget* g : group_boxes) g->lower();
    // A label's mnemonic moves the focus to the next control that takes focus.
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].kind != ControlKind::StaticText) continue;
        for (std::size_t j = i + 1; j < controls_.size(); ++j) {
            QWidget* next = controls_[j].widget;
            if (controls_[j].kind == ControlKind::StaticText || controls_[j].kind == ControlKind::GroupBox) break;
            if (next->focusPolicy() != Qt::NoFocus) {
                static_cast<QLabel*>(controls_[i].widget)->setBuddy(next);
                break;
            }
        }
    }
}

void QtDialogPeer::discard_window() {
    controls_.clear();
    if (!win_) return;
    DialogWindow* w = win_;
    win_ = nullptr;
    w->dlg = nullptr;
    w->hide();
    // Still inside one of its own handlers: let the event loop delete it.
    if (w->busy > 0) {
        w->deleteLater();
    } else {
        delete w;
    }
}

void QtDialogPeer::reset() {
    discard_window();
    caption_ = dlg_.Template().caption;
}

const QtDialogPeer::Control* QtDialogPeer::find(int id) const {
    if (id == -1 || !win_) return nullptr;
    for (const Control& c : controls_) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

QWidget* QtDialogPeer::control(int id) const {
    const Control* c = find(id);
    return c ? c->widget : nullptr;
}

int QtDialogPeer::Execute() {
    if (executing_ || (win_ && win_->isVisible())) return IDCANCEL;
    // Each opening starts from the template, like a freshly created dialog;
    // a window built by calls made before the first opening is kept.
    if (shown_) reset();
    DialogWindow* w = ensure_window();
    shown_ = true;
    executing_ = true;
    in_exec_ = false;
    ended_early_ = false;
    dlg_.PeerOpened(true);
    w->call([](TDialog& d) { d.EvInitDialog(); });
    int result = early_result_;
    if (!ended_early_ && win_) {
        QPointer<DialogWindow> guard(w);
        in_exec_ = true;
        ++w->busy;
        result = w->exec();
        if (guard) --w->busy;
        in_exec_ = false;
    }
    executing_ = false;
    // exec() gives 0 when the window went away without EndModal (the
    // application quitting): that is a cancel.
    if (result == 0) result = IDCANCEL;
    dlg_.PeerClosed(result);
    return result;
}

void QtDialogPeer::EndModal(int result) {
    if (!executing_) return;
    if (!in_exec_) {
        ended_early_ = true;
        early_result_ = result;
        return;
    }
    if (win_) win_->done(result);
}

bool QtDialogPeer::Create() {
    if (win_ && win_->isVisible()) return true;
    if (shown_) reset();
    DialogWindow* w = ensure_window();
    shown_ = true;
    dlg_.PeerOpened(false);
    w->call([](TDialog& d) { d.EvInitDialog(); });
    // The handler may have closed the dialog again while initialising.
    if (win_ && dlg_.IsOpen()) w->show();
    return true;
}

void QtDialogPeer::PlaceBeside(DialogPeer& anchor) {
    auto* other = dynamic_cast<QtDialogPeer*>(&anchor);
    if (!win_ || !win_->isVisible() || !other || !other->window() || !other->window()->isVisible()) return;
    QWidget* a = other->window();
    QScreen* screen = a->screen() ? a->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect avail = screen->availableGeometry();
    const QRect af = a->frameGeometry();
    // A window just shown may not have its frame yet: count the anchor's.
    const QSize extra = af.size() - a->geometry().size();
    const QSize own = win_->frameGeometry().size().expandedTo(win_->size() + extra);
    const BesidePlacement p = place_beside(Rect{af.left(), af.top(), af.left() + af.width(), af.top() + af.height()},
                                           own.width(), own.height(),
                                           Rect{avail.left(), avail.top(), avail.left() + avail.width(), avail.top() + avail.height()});
    if (p.anchor.left != af.left() || p.anchor.top != af.top()) a->move(p.anchor.left, p.anchor.top);
    win_->move(p.window.left, p.window.top);
}

void QtDialogPeer::Destroy() {
    if (executing_) {
        EndModal(IDCANCEL);
        return;
    }
    bool was_open = dlg_.IsOpen();
    discard_window();
    // Last: the handler's EvClosed may delete the dialog and this peer with it.
    if (was_open) dlg_.PeerClosed(IDCANCEL);
}

void QtDialogPeer::SetText(int id, const std::string& text) {
    ensure_window();
    const Control* c = find(id);
    if (!c) return;
    QString t = qs(text);
    QSignalBlocker block(c->widget);
    if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) {
        b->setText(t);
    } else if (auto* e = qobject_cast<QLineEdit*>(c->widget)) {
        e->setText(t);
        e->setCursorPosition(0);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(c->widget)) {
        t.remove('\r');   // "\r\n" line ends become plain newlines
        m->setPlainText(t);
    } else if (auto* l = qobject_cast<QLabel*>(c->widget)) {
        l->setText(t);
    } else if (auto* g = qobject_cast<QGroupBox*>(c->widget)) {
        g->setTitle(t);
    }
}

std::string QtDialogPeer::GetText(int id) const {
    const Control* c = find(id);
    if (!c) return {};
    QString t;
    if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) t = b->text();
    else if (auto* e = qobject_cast<QLineEdit*>(c->widget)) t = e->text();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(c->widget)) t = m->toPlainText();
    else if (auto* l = qobject_cast<QLabel*>(c->widget)) t = l->text();
    else if (auto* g = qobject_cast<QGroupBox*>(c->widget)) t = g->title();
    return t.toStdString();
}

void QtDialogPeer::SetChecked(int id, bool on) {
    ensure_window();
    const Control* c = find(id);
    if (!c) return;
    auto* b = qobject_cast<QAbstractButton*>(c->widget);
    if (!b || !b->isCheckable()) return;
    QSignalBlocker block(b);
    b->setChecked(on);
}

bool QtDialogPeer::IsChecked(int id) const {
    const Control* c = find(id);
    auto* b = c ? qobject_cast<QAbstractButton*>(c->widget) : nullptr;
    return b && b->isChecked();
}

void QtDialogPeer::SetScrollRange(int id, int min, int max) {
    ensure_window();
    const Control* c = find(id);
    auto* sb = c ? qobject_cast<QScrollBar*>(c->widget) : nullptr;
    if (!sb) return;
    QSignalBlocker block(sb);
    sb->setRange(min, max < min ? min : max);
}

void QtDialogPeer::SetScrollPos(int id, int pos) {
    ensure_window();
    const Control* c = find(id);
    auto* sb = c ? qobject_cast<QScrollBar*>(c->widget) : nullptr;
    if (!sb) return;
    QSignalBlocker block(sb);
    sb->setValue(pos);
}

int QtDialogPeer::GetScrollPos(int id) const {
    const Control* c = find(id);
    auto* sb = c ? qobject_cast<QScrollBar*>(c->widget) : nullptr;
    return sb ? sb->value() : 0;
}

void QtDialogPeer::Enable(int id, bool on) {
    ensure_window();
    if (const Control* c = find(id)) c->widget->setEnabled(on);
}

bool QtDialogPeer::IsEnabled(int id) const {
    const Control* c = find(id);
    return c && c->widget->isEnabledTo(win_.data());
}

void QtDialogPeer::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (win_) win_->setWindowTitle(qs(caption));
}

std::string QtDialogPeer::Caption() const { return caption_; }

void QtDialogPeer::Invalidate() {
    if (win_) win_->update();
}

}  // namespace platform::qt
