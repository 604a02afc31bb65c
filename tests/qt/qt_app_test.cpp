// The real program's window on the Qt platform: built from the command table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "core/state.h"
#include "qt_fixture.h"
#include "scope/scope_state.h"
#include "settings/settings.h"
#include "ui/app.h"
#include "ui/commands.h"

namespace {

// Fixture helpers that find the main window among Qt's top-level widgets and count the tool bar's
// real buttons; both need InitInstance to have built the window first.
class QtApp : public QtPlatformTest {
protected:
    // Returns the first top-level widget that is a QMainWindow, or null when there is none, so
    // callers assert on the result before using it.
    QMainWindow* Window() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<QMainWindow*>(w)) return m;
        }
        return nullptr;
    }
    // Counts the actions on the child tool bar named "toolbar" that are not separators and are
    // shown through a QToolButton. The lookup is used without a null check, so the window must
    // have that tool bar.
    int ToolButtons(QMainWindow* win) {
        int n = 0;
        for (QAction* a : win->findChild<QToolBar*>("toolbar")->actions()) {
            if (!a->isSeparator() && win->findChild<QToolBar*>("toolbar")->widgetForAction(a) &&
                qobject_cast<QToolButton*>(win->findChild<QToolBar*>("toolbar")->widgetForAction(a))) {
                ++n;
            }
        }
        return n;
    }
};

TEST_F(QtApp, MainWindowHasCaptionMenusAndToolBarFromTheTable) {
    ASSERT_EQ(SaveINIFile(), 0);   // a settings file with no telescope link
    TNoct_rz4App app;
    // InitInstance reads the settings file saved just above, so that file must be written before
    // the window is built.
    app.InitInstance();
    QMainWindow* win = Window();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->windowTitle().toStdString(), "HVK_r4_USB - (Untitled)");
    EXPECT_GE(win->geometry().width(), 752) << "wide enough for a full frame";

    QStringList titles;
    for (QAction* a : win->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Label", "&Contrast", "Filter&s ", "&Merging",
                                   "&Histogram", "Hel&p"}));
    const QMenu* file = win->menuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->actions().at(0)->text(), "&Open...\tCTL+O");
    EXPECT_EQ(ToolButtons(win), 18) << "no telescope button while telescope is 'n'";
}

TEST_F(QtApp, TelescopeButtonWhenALinkIsSet) {
    // The link value is set only long enough to be written to the file and is then put back to
    // 'n', so the extra button shows that the window reads the saved settings and not the live
    // variable.
    telescope = 'l';
    ASSERT_EQ(SaveINIFile(), 0);   // the window loads the settings as it starts
    telescope = 'n';
    TNoct_rz4App app;
    app.InitInstance();
    // 19 is one more than the 18 of the case without a link: the extra one is the telescope
    // button.
    EXPECT_EQ(ToolButtons(Window()), 19);
}

// Every tool-bar button carries its command's hint as its tool tip before the
// pointer ever rests on it; the status bar still shows the hint on hovering.
TEST_F(QtApp, EveryToolBarButtonHasItsHintAsToolTip) {
    telescope = 'l';
    ASSERT_EQ(SaveINIFile(), 0);
    TNoct_rz4App app;
    app.InitInstance();
    QMainWindow* win = Window();
    ASSERT_NE(win, nullptr);
    QToolBar* bar = win->findChild<QToolBar*>("toolbar");
    ASSERT_NE(bar, nullptr);
    int buttons = 0;
    for (QAction* a : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        // Widgets that are not tool buttons, and actions with no command id in their data, are
        // neither counted nor checked.
        if (!button || !a->data().isValid()) continue;
        ++buttons;
        const int id = a->data().toInt();
        SCOPED_TRACE(id);
        const std::string hint = hint_text(id);
        EXPECT_FALSE(hint.empty()) << "the command has a hint";
        EXPECT_EQ(button->toolTip().toStdString(), hint);
        // Emitting hovered acts as the pointer resting on the button; the status bar must then
        // show the same hint as the tool tip.
        emit a->hovered();
        EXPECT_EQ(win->statusBar()->currentMessage().toStdString(), hint);
    }
    EXPECT_EQ(buttons, 19);
}

}  // namespace
