// The move-telescope dialog on the desktop: pressing a scroll-bar arrow starts a
// move and releasing it stops the move.
#include <QDialog>
#include <QMouseEvent>
#include <QScrollBar>

#include <string>
#include <vector>

#include "camera/transport.h"
#include "platform/camera_channel.h"
#include "qt/qt_fixture.h"
#include "scope/telescope.h"
#include "scope/telescope_dialog.h"
#include "scope/scope_wire.h"

namespace {

// Walks every top-level widget and returns the first dialog whose title matches exactly, or null
// when none does, so callers must check the result before using it.
QDialog* find_dialog(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        if (d && d->windowTitle() == title) return d;
    }
    return nullptr;
}

// Delivers the event synchronously. A press reports the left button as held and a release reports
// no button held, so the scroll bar sees a complete click on the left button.
void mouse(QWidget* w, QEvent::Type type, QPoint p) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

class QtTelescope : public QtPlatformTest {
protected:
    // The wire bus is installed before CollectingUSBHidInfo, which must then report exactly one
    // device. TearDown undoes the same steps in reverse order.
    void SetUp() override {
        QtPlatformTest::SetUp();
        platform::install_camera_bus(&bus);
        ASSERT_EQ(CollectingUSBHidInfo(), 1);
    }
    void TearDown() override {
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        QtPlatformTest::TearDown();
    }
    // Drops everything up to the first space of each wire line, which is its time stamp, so "0 P1
    // #:RS#" becomes "P1 #:RS#".
    std::vector<std::string> Sent() const {
        std::vector<std::string> out;
        for (const std::string& l : bus.wire->lines) out.push_back(l.substr(l.find(' ') + 1));
        return out;
    }
    scope_test::WireBus bus;
};

TEST_F(QtTelescope, PressAndReleaseOfAnArrowStartAndStopAMove) {
    struct Case {
        int bar;
        bool far_end;   // the right or down arrow
        std::vector<std::string> sent;
    };
    // Each move case expects the slew rate, one move command and then the four stops. The focus
    // case expects the fast speed, one focus command and the focus stop.
    const Case cases[] = {
        {TMTDialog::kMoveEW, true, {"P1 #:RS#", "P1 #:Me#", "P1 #:Qn#", "P1 #:Qs#", "P1 #:Qe#", "P1 #:Qw#"}},
        {TMTDialog::kMoveNS, false, {"P1 #:RS#", "P1 #:Mn#", "P1 #:Qn#", "P1 #:Qs#", "P1 #:Qe#", "P1 #:Qw#"}},
        {TMTDialog::kFocus, true, {"P1 #:FF#", "P1 #:F-#", "P1 #:FQ#"}},
    };
    TMTDialog dlg;
    ASSERT_TRUE(dlg.Create());
    QDialog* d = find_dialog("NOCT_rz2 Move Telescope");
    ASSERT_NE(d, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        // Cleared on every pass so Sent() holds only this case's commands.
        bus.wire->lines.clear();
        auto* bar = d->findChild<QScrollBar*>(QStringLiteral("ctl%1").arg(c.bar));
        ASSERT_NE(bar, nullptr);
        const bool horizontal = bar->orientation() == Qt::Horizontal;
        const int along = horizontal ? bar->width() : bar->height();
        // Aims 2 px from the near end or 3 px from the far end, inside the arrow button. For
        // example, a 200 px bar gives 197 for the far arrow.
        const int at = c.far_end ? along - 3 : 2;
        const QPoint p = horizontal ? QPoint(at, bar->height() / 2) : QPoint(bar->width() / 2, at);
        mouse(bar, QEvent::MouseButtonPress, p);
        // The flag must be raised while the button is still down, and the release must lower both
        // flags.
        EXPECT_TRUE(c.bar == TMTDialog::kFocus ? tele_focussing : tele_moving);
        mouse(bar, QEvent::MouseButtonRelease, p);
        EXPECT_FALSE(tele_moving);
        EXPECT_FALSE(tele_focussing);
        EXPECT_EQ(Sent(), c.sent);
    }
    dlg.Destroy();
}

}  // namespace
