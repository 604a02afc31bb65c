// Quitting during a run on the desktop: which presses a running loop takes as
// its stop request, and a main window that does not go away while a command
// is still at work under the close.
#include <gtest/gtest.h>

#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/qt_main_view.h"
#include "qt_fixture.h"
#include "qt_wait.h"

using namespace platform;

namespace {

using QtQuit = QtPlatformTest;

void post_key(QObject* to, int key, Qt::KeyboardModifiers mods) {
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, mods));
}

void post_press(QObject* to) {
    QPointF p(5, 5);
    QCoreApplication::postEvent(
        to, new QMouseEvent(QEvent::MouseButtonPress, p, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
}

// The presses a hooked pump takes as stop requests.
TEST_F(QtQuit, AltKeysModifiersAndMenusAreNotStopRequests) {
    QMainWindow win;
    auto* content = new QWidget(&win);
    win.setCentralWidget(content);
    QMenu* file = win.menuBar()->addMenu("&File");
    file->addAction("E&xit");
    auto* shortcut = new QShortcut(&win);
    win.resize(200, 150);
    win.show();
    struct Case {
        const char* what;
        std::function<void()> post;
        bool stops;
    };
    const Case cases[] = {
        {"a letter", [&] { post_key(content, Qt::Key_A, Qt::NoModifier); }, true},
        {"escape", [&] { post_key(content, Qt::Key_Escape, Qt::NoModifier); }, true},
        {"ctrl+letter", [&] { post_key(content, Qt::Key_E, Qt::ControlModifier); }, true},
        {"alt pressed alone", [&] { post_key(content, Qt::Key_Alt, Qt::AltModifier); }, false},
        {"ctrl pressed alone", [&] { post_key(content, Qt::Key_Control, Qt::ControlModifier); }, false},
        {"shift pressed alone", [&] { post_key(content, Qt::Key_Shift, Qt::ShiftModifier); }, false},
        {"alt+x", [&] { post_key(content, Qt::Key_X, Qt::AltModifier); }, false},
        {"accelerator ctrl+h",
         [&] { QCoreApplication::postEvent(shortcut, new QShortcutEvent(QKeySequence("Ctrl+H"), 0)); }, true},
        {"accelerator alt+x",
         [&] { QCoreApplication::postEvent(shortcut, new QShortcutEvent(QKeySequence("Alt+X"), 0)); }, false},
        {"click on the content", [&] { post_press(content); }, true},
        {"click on the menu bar", [&] { post_press(win.menuBar()); }, false},
        {"click in a menu", [&] { post_press(file); }, false},
    };
    for (const Case& c : cases) {
        while (backend().Pump({}, 0) > 0) {
        }
        c.post();
        int stops = 0;
        backend().Pump([&](Press) { ++stops; }, 0);
        EXPECT_EQ(stops, c.stops ? 1 : 0) << c.what;
    }
}

class CloseLogic : public MainWindowLogic {
public:
    void OnCommand(int) override {}
    CommandState QueryCommand(int) override { return {}; }
    std::string Hint(int) override { return {}; }
    void OnPaint(DC&, const Rect&) override {}
    void OnSize(int, int) override {}
    void OnLButtonUp(int, int) override {}
    void OnRButtonUp(int, int) override {}
    void OnMouseMove(int, int) override {}
    bool OnClose() override {
        ++asked;
        return allow;
    }
    int asked = 0;
    bool allow = true;
};

struct View {
    CloseLogic logic;
    std::unique_ptr<MainView> view;
    View() {
        MainWindowSpec spec;
        spec.caption = "quit test";
        spec.frame = Rect{0, 0, 300, 200};
        view = platform::backend().MakeMainView(logic, spec);
        view->Show();
    }
    qt::MainWindow* window() const { return static_cast<qt::QtMainView*>(view.get())->window(); }
};

// A close that comes while a long operation pumps waits for it to return.
TEST_F(QtQuit, CloseDuringAPumpingOperationWaitsUntilItHasReturned) {
    View v;
    ASSERT_TRUE(qt_test::process_events_until([&] { return v.window()->isVisible(); }, "the window shown"));
    bool visible_after_close = false;
    QTimer::singleShot(0, [&] {
        // The operation: it pumps, and the close box is pressed meanwhile.
        QTimer::singleShot(0, [&] { v.view->Close(); });
        for (int i = 0; i < 5; ++i) backend().Pump({}, 2);
        visible_after_close = v.window()->isVisible();
    });
    ASSERT_TRUE(qt_test::process_events_until([&] { return v.logic.asked > 0; }, "the close asked for"));
    ASSERT_TRUE(qt_test::process_events_until([&] { return !v.window()->isVisible(); }, "the window closed"));
    EXPECT_TRUE(visible_after_close) << "the window stayed while the operation went on";
}

// The close box pressed just after a modal dialog's last button: the dialog's
// loop is still ending, and its command goes on (a run starting) after it.
TEST_F(QtQuit, CloseAsAModalDialogEndsWaitsForItsCommand) {
    View v;
    ASSERT_TRUE(qt_test::process_events_until([&] { return v.window()->isVisible(); }, "the window shown"));
    bool visible_in_command = false, pending_in_command = false;
    int asked_again = 0;
    QEventLoop main_loop;   // stands for the program's main loop
    QTimer::singleShot(0, [&] {
        QDialog dialog(v.window());
        QTimer::singleShot(0, &dialog, [&] {
            dialog.done(1);      // Take Photo
            v.view->Close();     // the close box, handled in the same pass
        });
        dialog.exec();
        // The command goes on: its run starts and pumps; the window is still
        // there, and the close is taken up again in the run (which asks).
        v.logic.allow = false;
        const int before = v.logic.asked;
        visible_in_command = v.window()->isVisible();
        pending_in_command = v.window()->close_pending();
        for (int i = 0; i < 40 && v.logic.asked == before; ++i) backend().Pump({}, 10);
        asked_again = v.logic.asked - before;
        main_loop.quit();
    });
    main_loop.exec();
    EXPECT_TRUE(visible_in_command);
    EXPECT_TRUE(pending_in_command);
    EXPECT_EQ(asked_again, 1) << "the run was asked whether it may be stopped";
    EXPECT_TRUE(v.window()->isVisible()) << "the run declined: the window stays";
    EXPECT_FALSE(v.window()->close_pending());
}

}  // namespace
