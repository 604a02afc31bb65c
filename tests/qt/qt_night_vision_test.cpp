// Night vision on the desktop: the main window, a dialog opened then and the
// picture are red on black; switching it off gives the normal colours back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QImage>
#include <QPalette>

#include "analysis/histogram.h"
#include "core/command_ids.h"
#include "platform/night_vision.h"
#include "qt_fixture.h"
#include "qt_wait.h"
#include "ui/app.h"

namespace {

class QtNightVision : public QtPlatformTest {};

bool red_on_black(const QPalette& p) {
    const QColor back = p.color(QPalette::Window), text = p.color(QPalette::WindowText);
    return back.red() == 0 && back.green() == 0 && back.blue() == 0 && text.red() > 100 && text.green() == 0 &&
           text.blue() == 0;
}

TEST_F(QtNightVision, WindowDialogAndPictureTurnRedOnBlackAndBack) {
    TNoct_rz4App app;
    app.InitInstance();
    const QPalette normal = QApplication::palette();
    ASSERT_FALSE(red_on_black(normal));

    app.MainWindow()->SendCommand(CM_NIGHTVISION);
    EXPECT_TRUE(platform::night_vision());
    EXPECT_TRUE(red_on_black(QApplication::palette()));
    QMainWindow* win = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<QMainWindow*>(w)) win = m;
    }
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(red_on_black(win->palette()));

    // A dialog opened now is red on black too.
    app.MainWindow()->SendCommand(CM_HISTOGRAM);
    ASSERT_NE(histogram_dialog(), nullptr);
    QWidget* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == "Histogram of Current Image") dialog = w;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(red_on_black(dialog->palette()));

    // The picture: every pixel of the window's content is drawn in reds; the
    // bitmap itself keeps its grey palette.
    ASSERT_TRUE(app.MainWindow()->Dib);
    EXPECT_EQ(app.MainWindow()->Dib->palette[200].g, 200);
    QWidget* content = win->findChild<QWidget*>("content");
    ASSERT_NE(content, nullptr);
    const QImage shown = content->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int not_red = 0, lit = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            not_red += qGreen(p) != 0 || qBlue(p) != 0;
            lit += qRed(p) > 0;
        }
    }
    EXPECT_EQ(not_red, 0);
    EXPECT_GT(lit, 0);

    app.MainWindow()->SendCommand(CM_NIGHTVISION);
    EXPECT_FALSE(platform::night_vision());
    EXPECT_FALSE(red_on_black(QApplication::palette()));
    EXPECT_EQ(app.MainWindow()->Dib->palette[200].g, 200);
}

}  // namespace
