// Dialogs built from templates: widgets, value round trips without
// notifications, and the user's clicks and scroll gestures reaching the handler.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <functional>

#include "platform/dialog.h"
#include "platform/qt/qt_dialog.h"
#include "qt/qt_fixture.h"

using namespace platform;

namespace {

// Ids of the controls the checks use; decoration controls in the template use -1 instead.
enum : int { kName = 10, kDark = 11, kRadioA = 12, kRadioB = 13, kRadioC = 14, kGain = 20, kNotes = 21 };

// Each control is an id, a kind, a text and a rectangle in dialog units (left, top, right,
// bottom). A trailing true starts a radio group, so A and B form one group and C a group of its
// own.
DialogTemplate make_template() {
    DialogTemplate t;
    t.resource = 500;
    t.caption = "Exposure";
    t.width = 200;
    t.height = 120;
    t.controls = {
        {-1, ControlKind::GroupBox, "Box", {4, 4, 196, 60}},
        {-1, ControlKind::StaticText, "&Name:", {10, 12, 40, 22}},
        {kName, ControlKind::Edit, "abc", {44, 10, 120, 22}},
        {kDark, ControlKind::CheckBox, "&Dark frame", {10, 26, 90, 36}},
        {kRadioA, ControlKind::RadioButton, "1x1", {10, 40, 40, 50}, true},
        {kRadioB, ControlKind::RadioButton, "2x2", {44, 40, 80, 50}},
        {kRadioC, ControlKind::RadioButton, "Fast", {100, 40, 140, 50}, true},
        {kGain, ControlKind::HScroll, "", {10, 64, 150, 72}},
        {kNotes, ControlKind::MultiLineEdit, "", {10, 76, 150, 96}},
        {IDOK, ControlKind::DefaultButton, "OK", {100, 100, 140, 114}},
        {IDCANCEL, ControlKind::Button, "Cancel", {150, 100, 190, 114}},
    };
    return t;
}

// One recorded scroll notification; the defaulted == lets a whole sequence be compared in one
// check.
struct Scroll {
    int id;
    ScrollCode code;
    int pos;
    bool operator==(const Scroll&) const = default;
};

// Records every command, scroll and close the dialog reports, so the tests can check which
// notifications come from program calls and which from user gestures.
class TestDialog : public TDialog {
public:
    TestDialog() : TDialog(make_template()) {}
    std::vector<int> commands;
    std::vector<Scroll> scrolls;
    std::vector<int> closed;
    int inits = 0;
    // When set, a cancel command is recorded but not passed on to TDialog, which keeps the dialog
    // open.
    bool refuse_cancel = false;
    // Runs during initialisation, after the scroll range is set, which lets modal tests act while
    // Execute is running.
    std::function<void(TestDialog&)> on_init;

    void EvInitDialog() override {
        ++inits;
        SetScrollRange(kGain, 0, 50);
        if (on_init) on_init(*this);
    }
    void EvCommand(int id) override {
        commands.push_back(id);
        if (id == IDCANCEL && refuse_cancel) return;
        // Passing the command on to TDialog is what lets OK and Cancel close the dialog.
        TDialog::EvCommand(id);
    }
    // The classic handler: it moves the bar itself, one step per line.
    void EvScroll(int id, ScrollCode code, int pos) override {
        scrolls.push_back({id, code, pos});
        if (code == ScrollCode::LineDown) SetScrollPos(id, GetScrollPos(id) + 1);
        if (code == ScrollCode::LineUp) SetScrollPos(id, GetScrollPos(id) - 1);
    }
    void EvClosed(int result) override { closed.push_back(result); }
};

// Finds a top-level QDialog by its window title, or returns null if no dialog has that title.
QDialog* find_dialog(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        if (d && d->windowTitle() == title) return d;
    }
    return nullptr;
}

// Controls are named "ctl" followed by their id, e.g. "ctl10" for the name edit, so a test can
// reach any control from its id alone.
template <class T>
T* ctl(QDialog* d, int id) {
    return d->findChild<T*>(QStringLiteral("ctl%1").arg(id));
}

using DialogTest = QtPlatformTest;

