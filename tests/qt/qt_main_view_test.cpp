// The Qt main window built from a MainWindowSpec: menus, tool bar, caption,
// painting, scrolling and accelerators, checked against a fake logic.
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QKeyEvent>
#include <QLabel>
#include <QWindow>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <map>

#include "platform/main_view.h"
#include "qt/qt_fixture.h"

using namespace platform;

namespace {

// Records every command and painted rectangle; ids absent from states get a default CommandState,
// which the tests treat as enabled and unchecked.
class FakeLogic : public MainWindowLogic {
public:
    std::vector<int> commands;
    std::map<int, CommandState> states;
    std::vector<Rect> painted;
    Color fill{255, 0, 0};

    void OnCommand(int id) override { commands.push_back(id); }
    CommandState QueryCommand(int id) override {
        auto it = states.find(id);
        return it == states.end() ? CommandState{} : it->second;
    }
    // Id 103 (Exit) has no hint, so the status bar test can check that hovering it clears the
    // message.
    std::string Hint(int id) override { return id == 103 ? std::string() : "hint " + std::to_string(id); }
    void OnPaint(DC& dc, const Rect& client) override {
        painted.push_back(client);
        // A red 20 × 20 square at the origin, so (5, 5) shows the logic's paint and (25, 25) the
        // background.
        dc.FillRect(Rect{0, 0, 20, 20}, fill);
    }
    void OnSize(int, int) override {}
    void OnLButtonUp(int, int) override {}
    void OnRButtonUp(int, int) override {}
    void OnMouseMove(int, int) override {}
};

// Rows of 16 characters: 'r' on the border and '.' inside; the tool bar test expects the border as
// (200, 0, 0) and the inside transparent.
const char* const kIcon[16] = {
    "rrrrrrrrrrrrrrrr", "r..............r", "r..............r", "r..............r",
    "r..............r", "r..............r", "r..............r", "r..............r",
    "r..............r", "r..............r", "r..............r", "r..............r",
    "r..............r", "r..............r", "r..............r", "rrrrrrrrrrrrrrrr",
};

// The true flag puts a separator after its item: Save then "-" then Exit. "&Go" has a command id
// and no items, so it becomes a command directly on the menu bar.
MainWindowSpec make_spec() {
    MainWindowSpec s;
    s.caption = "HVK test";
    s.frame = Rect{0, 0, 750, 500};
    s.menus = {
        {"&File", 0, {{101, "&Open...\tCTL+O"}, {102, "&Save", true}, {103, "E&xit"}}},
        {"&Go", 200, {}},
        {"&View", 0, {{301, "&Zoom"}, {302, "&Grid", true}, {303, "S&tats"}}},
    };
    // The entry with command 0 and width 8 becomes an 8-pixel gap between buttons 102 and 301.
    s.toolbar = {{1, 101, 0, kIcon}, {2, 102, 0, kIcon}, {0, 0, 8, nullptr}, {3, 301, 0, kIcon}};
    // Ctrl+O runs command 101; it is the only accelerator, so exactly one shortcut is expected.
    s.accelerators = {{KeyStroke{'O', true, false, false}, 101}};
    return s;
}

// "&Open...|&Save|-|E&xit": the items of a menu, separators as "-".
QString describe(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out.join('|');
}

class MainViewTest : public QtPlatformTest {
protected:
    void SetUp() override {
        QtPlatformTest::SetUp();
        view_ = backend().MakeMainView(logic_, make_spec());
        // The loop below replaces this with whichever top-level widget is a QMainWindow, not only
        // the first one.
        win_ = qobject_cast<QMainWindow*>(QApplication::topLevelWidgets().value(0));
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<QMainWindow*>(w)) win_ = m;
        }
        ASSERT_NE(win_, nullptr);
    }
    void TearDown() override {
        view_.reset();
        QtPlatformTest::TearDown();
    }
    // Gives nullptr for a bar entry without a submenu, such as index 1.
    QMenu* menu(int i) { return win_->menuBar()->actions().at(i)->menu(); }
    // The widget inside the scroll area, the one the logic paints on.
    QWidget* content() { return win_->findChild<QScrollArea*>()->widget(); }

    FakeLogic logic_;
    std::unique_ptr<MainView> view_;
    QMainWindow* win_ = nullptr;
};

