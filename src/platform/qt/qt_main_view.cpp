#include "platform/qt/qt_main_view.h"


#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "platform/desktop_prefs.h"
#include "platform/night_vision.h"
#include "platform/qt/qt_work.h"
#include "platform/qt/qt_dc.h"

namespace platform::qt {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

struct KeyPair {
    int code;
    int qt;
};
const KeyPair kKeys[] = {
    {KeyBack, Qt::Key_Backspace}, {KeyTab, Qt::Key_Tab},         {KeyReturn, Qt::Key_Return},
    {KeyReturn, Qt::Key_Enter},   {KeyEscape, Qt::Key_Escape},   {KeySpace, Qt::Key_Space},
    {KeyPageUp, Qt::Key_PageUp},  {KeyPageDown, Qt::Key_PageDown}, {KeyEnd, Qt::Key_End},
    {KeyHome, Qt::Key_Home},      {KeyLeft, Qt::Key_Left},       {KeyUp, Qt::Key_Up},
    {KeyRight, Qt::Key_Right},    {KeyDown, Qt::Key_Down},       {KeyInsert, Qt::Key_Insert},
    {KeyDelete, Qt::Key_Delete},
};

// Native modifier bits of the X server's key events: the lock states.
constexpr quint32 kXLockMask = 0x2;   // Caps Lock
constexpr quint32 kXMod2Mask = 0x10;  // Num Lock

}  // namespace

int key_code_of(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;   // Qt's letter keys are upper-case ASCII
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return KeyF1 + (k - Qt::Key_F1);
    if (k == Qt::Key_Backtab) return KeyTab;
    for (const auto& p : kKeys) {
        if (p.qt == k) return p.code;
    }
    return 0;
}

int qt_key_of(int code) {
    if (code >= 'A' && code <= 'Z') return code;
    if (code >= 'a' && code <= 'z') return code - 'a' + 'A';
    if (code >= '0' && code <= '9') return code;
    if (code >= KeyF1 && code < KeyF1 + 12) return Qt::Key_F1 + (code - KeyF1);
    for (const auto& p : kKeys) {
        if (p.code == code) return p.qt;
    }
    return 0;
}

QImage icon_image(const char* const* rows) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    if (!rows) return img;
    for (int y = 0; y < 16; ++y) {
        const char* row = rows[y];
        if (!row) break;
        for (int x = 0; x < 16 && row[x]; ++x) {
            Color c;
            if (!icon_color(row[x], c)) continue;
            if (night_vision()) c = night_red(c);
            img.setPixel(x, y, qRgb(c.r, c.g, c.b));
        }
    }
    return img;
}

// ---- ContentWidget --------------------------------------------------------

ContentWidget::ContentWidget(MainWindow* win, QScrollArea* area) : QWidget(nullptr), win_(win), area_(area) {
    setObjectName("content");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
}

void ContentWidget::paintEvent(QPaintEvent*) {
    if (!win_->logic) return;
    QPainter painter(this);
    QtDC dc(painter);
    // The part of the content the viewport shows, in content coordinates.
    QSize vp = area_->viewport()->size();
    Rect client{-x(), -y(), -x() + vp.width(), -y() + vp.height()};
    win_->logic->OnPaint(dc, client);
}

void ContentWidget::mousePressEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    if (win_->logic && e->button() == Qt::LeftButton) win_->logic->OnLButtonDown(p.x(), p.y());
}

void ContentWidget::mouseReleaseEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    if (!win_->logic) return;
    if (e->button() == Qt::LeftButton) win_->logic->OnLButtonUp(p.x(), p.y());
    else if (e->button() == Qt::RightButton) win_->logic->OnRButtonUp(p.x(), p.y());
}

void ContentWidget::mouseMoveEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    if (win_->logic) win_->logic->OnMouseMove(p.x(), p.y());
}

