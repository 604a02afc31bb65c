#include "platform/qt/qt_backend.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPalette>
#include <QPixmapCache>
#include <QStyle>
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <optional>
#include <thread>

#include "platform/help_file.h"
#include "platform/night_vision.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_help.h"
#include "platform/qt/qt_main_view.h"
#include "platform/qt/qt_work.h"

namespace platform::qt {

namespace {

// The nesting level of the program's main event loop while it runs (0 before).
int g_main_loop_level = 0;

// One active Pump call. The hook only sees presses dispatched at the loop
// level the pump was entered at and while it is the innermost pump.
struct PumpFrame {
    const PressHook* hook = nullptr;
    int loop_level = 0;
    int events = 0;
};

// The application object. It overrides notify() rather than installing an
// event filter because notify() sees the nesting of deliveries: a key press
// arrives at the QWindow first and is then forwarded (re-sent) to the focus
// widget, and a mouse press is re-sent as a new event to the widget under the
// pointer. Only the outermost delivery is the event the pump pulled.
class PumpApplication : public QApplication {
public:
    PumpApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    std::vector<PumpFrame*> frames;
    int depth = 0;            // nesting of notify() calls inside the innermost pump
    QObject* idle_timer = nullptr;

    bool notify(QObject* receiver, QEvent* event) override {
        PumpFrame* top = frames.empty() ? nullptr : frames.back();
        std::optional<Press> press;
        // Counted only when dispatched straight from the pump: not nested in
        // another delivery, and not from a modal loop entered since the pump
        // began (its events would otherwise look like the pump's own).
        if (top && depth == 0 && receiver != idle_timer &&
            QThread::currentThread()->loopLevel() == top->loop_level) {
            ++top->events;
            if (top->hook && *top->hook) press = press_of(receiver, event);
        }
        ++depth;
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{depth};
        // The hook runs before the event is delivered, already counted as a
        // delivery so that a loop it opens (a message box) is a nested one.
        if (press) (*top->hook)(*press);
        return QApplication::notify(receiver, event);
    }

private:
    static std::optional<Press> press_of(QObject* receiver, QEvent* e) {
        switch (e->type()) {
        case QEvent::KeyPress: {
            // Keys for an open menu work the menu.
            if (QApplication::activePopupWidget()) return std::nullopt;
            auto* k = static_cast<QKeyEvent*>(e);
            return is_stop_key(k->key(), k->modifiers()) ? std::optional<Press>(Press::Key) : std::nullopt;
        }
        case QEvent::Shortcut: {
            // An accelerator arrives as a shortcut event instead of a key press:
            // it is a key press all the same, unless it is an Alt one.
            const QKeySequence& seq = static_cast<QShortcutEvent*>(e)->key();
            if (seq.isEmpty()) return std::nullopt;
            const QKeyCombination c = seq[0];
            return is_stop_key(c.key(), c.keyboardModifiers()) ? std::optional<Press>(Press::Key) : std::nullopt;
        }
        case QEvent::MouseButtonPress: {
            if (on_menu(receiver)) return std::nullopt;
            auto b = static_cast<QMouseEvent*>(e)->button();
            if (b == Qt::LeftButton) return Press::LeftButton;
            if (b == Qt::RightButton) return Press::RightButton;
            return std::nullopt;
        }
        default: return std::nullopt;
        }
    }

    // A key that asks a running loop to stop. A modifier pressed on its own is
    // the first half of a shortcut, not a key of its own; a key with Alt held
    // belongs to the menus (their letters, and Alt+X for Exit), which must
    // still work during a run without ending it first.
    static bool is_stop_key(int key, Qt::KeyboardModifiers mods) {
        switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
        case Qt::Key_unknown:
            return false;
        default: break;
        }
        return !(mods & Qt::AltModifier);
    }

    // The menu bar and open menus are the window's frame, not its content:
    // choosing a command there (Exit included) does not stop a run on the way.
    static bool on_menu(QObject* receiver) {
        if (QApplication::activePopupWidget()) return true;
        for (QObject* o = receiver; o; o = o->parent()) {
            if (qobject_cast<QMenuBar*>(o) || qobject_cast<QMenu*>(o)) return true;
            if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) break;
        }
        return false;
    }
};