TEST_F(MainViewTest, MenusFollowTheSpecInOrder) {
    EXPECT_EQ(describe(win_->menuBar()->actions()), "&File|&Go|&View");
    EXPECT_EQ(win_->menuBar()->actions().at(1)->menu(), nullptr);   // a command item on the bar
    EXPECT_EQ(describe(menu(0)->actions()), "&Open...\tCTL+O|&Save|-|E&xit");
    EXPECT_EQ(describe(menu(2)->actions()), "&Zoom|&Grid|-|S&tats");
    // The text after the tab is only shown; the accelerator table owns the key.
    EXPECT_TRUE(menu(0)->actions().at(0)->shortcut().isEmpty());

    // The bar command and Stats are recorded in the order triggered: 200, then 303.
    win_->menuBar()->actions().at(1)->trigger();
    menu(2)->actions().at(3)->trigger();
    EXPECT_EQ(logic_.commands, (std::vector<int>{200, 303}));
}

TEST_F(MainViewTest, MenuStatesFollowQueryCommandEachTimeAMenuOpens) {
    struct Step {
        std::map<int, CommandState> states;
        bool save_enabled, grid_checked, zoom_enabled;
    };
    // Each step replaces the whole map, so ids it leaves out go back to the default: step 2 drops
    // 102 and 302, making Save enabled and Grid unchecked again.
    const Step steps[] = {
        {{{102, {false, false}}, {302, {true, true}}}, false, true, true},
        {{{301, {false, false}}}, true, false, false},
        {{{302, {true, true}}, {301, {true, true}}}, true, true, true},
    };
    for (const Step& s : steps) {
        logic_.states = s.states;
        // Emitted by hand because the states are only queried when a menu is about to open.
        emit menu(0)->aboutToShow();
        emit menu(2)->aboutToShow();
        EXPECT_EQ(menu(0)->actions().at(1)->isEnabled(), s.save_enabled);
        EXPECT_EQ(menu(2)->actions().at(1)->isChecked(), s.grid_checked);
        EXPECT_EQ(menu(2)->actions().at(0)->isEnabled(), s.zoom_enabled);
        // Open (101) never appears in any step, so it stays enabled throughout.
        EXPECT_TRUE(menu(0)->actions().at(0)->isEnabled());
    }
}

TEST_F(MainViewTest, ToolBarButtonsInOrderTriggerTheirCommands) {
    auto* tb = win_->findChild<QToolBar*>("toolbar");
    ASSERT_NE(tb, nullptr);
    QStringList order;
    QAction* zoom = nullptr;
    for (QAction* a : tb->actions()) {
        // Gaps are widget actions whose widget width is the gap; buttons carry their command id in
        // data().
        if (qobject_cast<QWidgetAction*>(a)) {
            order << QString("gap%1").arg(tb->widgetForAction(a)->width());
        } else {
            order << QString::number(a->data().toInt());
            if (a->data().toInt() == 301) zoom = a;
        }
    }
    EXPECT_EQ(order.join(','), "101,102,gap8,301");
    ASSERT_NE(zoom, nullptr);
    auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(zoom));
    ASSERT_NE(button, nullptr);
    // The icon is the 16 × 16 picture: red frame, transparent inside.
    QImage icon = zoom->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(icon.pixelColor(0, 0), QColor(200, 0, 0));
    EXPECT_EQ(icon.pixelColor(8, 8).alpha(), 0);

    button->click();
    EXPECT_EQ(logic_.commands, (std::vector<int>{301}));

    // Rebuilding picks up the enabled states; a disabled button does nothing.
    logic_.states[301] = {false, false};
    // The same tool bar object is rebuilt, so tb's actions are read again; a disabled QAction's
    // trigger does nothing.
    view_->SetToolbar(make_spec().toolbar);
    EXPECT_EQ(view_->Toolbar().size(), 4u);
    for (QAction* a : tb->actions()) {
        if (a->data().toInt() == 301) {
            EXPECT_FALSE(a->isEnabled());
            a->trigger();
        }
    }
    // Only the click from before is recorded; the trigger on the disabled button added nothing.
    EXPECT_EQ(logic_.commands, (std::vector<int>{301}));
}