void ContentWidget::keyPressEvent(QKeyEvent* e) {
    int code = key_code_of(e->key());
    if (!code || !win_->logic) {
        QWidget::keyPressEvent(e);
        return;
    }
    KeyStroke k;
    k.code = code;
    k.ctrl = e->modifiers() & Qt::ControlModifier;
    k.alt = e->modifiers() & Qt::AltModifier;
    k.shift = e->modifiers() & Qt::ShiftModifier;
    win_->logic->OnKeyDown(k);
    e->accept();
}

void ContentWidget::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (win_->logic) win_->logic->OnSetFocus();
}

// ---- MainWindow -----------------------------------------------------------

MainWindow::MainWindow(MainWindowLogic& window_logic, const MainWindowSpec& spec) : logic(&window_logic) {
    setWindowTitle(qs(spec.caption));

    area_ = new ViewArea(this);
    area_->setObjectName("view");
    content_ = new ContentWidget(this, area_);
    QPalette pal = content_->palette();
    pal.setColor(QPalette::Window, QColor(spec.background.r, spec.background.g, spec.background.b));
    content_->setPalette(pal);
    area_->viewport()->setPalette(pal);
    area_->viewport()->setAutoFillBackground(true);
    area_->setWidget(content_);
    area_->setWidgetResizable(true);
    area_->setFrameShape(QFrame::NoFrame);
    area_->viewport()->installEventFilter(this);
    setCentralWidget(area_);
    setFocusProxy(content_);
    content_->setFocus();

    build_menus(spec.menus);

    toolbar_ = new QToolBar("toolbar", this);
    toolbar_->setObjectName("toolbar");
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setIconSize(QSize(16, 16));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QFont f = toolbar_->font();
    f.setPointSize(10);
    toolbar_->setFont(f);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    build_toolbar(spec.toolbar);

    status_ = new QLabel(this);
    status_->setObjectName("status");
    statusBar()->addWidget(status_, 1);
    auto indicator = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("OVRW")));
        statusBar()->addPermanentWidget(l);
        return l;
    };
    cap_ = indicator("cap");
    num_ = indicator("num");
    ovr_ = indicator("ovr");
    // Lock states come from key events anywhere in the application.
    qApp->installEventFilter(this);

    build_accelerators(spec.accelerators);

    // Tool-bar and menu-bar commands follow the logic's enabled states.
    refresh_.setInterval(200);
    QObject::connect(&refresh_, &QTimer::timeout, this, [this] { refresh_commands(); });
    refresh_.start();
    refresh_commands();

    close_retry_.setSingleShot(true);
    close_retry_.setInterval(100);
    QObject::connect(&close_retry_, &QTimer::timeout, this, [this] { close(); });

    place_first(spec);
}

void MainWindow::place_first(const MainWindowSpec& spec) {
    int w = spec.frame.width() > 0 ? spec.frame.width() : 750;
    int h = spec.frame.height() > 0 ? spec.frame.height() : 500;
    if (spec.content_width > 0 && spec.content_height > 0) {
        // The window's preferred size is the wanted client area plus the menu
        // bar, tool bar and status bar as laid out with this font and style.
        area_->wanted = QSize(spec.content_width, spec.content_height);
        QSize hint = sizeHint();
        w = std::max(w, hint.width());
        h = std::max(h, hint.height());
    }
    const std::optional<WindowPlace> saved = saved_window_place(DesktopPrefs::load(desktop_prefs_path()));
    QScreen* screen = saved ? QGuiApplication::screenAt(QPoint(saved->rect.left, saved->rect.top)) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->availableGeometry() : QRect(spec.frame.left, spec.frame.top, w, h);
    // The window's frame must fit on the screen too. Where the platform can
    // tell the frame's size before the window is shown, it is left room.
    create();
    const QMargins m = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const Rect available{desk.left(), desk.top(), desk.left() + desk.width() - m.left() - m.right(),
                         desk.top() + desk.height() - m.top() - m.bottom()};
    const Rect r = place_main_window(available, w, h, saved ? std::optional<Rect>(saved->rect) : std::nullopt);
    resize(r.width(), r.height());
    move(r.left, r.top);
    open_maximized_ = saved && saved->maximized;
}

