// Where and how large the real program's main window opens on the desktop,
// and that it remembers its place in the desktop preferences file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/desktop_prefs.h"
#include "platform/paths.h"
#include "qt_fixture.h"
#include "settings/settings.h"
#include "ui/app.h"

namespace {

// The program on an offscreen desktop of a chosen size (0 × 0: Qt's own
// default screen of 800 × 600).
class WindowPlaceTest : public QtPlatformTest {
protected:
    void UseScreen(int width, int height) {
        const std::string config = platform::data_root() + "/screen.json";
        platform::make_dirs(platform::data_root());
        std::ofstream(config) << "{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": " << width
                              << ", \"height\": " << height << ", \"logicalDpi\": 96, \"dpi\": 96}]}";
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(config));
    }
    // Starts the program as the user does and shows its window.
    QMainWindow* Start() {
        QtPlatformTest::SetUp();
        app_ = std::make_unique<TNoct_rz4App>();
        app_->InitInstance();
        QCoreApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<QMainWindow*>(w)) return m;
        }
        return nullptr;
    }
    void SetUp() override {}
    void TearDown() override {
        app_.reset();
        QtPlatformTest::TearDown();
    }
    static QSize Viewport(QMainWindow* win) { return win->findChild<QScrollArea*>("view")->viewport()->size(); }

    std::unique_ptr<TNoct_rz4App> app_;
};

TEST_F(WindowPlaceTest, OpensLargeEnoughForAFullFrameWhenTheScreenAllows) {
    UseScreen(1600, 1000);
    QMainWindow* win = Start();
    ASSERT_NE(win, nullptr);
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1600, 1000));
    const QSize vp = Viewport(win);
    EXPECT_GE(vp.width(), 752);
    EXPECT_GE(vp.height(), 580);
    // No larger than that needs, give or take the bars' rounding.
    EXPECT_LT(vp.width(), 752 + 40);
    EXPECT_LT(vp.height(), 580 + 40);
    EXPECT_EQ(win->pos(), QPoint(0, 0));
    EXPECT_FALSE(std::filesystem::exists(platform::desktop_prefs_path())) << "written only when needed";
}

TEST_F(WindowPlaceTest, SmallScreenKeepsTheWindowOnIt) {
    UseScreen(800, 600);
    QMainWindow* win = Start();
    ASSERT_NE(win, nullptr);
    // The whole window, its frame included, is on the screen and as tall as it allows.
    const QRect frame = win->frameGeometry();
    EXPECT_TRUE(QRect(0, 0, 800, 600).contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width()
                                                       << "x" << frame.height();
    EXPECT_EQ(frame.height(), 600);
    EXPECT_GE(win->width(), 752);
}

TEST_F(WindowPlaceTest, RemembersItsPlaceAcrossRuns) {
    UseScreen(1600, 1000);
    platform::DesktopPrefs other;
    other.set("night_vision", "1");
    ASSERT_TRUE(other.save(platform::desktop_prefs_path()));
    QMainWindow* win = Start();
    ASSERT_NE(win, nullptr);
    win->move(120, 80);
    win->resize(900, 640);
    QCoreApplication::processEvents();
    app_->View()->Close();
    const auto place = platform::saved_window_place(platform::DesktopPrefs::load(platform::desktop_prefs_path()));
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->rect.left, 120);
    EXPECT_EQ(place->rect.top, 80);
    EXPECT_EQ(place->rect.width(), 900);
    EXPECT_EQ(place->rect.height(), 640);
    EXPECT_EQ(platform::DesktopPrefs::load(platform::desktop_prefs_path()).get("night_vision"), "1")
        << "other preferences in the file are kept";

    // The next run opens where the last one was left.
    app_.reset();
    app_ = std::make_unique<TNoct_rz4App>();
    app_->InitInstance();
    QCoreApplication::processEvents();
    QMainWindow* again = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible()) again = m;
    }
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pos(), QPoint(120, 80));
    EXPECT_EQ(again->size(), QSize(900, 640));
}

TEST_F(WindowPlaceTest, DamagedPreferencesGiveTheDefaultPlace) {
    UseScreen(1600, 1000);
    platform::make_dirs(platform::data_root() + "/autosave");
    std::ofstream(platform::desktop_prefs_path(), std::ios::binary) << "window_x=300\n\x01\x02garbage\nwindow_y=";
    QMainWindow* win = Start();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->pos(), QPoint(0, 0));
    EXPECT_GE(Viewport(win).height(), 580);
    // Nothing but the main window is open: no box about the file.
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) shown += w->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

}  // namespace