class QtBackend : public Backend {
public:
    QtBackend(int& argc, char** argv)
        : app_(std::make_unique<PumpApplication>(argc, argv)), start_(std::chrono::steady_clock::now()) {
        idle_timer_.setSingleShot(true);
        idle_timer_.setTimerType(Qt::PreciseTimer);
        app_->idle_timer = &idle_timer_;
        // The desktop entry and icon the program is installed with.
        QGuiApplication::setDesktopFileName(QStringLiteral("hvk-r4"));
        QGuiApplication::setWindowIcon(program_icon());
        // The style keeps pixmaps of drawn scroll bars, buttons and frames in
        // the shared pixmap cache, under keys that keep changing while a run
        // redraws the windows (about one new scroll-bar pixmap an exposure),
        // and the cache only lets go when full. The program draws few such
        // pieces, so a small cache holds all it reuses and the memory it
        // takes stops growing within about twenty minutes of continuous
        // exposures.
        QPixmapCache::setCacheLimit(1024);
    }

    ~QtBackend() override {
        if (override_cursor_) QGuiApplication::restoreOverrideCursor();
        app_->idle_timer = nullptr;
    }

    std::uint32_t Now() override {
        auto d = std::chrono::steady_clock::now() - start_;
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    }

    void SleepUntil(std::uint32_t t) override {
        // The difference as a signed number survives the 49-day wrap of the clock.
        auto remaining = static_cast<std::int32_t>(t - Now());
        if (remaining <= 0) return;
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(remaining));
    }

    std::int64_t CalendarNow() override { return static_cast<std::int64_t>(std::time(nullptr)); }

    int Pump(const PressHook& hook, std::uint32_t idle_ms) override {
        PumpFrame frame;
        frame.hook = hook ? &hook : nullptr;
        frame.loop_level = QThread::currentThread()->loopLevel();
        int saved_depth = app_->depth;
        app_->frames.push_back(&frame);
        app_->depth = 0;

        QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
        bool any = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
        // Posted events (including deferred deletes from handlers) go out too.
        QCoreApplication::sendPostedEvents();
        if (!any && frame.events == 0 && idle_ms > 0 && dispatcher) {
            // Nothing was waiting: block until something arrives or the idle
            // time is over. The single-shot timer is the upper bound; the
            // dispatcher sleeps in the kernel meanwhile.
            idle_timer_.start(static_cast<int>(idle_ms));
            dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            idle_timer_.stop();
            QCoreApplication::sendPostedEvents();
        }

        app_->frames.pop_back();
        app_->depth = saved_depth;
        return frame.events;
    }

    int MessageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override {
        QMessageBox::StandardButtons set;
        QMessageBox::StandardButton def = QMessageBox::Ok;
        switch (buttons) {
        case Buttons::Ok: set = QMessageBox::Ok; def = QMessageBox::Ok; break;
        case Buttons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; def = QMessageBox::Ok; break;
        case Buttons::YesNo: set = QMessageBox::Yes | QMessageBox::No; def = QMessageBox::Yes; break;
        case Buttons::YesNoCancel:
            set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            def = QMessageBox::Yes;
            break;
        case Buttons::RetryCancel: set = QMessageBox::Retry | QMessageBox::Cancel; def = QMessageBox::Retry; break;
        }
        QMessageBox::Icon qicon = QMessageBox::NoIcon;
        switch (icon) {
        case Icon::None: qicon = QMessageBox::NoIcon; break;
        case Icon::Information: qicon = QMessageBox::Information; break;
        case Icon::Warning: qicon = QMessageBox::Warning; break;
        case Icon::Error: qicon = QMessageBox::Critical; break;
        case Icon::Question: qicon = QMessageBox::Question; break;
        }
        QMessageBox box(qicon, QString::fromStdString(caption), QString::fromStdString(text), set,
                        QApplication::activeWindow());
        box.setDefaultButton(def);
        // The style's icons are in colour: in night vision the box shows them in red.
        if (night_vision() && qicon != QMessageBox::NoIcon) {
            box.setIconPixmap(QPixmap::fromImage(night_image(box.iconPixmap().toImage())));
        }
        box.exec();
        switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok: return IDOK;
        case QMessageBox::Yes: return IDYES;
        case QMessageBox::No: return IDNO;
        case QMessageBox::Retry: return IDRETRY;
        case QMessageBox::Cancel: return IDCANCEL;
        default:
            // Closed without a button: a box with only OK means OK, a yes/no
            // question without a cancel means no, otherwise cancel.
            if (buttons == Buttons::Ok) return IDOK;
            if (buttons == Buttons::YesNo) return IDNO;
            return IDCANCEL;
        }
    }

    bool FileDialog(FileDialogSpec& spec, std::string& path) override {
        QFileDialog dlg(QApplication::activeWindow(), QString::fromStdString(spec.title));
        // Qt's own dialog, so the patterns match names in either case ("*.FIT"
        // shows "m31.fit"), as the files' names on this host come in both.
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setFilter(dlg.filter() & ~QDir::CaseSensitive);
        dlg.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        QStringList filters = name_filters(spec.filters);
        if (!filters.isEmpty()) {
            dlg.setNameFilters(filters);
            int i = spec.filter_index - 1;
            if (i >= 0 && i < filters.size()) dlg.selectNameFilter(filters[i]);
        }
        if (!spec.initial_dir.empty()) dlg.setDirectory(QString::fromStdString(spec.initial_dir));
        if (!spec.initial_name.empty()) dlg.selectFile(QString::fromStdString(spec.initial_name));
        if (!spec.default_ext.empty()) dlg.setDefaultSuffix(QString::fromStdString(spec.default_ext));
        if (dlg.exec() != QDialog::Accepted) return false;
        QStringList files = dlg.selectedFiles();
        if (files.isEmpty()) return false;
        path = files.first().toStdString();
        int chosen = filters.indexOf(dlg.selectedNameFilter());
        if (chosen >= 0) spec.filter_index = chosen + 1;
        return true;
    }

    void Beep() override { QApplication::beep(); }

    void SetCursor(Cursor c) override {
        Qt::CursorShape shape = Qt::ArrowCursor;
        switch (c) {
        case Cursor::Arrow:
            if (override_cursor_) QGuiApplication::restoreOverrideCursor();
            override_cursor_ = false;
            return;
        case Cursor::Wait: shape = Qt::WaitCursor; break;
        case Cursor::Cross: shape = Qt::CrossCursor; break;
        case Cursor::UpArrow: shape = Qt::UpArrowCursor; break;
        }
        // Only one override is ever on Qt's stack, so Arrow always restores fully.
        if (override_cursor_) {
            QGuiApplication::changeOverrideCursor(QCursor(shape));
        } else {
            QGuiApplication::setOverrideCursor(QCursor(shape));
            override_cursor_ = true;
        }
    }

    bool Launch(const std::vector<std::string>& argv) override {
        if (argv.empty()) return false;
        QStringList args;
        for (std::size_t i = 1; i < argv.size(); ++i) args << QString::fromStdString(argv[i]);
        return QProcess::startDetached(QString::fromStdString(argv[0]), args);
    }

    // The guide opens in the program's own help window, kept for the next request.
    bool ShowHelp(const std::string& path) override {
        QString p = QString::fromStdString(path);
        if (!QFileInfo(p).isFile()) return false;
        if (!help_) help_ = std::make_unique<HelpWindow>();
        help_->open_page(p);
        return true;
    }

    bool SetClipboardImage(const Dib& dib) override {
        QImage img = dib_to_image(dib);
        if (img.isNull()) return false;
        QClipboard* cb = QGuiApplication::clipboard();
        if (!cb) return false;
        cb->setImage(img);
        return true;
    }

    // Red on black everywhere: every window, menu, bar and dialog takes the
    // application's palette and style sheet; off restores the style's own.
    void NightVision(bool on) override {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app) return;
        if (!on) {
            app->setPalette(app->style()->standardPalette());
            app->setStyleSheet(QString());
            if (help_) help_->night_vision_changed();
            return;
        }
        const QColor black(0, 0, 0), dark(40, 0, 0), red(200, 0, 0), dim(110, 0, 0);
        QPalette p;
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::ToolTipBase}) {
            p.setColor(role, black);
        }
        p.setColor(QPalette::Button, dark);
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
                          QPalette::BrightText, QPalette::Link}) {
            p.setColor(role, red);
        }
        p.setColor(QPalette::Highlight, dim);
        p.setColor(QPalette::HighlightedText, black);
        p.setColor(QPalette::PlaceholderText, dim);
        p.setColor(QPalette::Disabled, QPalette::WindowText, dim);
        p.setColor(QPalette::Disabled, QPalette::Text, dim);
        p.setColor(QPalette::Disabled, QPalette::ButtonText, dim);
        for (auto role : {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow}) {
            p.setColor(role, dark);
        }
        app->setPalette(p);
        // Menus, the tool bar and the status bar draw some parts from the style
        // rather than the palette.
        app->setStyleSheet(
            "QMenuBar, QMenu, QToolBar, QStatusBar { background: black; color: rgb(200,0,0); }"
            "QMenu::item:selected, QMenuBar::item:selected { background: rgb(70,0,0); }"
            "QToolTip { background: black; color: rgb(200,0,0); border: 1px solid rgb(110,0,0); }");
        if (help_) help_->night_vision_changed();
    }

    bool Print(const std::string&) override { return false; }
    bool PrintSetup() override { return false; }

    std::unique_ptr<DialogPeer> MakeDialogPeer(TDialog& dialog) override {
        return std::make_unique<QtDialogPeer>(dialog);
    }

    std::unique_ptr<MainView> MakeMainView(MainWindowLogic& logic, const MainWindowSpec& spec) override {
        return std::make_unique<QtMainView>(logic, spec);
    }

    int Run() override {
        // Loops below this one are run by commands still at work.
        const int saved = g_main_loop_level;
        g_main_loop_level = QThread::currentThread()->loopLevel() + 1;
        const int rc = QApplication::exec();
        g_main_loop_level = saved;
        return rc;
    }