void MainWindow::show_first() {
    if (open_maximized_) {
        showMaximized();
        return;
    }
    show();
    // The place was given for the frame, whose size is only known once a
    // window manager has framed the window: then the frame is brought back
    // on the screen if its title bar went above the top edge (or its border
    // past the left one).
    keep_frame_on_screen_ = true;
    keep_frame_on_screen();
    // Framing brings no event of its own, and the window manager may place
    // the frame more than once: look again for a while.
    for (int ms = 50; ms <= 3000; ms += 50) {
        QTimer::singleShot(ms, this, [this, ms] {
            keep_frame_on_screen();
            if (ms == 3000) keep_frame_on_screen_ = false;
        });
    }
}

void MainWindow::keep_frame_on_screen() {
    if (!keep_frame_on_screen_ || isMaximized() || isFullScreen()) return;
    QWindow* handle = windowHandle();
    if (!handle) return;
    const QMargins m = handle->frameMargins();
    if (m.isNull()) return;   // not framed (yet)
    QScreen* screen = handle->screen();
    if (!screen) return;
    const QRect desk = screen->availableGeometry();
    // From the native window: the widget's own idea of its frame may still
    // be the one from before the framing.
    const QPoint client = handle->position();
    const int left = std::max(client.x() - m.left(), desk.left());
    const int top = std::max(client.y() - m.top(), desk.top());
    if (left != client.x() - m.left() || top != client.y() - m.top()) {
        handle->setPosition(left + m.left(), top + m.top());
    }
}

void MainWindow::remember_place() {
    // Read again rather than kept: other preferences in the file stay as they are.
    DesktopPrefs prefs = DesktopPrefs::load(desktop_prefs_path());
    WindowPlace place;
    place.maximized = isMaximized();
    // The frame's top-left and the size inside it, as move() and resize() take them.
    const QRect normal = place.maximized || isFullScreen() ? normalGeometry() : QRect(pos(), size());
    place.rect = Rect{normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
    store_window_place(prefs, place);
    prefs.save(desktop_prefs_path());
}

MainWindow::~MainWindow() {
    logic = nullptr;
    refresh_.stop();
    close_retry_.stop();
    if (qApp) qApp->removeEventFilter(this);
}

void MainWindow::build_menus(const std::vector<MenuSpec>& menus) {
    for (const MenuSpec& m : menus) {
        if (m.command != 0) {
            QAction* a = menuBar()->addAction(qs(m.title));
            int id = m.command;
            a->setData(id);
            QObject::connect(a, &QAction::triggered, this, [this, id] {
                if (logic) logic->OnCommand(id);
            });
            QObject::connect(a, &QAction::hovered, this, [this, a, id] {
                show_hint(id);
                a->setStatusTip(statusBar()->currentMessage());
            });
            bar_commands_.push_back(a);
            continue;
        }
        QMenu* menu = menuBar()->addMenu(qs(m.title));
        for (const MenuItemSpec& item : m.items) {
            if (item.text.empty() && item.id == 0) {
                menu->addSeparator();
                continue;
            }
            // The text after the tab is shown right-aligned as the shortcut;
            // the accelerator table, not the menu, handles the keys.
            QAction* a = menu->addAction(qs(item.text));
            int id = item.id;
            a->setData(id);
            QObject::connect(a, &QAction::triggered, this, [this, id] {
                if (logic) logic->OnCommand(id);
            });
            QObject::connect(a, &QAction::hovered, this, [this, a, id] {
                show_hint(id);
                // Qt shows the status tip right after hovered(): make it the hint.
                a->setStatusTip(statusBar()->currentMessage());
            });
            if (item.separator_after) menu->addSeparator();
        }
        QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { update_menu(menu); });
        QObject::connect(menu, &QMenu::aboutToHide, this, [this] { statusBar()->clearMessage(); });
    }
}

void MainWindow::update_menu(QMenu* menu) {
    if (!logic) return;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->data().isValid()) continue;
        CommandState s = logic->QueryCommand(a->data().toInt());
        a->setEnabled(s.enabled);
        // Once checked, an item keeps its check column; it is re-queried each time.
        if (s.checked) a->setCheckable(true);
        if (a->isCheckable()) a->setChecked(s.checked);
    }
}

