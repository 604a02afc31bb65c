// The real window paints the grey test ramp and the View menu's geometries.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QScrollArea>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "core/command_ids.h"
#include "core/state.h"
#include "display/display.h"
#include "platform/qt/qt_main_view.h"
#include "qt_fixture.h"
#include "qt_wait.h"
#include "support/scratch_dir.h"
#include "ui/app.h"

namespace {

class QtDisplay : public QtPlatformTest {
protected:
    void SetUp() override {
        ::setenv("HVK_R4_ROOT", (scratch_ / "root").c_str(), 1);
        QtPlatformTest::SetUp();
        paints_ = std::make_unique<qt_test::PaintLog>();
    }
    void TearDown() override {
        paints_.reset();
        QtPlatformTest::TearDown();
    }
    // The scrolled content widget the picture is painted on, grabbed once the
    // event loop has painted it with everything that was pending.
    QImage Content(TNoct_rz4App& app) {
        auto* view = static_cast<platform::qt::QtMainView*>(app.View());
        QWidget* content = view->window()->content();
        EXPECT_TRUE(paints_->Repainted(content, "the main window's picture"));
        return content->grab().toImage();
    }
    ScratchDir scratch_{"hvk_qt_display"};
    std::unique_ptr<qt_test::PaintLog> paints_;
};

TEST_F(QtDisplay, WindowPaintsTheGreyRamp) {
    TNoct_rz4App app;
    app.InitInstance();
    const QImage shot = Content(app);
    ASSERT_GE(shot.width(), 376);
    ASSERT_GE(shot.height(), 290);
    ASSERT_NE(app.MainWindow()->Dib, nullptr) << "the first paint refreshed the display";
    // Row y of the ramp is grey (y · 225) >> 8 across the whole width.
    for (int y : {0, 50, 145, 289}) {
        const int level = (y * 225) >> 8;
        for (int x : {0, 187, 375}) {
            const QColor c = shot.pixelColor(x, y);
            EXPECT_EQ(c.red(), level) << x << "," << y;
            EXPECT_EQ(c.green(), level) << x << "," << y;
            EXPECT_EQ(c.blue(), level) << x << "," << y;
        }
    }
    // Beside the picture: the background colour.
    ASSERT_GT(shot.width(), 380);
    EXPECT_EQ(shot.pixelColor(380, 10), QColor(192, 192, 192));
}

TEST_F(QtDisplay, FalseColourAndFitAreShown) {
    TNoct_rz4App app;
    app.InitInstance();
    Content(app);
    app.MainWindow()->SendCommand(CM_COLPAL);
    QImage shot = Content(app);
    // Ramp row 146 has value 128: red 128, green 64, blue 64.
    EXPECT_EQ(shot.pixelColor(10, 146), QColor(128, 64, 64));

    app.MainWindow()->SendCommand(CM_FIT);
    shot = Content(app);
    const platform::Rect client = app.View()->ClientRect();
    EXPECT_EQ(shot.width(), client.width());
    EXPECT_EQ(shot.height(), client.height());
    // Stretched over the whole window: its top row shows ramp value 0 (blue 1
    // in false colour), its bottom row value 254 (grey above 240).
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 0), QColor(0, 0, 1));
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 1), QColor(254, 254, 254));
}

TEST_F(QtDisplay, HistogramDialogChartsTheRampItCounted) {
    TNoct_rz4App app;
    app.InitInstance();
    Content(app);   // the paint counts the ramp into the table
    app.MainWindow()->SendCommand(CM_HISTOGRAM);
    QDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == "Histogram of Current Image") {
            dialog = d;
        }
    }
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(qt_test::process_events_until([&] { return paints_->Count(dialog) > 0; },
                                              "the histogram dialog's first paint"));
    const QImage shot = dialog->grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 100), QColor(0, 0, 255)) << "the vertical axis";
    EXPECT_EQ(shot.pixelColor(100, 213), QColor(0, 0, 255)) << "the baseline";
    // The ramp puts one or two rows (376 or 752 samples) on each value: grey
    // bars of height 75 or 150 above y = 210.
    EXPECT_EQ(shot.pixelColor(8 + 100, 209), QColor(128, 128, 128));
    EXPECT_NE(shot.pixelColor(8 + 100, 50), QColor(128, 128, 128));
}

}  // namespace