TEST_F(DialogTest, TemplateBecomesWidgetsPlacedInDialogUnits) {
    TestDialog dlg;
    // Create opens the dialog without a modal loop and runs EvInitDialog once.
    ASSERT_TRUE(dlg.Create());
    QDialog* d = find_dialog("Exposure");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(dlg.IsOpen());
    EXPECT_FALSE(dlg.IsModal());
    EXPECT_EQ(dlg.inits, 1);

    // Conversion uses the dialog's font. A control's width is the difference of its converted
    // right and left edges, not its converted width.
    qt::DialogUnits du(d->font());
    EXPECT_EQ(d->size(), QSize(du.x(200), du.y(120)));
    auto* name = ctl<QLineEdit>(d, kName);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->geometry(), QRect(du.x(44), du.y(10), du.x(120) - du.x(44), du.y(22) - du.y(10)));
    EXPECT_EQ(name->text(), "");   // an edit's template label is not its content
    EXPECT_EQ(ctl<QCheckBox>(d, kDark)->text(), "&Dark frame");
    EXPECT_EQ(ctl<QScrollBar>(d, kGain)->orientation(), Qt::Horizontal);
    EXPECT_NE(ctl<QPlainTextEdit>(d, kNotes), nullptr);
    EXPECT_TRUE(ctl<QPushButton>(d, IDOK)->isDefault());
    EXPECT_FALSE(ctl<QPushButton>(d, IDCANCEL)->isDefault());
    // The label's mnemonic leads to the edit beside it.
    QList<QLabel*> labels = d->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "&Name:");
    EXPECT_EQ(labels[0]->buddy(), name);
    // The group box is a frame behind, not the parent of what it surrounds.
    EXPECT_EQ(name->parentWidget(), d);
    QList<QGroupBox*> boxes = d->findChildren<QGroupBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(d->children().indexOf(boxes[0]) < d->children().indexOf(name), true);
    dlg.Destroy();
    EXPECT_FALSE(dlg.IsOpen());
    // Destroying a modeless dialog reports IDCANCEL through EvClosed.
    EXPECT_EQ(dlg.closed, std::vector<int>{IDCANCEL});
}

TEST_F(DialogTest, ValuesRoundTripAndRadioGroupsFollowClicks) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.SetDlgItemText(kName, "M 31");
    EXPECT_EQ(dlg.GetDlgItemText(kName), "M 31");
    // The number is written to the same edit as text and read back with its sign.
    dlg.SetDlgItemInt(kName, -25);
    EXPECT_EQ(dlg.GetDlgItemInt(kName), -25);
    // The CR LF break comes back from the multi-line edit as a single LF.
    dlg.SetDlgItemText(kNotes, "line 1\r\nline 2");
    EXPECT_EQ(dlg.GetDlgItemText(kNotes), "line 1\nline 2");
    // A check box's text can be set and read back in the same way as an edit's.
    dlg.SetDlgItemText(kDark, "&Bias");
    EXPECT_EQ(dlg.GetDlgItemText(kDark), "&Bias");

    // The program sets each button on its own, as the handler asks; only a
    // user's click clears the other radios of the group (A and B; C is alone).
    struct Step {
        const char* what;
        int id;
        bool user, on;
        bool a, b, c;   // the three radios afterwards
    };
    const Step steps[] = {
        {"set A", kRadioA, false, true, true, false, false},
        {"set C, another group", kRadioC, false, true, true, false, true},
        {"set B too", kRadioB, false, true, true, true, true},
        {"clear A", kRadioA, false, false, false, true, true},
        {"user clicks A", kRadioA, true, true, true, false, true},
        {"user clicks A again", kRadioA, true, true, true, false, true},
        {"user clicks B", kRadioB, true, true, false, true, true},
        {"clear C", kRadioC, false, false, false, true, false},
    };
    QDialog* d = find_dialog("Exposure");
    ASSERT_NE(d, nullptr);
    std::vector<int> clicked;
    for (const Step& st : steps) {
        if (st.user) {
            // A real click notifies EvCommand with the button's id, which is why the ids are also
            // collected in clicked.
            ctl<QRadioButton>(d, st.id)->click();
            clicked.push_back(st.id);
        } else {
            // A program-side check or uncheck changes only this button and sends no notification.
            dlg.CheckDlgButton(st.id, st.on);
        }
        EXPECT_EQ(dlg.IsDlgButtonChecked(kRadioA), st.a) << st.what;
        EXPECT_EQ(dlg.IsDlgButtonChecked(kRadioB), st.b) << st.what;
        EXPECT_EQ(dlg.IsDlgButtonChecked(kRadioC), st.c) << st.what;
    }
    // Only the user's clicks produced commands; none of the CheckDlgButton calls did.
    EXPECT_EQ(dlg.commands, clicked);
    dlg.commands.clear();
    dlg.CheckDlgButton(kDark, true);
    EXPECT_TRUE(dlg.IsDlgButtonChecked(kDark));

    dlg.SetScrollRange(kGain, 0, 40);
    dlg.SetScrollPos(kGain, 30);
    EXPECT_EQ(dlg.GetScrollPos(kGain), 30);
    // A position above the range is clamped to its top, so 90 becomes 40.
    dlg.SetScrollPos(kGain, 90);
    EXPECT_EQ(dlg.GetScrollPos(kGain), 40);

    dlg.EnableControl(kName, false);
    EXPECT_FALSE(dlg.IsControlEnabled(kName));
    dlg.EnableControl(kName, true);
    EXPECT_TRUE(dlg.IsControlEnabled(kName));
    dlg.SetCaption("Dark frames");
    EXPECT_EQ(dlg.Caption(), "Dark frames");
    EXPECT_NE(find_dialog("Dark frames"), nullptr);

    // Unknown ids and decoration (-1) are ignored.
    dlg.SetDlgItemText(999, "x");
    dlg.SetDlgItemText(-1, "x");
    EXPECT_EQ(dlg.GetDlgItemText(999), "");
    EXPECT_FALSE(dlg.IsDlgButtonChecked(999));
    // An unknown id reads as empty text, unchecked and position 0.
    EXPECT_EQ(dlg.GetScrollPos(999), 0);

    // None of the program-side changes above sent a command or scroll notification.
    EXPECT_TRUE(dlg.commands.empty());
    EXPECT_TRUE(dlg.scrolls.empty());
    dlg.Destroy();
}