void MainWindow::build_toolbar(const std::vector<ToolButtonSpec>& buttons) {
    toolbar_spec_ = buttons;
    // clear() only detaches the actions; they (and the gap widgets) are the
    // tool bar's children. Deferred, because a rebuild may come from a click
    // on one of these very buttons.
    const QList<QAction*> old = toolbar_->actions();
    toolbar_->clear();
    for (QAction* a : old) {
        if (a->parent() == toolbar_) a->deleteLater();
    }
    for (const ToolButtonSpec& b : buttons) {
        if (b.separator > 0) {
            auto* gap = new QWidget(toolbar_);
            gap->setFixedWidth(b.separator);
            toolbar_->addWidget(gap);
            continue;
        }
        int id = b.command;
        QAction* a = toolbar_->addAction(QIcon(QPixmap::fromImage(icon_image(b.icon))), QString());
        a->setData(id);
        // The command's hint is the button's tool tip from the start; hovering
        // also shows it in the status bar.
        const QString tip = logic ? qs(logic->Hint(id)) : QString();
        a->setToolTip(tip);
        a->setStatusTip(tip);
        QObject::connect(a, &QAction::triggered, this, [this, id] {
            if (logic) logic->OnCommand(id);
        });
        QObject::connect(a, &QAction::hovered, this, [this, a, id] {
            show_hint(id);
            QString hint = statusBar()->currentMessage();
            a->setStatusTip(hint);
            a->setToolTip(hint);
        });
        if (QWidget* w = toolbar_->widgetForAction(a)) {
            w->setObjectName(QStringLiteral("tool_%1").arg(id));
            w->installEventFilter(this);
        }
    }
    refresh_commands();
}

void MainWindow::refresh_commands() {
    if (!logic) return;
    for (QAction* a : toolbar_->actions()) {
        if (!a->data().isValid()) continue;
        CommandState s = logic->QueryCommand(a->data().toInt());
        if (a->isEnabled() != s.enabled) a->setEnabled(s.enabled);
        if (s.checked && !a->isCheckable()) a->setCheckable(true);
        if (a->isCheckable() && a->isChecked() != s.checked) a->setChecked(s.checked);
    }
    for (QAction* a : bar_commands_) {
        bool on = logic->QueryCommand(a->data().toInt()).enabled;
        if (a->isEnabled() != on) a->setEnabled(on);
    }
}

void MainWindow::build_accelerators(const std::vector<AcceleratorSpec>& accels) {
    for (const AcceleratorSpec& acc : accels) {
        int key = qt_key_of(acc.key.code);
        if (!key) continue;
        Qt::KeyboardModifiers mods;
        if (acc.key.ctrl) mods |= Qt::ControlModifier;
        if (acc.key.alt) mods |= Qt::AltModifier;
        if (acc.key.shift) mods |= Qt::ShiftModifier;
        auto* sc = new QShortcut(QKeySequence(QKeyCombination(mods, Qt::Key(key))), this);
        int id = acc.command;
        QObject::connect(sc, &QShortcut::activated, this, [this, id] {
            if (logic && logic->QueryCommand(id).enabled) logic->OnCommand(id);
        });
    }
}

void MainWindow::show_hint(int id) {
    std::string hint = logic ? logic->Hint(id) : std::string();
    if (hint.empty()) {
        statusBar()->clearMessage();
    } else {
        statusBar()->showMessage(qs(hint));
    }
}

void MainWindow::set_scroll_range(int w, int h) {
    // The content is at least the viewport's size and at least w × h: the
    // scroll bars appear exactly when the range exceeds the viewport.
    content_->setMinimumSize(w > 0 ? w : 0, h > 0 ? h : 0);
    area_->setWidgetResizable(true);   // re-lays out the content and scroll bars now
    content_->update();
}