private:
    // The icon from the desktop's theme, else from the hicolor folders beside
    // the installed program (an install under another prefix).
    static QIcon program_icon() {
        QIcon icon = QIcon::fromTheme(QStringLiteral("hvk-r4"));
        if (!icon.isNull()) return icon;
        const QString share = QString::fromStdString(program_dir()) + QStringLiteral("/../share/icons/hicolor/");
        for (int size : {16, 32, 48, 64, 128, 256}) {
            const QString file = share + QStringLiteral("%1x%1/apps/hvk-r4.png").arg(size);
            if (QFileInfo(file).isFile()) icon.addFile(file, QSize(size, size));
        }
        return icon;
    }

    // "FITS files (*.fit)" with "*.fit;*.fts" becomes "FITS files (*.fit *.fts)":
    // Qt takes the patterns from the last parenthesised group of the name.
    static QStringList name_filters(const std::vector<FileFilter>& filters) {
        QStringList out;
        for (const auto& f : filters) {
            QString name = QString::fromStdString(f.name).trimmed();
            if (name.endsWith(')')) {
                qsizetype open = name.lastIndexOf('(');
                if (open >= 0) name = name.left(open).trimmed();
            }
            QStringList pats;
            for (const QString& p : QString::fromStdString(f.patterns).split(';', Qt::SkipEmptyParts)) {
                pats << p.trimmed();
                // A trailing ".*" also takes names without a dot ("~*.*" shows "~m42").
                if (pats.back().endsWith(".*") && pats.back() != "*.*") pats << pats.back().chopped(2);
            }
            if (pats.isEmpty()) pats << "*";
            if (name.isEmpty()) name = pats.join(' ');
            out << name + " (" + pats.join(' ') + ")";
        }
        return out;
    }

    std::unique_ptr<PumpApplication> app_;
    std::chrono::steady_clock::time_point start_;
    QTimer idle_timer_;
    bool override_cursor_ = false;
    std::unique_ptr<HelpWindow> help_;   // declared after app_, so destroyed before it
};

}  // namespace

bool work_in_progress() {
    auto* app = dynamic_cast<PumpApplication*>(QCoreApplication::instance());
    if (app && !app->frames.empty()) return true;
    return QThread::currentThread()->loopLevel() > g_main_loop_level;
}

std::unique_ptr<platform::Backend> make_backend(int& argc, char** argv) {
    return std::make_unique<QtBackend>(argc, argv);
}

}  // namespace platform::qt