TEST_F(DialogTest, UserClicksAndScrollGesturesReachTheHandler) {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    QDialog* d = find_dialog("Exposure");
    ASSERT_NE(d, nullptr);

    // A click both notifies EvCommand and changes the check state.
    ctl<QCheckBox>(d, kDark)->click();
    ctl<QRadioButton>(d, kRadioB)->click();
    EXPECT_EQ(dlg.commands, (std::vector<int>{kDark, kRadioB}));
    EXPECT_TRUE(dlg.IsDlgButtonChecked(kDark));
    EXPECT_TRUE(dlg.IsDlgButtonChecked(kRadioB));

    // A line step is reported with the old position and moves the bar only
    // as far as the handler moves it.
    auto* bar = ctl<QScrollBar>(d, kGain);
    dlg.SetScrollPos(kGain, 10);
    // The single step is reported as LineDown at the old position 10, and the handler moves the
    // bar to 11. The page step is reported as PageUp at 11, but TestDialog does not act on page
    // codes, so the bar stays at 11.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(dlg.GetScrollPos(kGain), 11);
    // Dragging reports ThumbTrack while the slider is down and ThumbPosition on release, both at
    // the dragged position 25.
    bar->setSliderDown(true);
    bar->setSliderPosition(25);
    bar->setSliderDown(false);
    const std::vector<Scroll> want = {
        {kGain, ScrollCode::LineDown, 10},
        {kGain, ScrollCode::PageUp, 11},
        {kGain, ScrollCode::ThumbTrack, 25},
        {kGain, ScrollCode::ThumbPosition, 25},
    };
    EXPECT_EQ(dlg.scrolls, want);

    // Escape or the close box asks the handler, which may refuse.
    dlg.refuse_cancel = true;
    // reject sends IDCANCEL to EvCommand, which refuses it while refuse_cancel is set.
    d->reject();
    EXPECT_TRUE(dlg.IsOpen());
    dlg.refuse_cancel = false;
    // With refusal off, OK goes on to TDialog, which closes the dialog.
    ctl<QPushButton>(d, IDOK)->click();
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_EQ(dlg.commands, (std::vector<int>{kDark, kRadioB, IDCANCEL, IDOK}));
    // DialogPeer::Destroy() carries no result, so a modeless close reports a cancel.
    EXPECT_EQ(dlg.closed.size(), 1u);
}

TEST_F(DialogTest, ModalExecuteReturnsTheClosingResult) {
    struct Case {
        const char* what;
        std::function<void(TestDialog&)> init;
        int result;
    };
    const Case cases[] = {
        {"OK clicked",
         [](TestDialog& dlg) {
             // Deferred until Execute's modal loop runs, so the dialog is showing when the text is
             // set and OK is clicked.
             QTimer::singleShot(0, [&dlg] {
                 dlg.SetDlgItemText(kName, "typed");
                 ctl<QPushButton>(find_dialog("Exposure"), IDOK)->click();
             });
         },
         IDOK},
        {"escape", [](TestDialog&) { QTimer::singleShot(0, [] { find_dialog("Exposure")->reject(); }); }, IDCANCEL},
        {"closed while initialising", [](TestDialog& dlg) { dlg.CloseWindow(IDRETRY); }, IDRETRY},
    };
    for (const Case& c : cases) {
        TestDialog dlg;
        dlg.on_init = [&](TestDialog& d) {
            EXPECT_TRUE(d.IsOpen());
            EXPECT_TRUE(d.IsModal());
            // Because init runs inside initialisation, the last case closes the dialog before its
            // loop starts, and Execute still returns that result.
            c.init(d);
        };
        EXPECT_EQ(dlg.Execute(), c.result) << c.what;
        EXPECT_FALSE(dlg.IsOpen()) << c.what;
        EXPECT_TRUE(dlg.closed.empty()) << c.what;   // EvClosed is for modeless dialogs
    }
    // The values stay readable after Execute returns.
    TestDialog dlg;
    // Reusing the first case types text before OK, so this checks that the value can still be read
    // after the dialog has closed.
    dlg.on_init = cases[0].init;
    ASSERT_EQ(dlg.Execute(), IDOK);
    EXPECT_EQ(dlg.GetDlgItemText(kName), "typed");
}

}  // namespace