void MainWindow::update_indicators(QKeyEvent* e) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // The X server reports the modifier state from before the event. A
        // lock key's own press toggles the lock, and its release still shows
        // the old state when it turns the lock off: so for the lock keys the
        // press decides and the release is ignored.
        quint32 native = e->nativeModifiers();
        bool press = e->type() == QEvent::KeyPress;
        if (e->key() == Qt::Key_CapsLock) {
            if (press) caps_ = !(native & kXLockMask);
        } else if (e->key() == Qt::Key_NumLock) {
            if (press) num_lock_ = !(native & kXMod2Mask);
        } else {
            caps_ = native & kXLockMask;
            num_lock_ = native & kXMod2Mask;
        }
    }
    cap_->setText(caps_ ? QStringLiteral("CAP") : QString());
    num_->setText(num_lock_ ? QStringLiteral("NUM") : QString());
    ovr_->setText(overtype_ ? QStringLiteral("OVR") : QString());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // A key event reaches the QWindow first and is then forwarded to the
        // focus widget; only the window delivery is looked at, once.
        if (watched->isWindowType()) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::KeyPress && k->key() == Qt::Key_Insert && !k->isAutoRepeat()) {
                overtype_ = !overtype_;
            }
            update_indicators(k);
        }
        break;
    case QEvent::Resize:
        if (watched == area_->viewport() && logic) {
            QSize s = area_->viewport()->size();
            logic->OnSize(s.width(), s.height());
        }
        break;
    case QEvent::Leave:
        // Leaving a tool button takes its hint away.
        if (watched->parent() == toolbar_) statusBar()->clearMessage();
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (logic && !logic->OnClose()) {
        e->ignore();
        close_retry_.stop();
        return;
    }
    // A command is still at work under this event: a long operation pumping,
    // or a modal loop that has just been answered (Take Photo pressed) whose
    // command goes on once the loop returns. Closing now would hide every
    // window and end the main loop while that work carried on unseen. The
    // close is asked again until the work has returned; by then a run it
    // started asks the user first, like a close during the run.
    if (work_in_progress()) {
        e->ignore();
        close_retry_.start();
        return;
    }
    close_retry_.stop();
    QMainWindow::closeEvent(e);
    if (e->isAccepted() && isVisible()) remember_place();
    // Closing the main window ends the program's main loop even while a
    // modeless dialog is still open.
    if (e->isAccepted()) QCoreApplication::quit();
}

// ---- QtMainView -----------------------------------------------------------

QtMainView::QtMainView(MainWindowLogic& logic, const MainWindowSpec& spec)
    : win_(std::make_unique<MainWindow>(logic, spec)) {}

QtMainView::~QtMainView() { win_->logic = nullptr; }

void QtMainView::SetCaption(const std::string& caption) { win_->setWindowTitle(qs(caption)); }
std::string QtMainView::Caption() const { return win_->windowTitle().toStdString(); }
void QtMainView::Invalidate() { win_->content()->update(); }
void QtMainView::SetScrollRange(int width, int height) { win_->set_scroll_range(width, height); }

void QtMainView::SetScrollPos(int x, int y) {
    win_->area()->horizontalScrollBar()->setValue(x);
    win_->area()->verticalScrollBar()->setValue(y);
}

void QtMainView::GetScrollPos(int& x, int& y) const {
    x = win_->area()->horizontalScrollBar()->value();
    y = win_->area()->verticalScrollBar()->value();
}

Rect QtMainView::ClientRect() const {
    QSize s = win_->area()->viewport()->size();
    return Rect{0, 0, s.width(), s.height()};
}

void QtMainView::SetToolbar(const std::vector<ToolButtonSpec>& buttons) { win_->build_toolbar(buttons); }
std::vector<ToolButtonSpec> QtMainView::Toolbar() const { return win_->toolbar_spec(); }
void QtMainView::SetStatusText(const std::string& text) { win_->status_label()->setText(qs(text)); }

void QtMainView::MovePointer(int x, int y) { QCursor::setPos(win_->content()->mapToGlobal(QPoint(x, y))); }

void QtMainView::Show() {
    win_->show_first();
    win_->content()->setFocus();
}

void QtMainView::Close() { win_->close(); }

}  // namespace platform::qt