TEST_F(MainViewTest, StatusBarShowsHintsTextAndIndicators) {
    view_->Show();
    QStatusBar* bar = win_->statusBar();
    view_->SetStatusText("Ready");
    EXPECT_EQ(win_->findChild<QLabel*>("status")->text(), "Ready");

    QAction* tool = nullptr;
    for (QAction* a : win_->findChild<QToolBar*>("toolbar")->actions()) {
        if (a->data().toInt() == 102) tool = a;
    }
    ASSERT_NE(tool, nullptr);
    struct Hover {
        QAction* action;
        const char* shown;
    };
    const Hover hovers[] = {
        {menu(0)->actions().at(1), "hint 102"},
        {menu(0)->actions().at(3), ""},   // no hint: the message goes
        {win_->menuBar()->actions().at(1), "hint 200"},
        {tool, "hint 102"},
    };
    for (const Hover& h : hovers) {
        // Resetting to "stale" first shows that an empty result means the hint cleared the message
        // rather than it simply never being set.
        bar->showMessage("stale");
        h.action->hover();
        EXPECT_EQ(bar->currentMessage(), h.shown) << h.action->text().toStdString();
    }

    // Insert toggles the overtype indicator.
    QLabel* ovr = win_->findChild<QLabel*>("ovr");
    ASSERT_NE(ovr, nullptr);
    ASSERT_NE(win_->findChild<QLabel*>("cap"), nullptr);
    ASSERT_NE(win_->findChild<QLabel*>("num"), nullptr);
    // Two Insert presses go to the window handle: the first shows OVR, the second clears it.
    const char* want[] = {"OVR", ""};
    for (const char* w : want) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
        QCoreApplication::sendEvent(win_->windowHandle(), &press);
        EXPECT_EQ(ovr->text(), w);
    }
}

TEST_F(MainViewTest, CaptionAndFrame) {
    EXPECT_EQ(view_->Caption(), "HVK test");
    EXPECT_EQ(win_->windowTitle(), "HVK test");
    view_->SetCaption("HVK test - m31.fit");
    EXPECT_EQ(view_->Caption(), "HVK test - m31.fit");
    // The size comes from the spec's 750 × 500 frame.
    EXPECT_EQ(win_->size(), QSize(750, 500));
}

TEST_F(MainViewTest, ContentIsPaintedByTheLogicAndScrolls) {
    view_->Show();
    QImage shot = content()->grab().toImage();
    ASSERT_FALSE(logic_.painted.empty());
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(25, 25), QColor(192, 192, 192));   // the window's background colour
    Rect client = view_->ClientRect();
    EXPECT_GT(client.width(), 0);
    // Unscrolled, the painted rectangle starts at x 0 and is exactly as wide as the client area.
    EXPECT_EQ(logic_.painted.back().left, 0);
    EXPECT_EQ(logic_.painted.back().width(), client.width());

    // A content larger than the viewport scrolls; the painted rectangle is
    // the visible part in content coordinates.
    view_->SetScrollRange(2000, 1500);
    EXPECT_GE(content()->width(), 2000);
    EXPECT_GE(content()->height(), 1500);
    view_->SetScrollPos(100, 50);
    int x = -1, y = -1;
    view_->GetScrollPos(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    // Clearing and then grabbing forces a fresh paint whose rectangle begins at the scroll
    // position (100, 50).
    logic_.painted.clear();
    content()->grab();
    ASSERT_FALSE(logic_.painted.empty());
    EXPECT_EQ(logic_.painted.back().left, 100);
    EXPECT_EQ(logic_.painted.back().top, 50);

    // 0 × 0: the content fills the viewport again, nothing to scroll.
    view_->SetScrollRange(0, 0);
    client = view_->ClientRect();
    // With no range, the content is exactly the client size and the scroll position returns to (0,
    // 0).
    EXPECT_EQ(content()->size(), QSize(client.width(), client.height()));
    view_->GetScrollPos(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(MainViewTest, AcceleratorRunsOnlyEnabledCommands) {
    QList<QShortcut*> shortcuts = win_->findChildren<QShortcut*>();
    // The "CTL+O" text in the menu creates no shortcut, so the accelerator table's entry is the
    // only one.
    ASSERT_EQ(shortcuts.size(), 1);
    QShortcut* sc = shortcuts.front();
    EXPECT_EQ(sc->key(), QKeySequence(Qt::CTRL | Qt::Key_O));
    emit sc->activated();
    EXPECT_EQ(logic_.commands, (std::vector<int>{101}));
    logic_.states[101] = {false, false};
    // With 101 disabled, the activation is ignored and the list still holds the first 101 only.
    emit sc->activated();
    EXPECT_EQ(logic_.commands, (std::vector<int>{101}));
}

}  // namespace
