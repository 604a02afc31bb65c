// Night vision pixel by pixel: the help window (a page with coloured styles
// and a colour picture), a dialog's picture and a message box's icon are all
// drawn in reds on black.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTextBrowser>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/host.h"
#include "platform/night_vision.h"
#include "platform/paths.h"
#include "platform/qt/qt_dc.h"
#include "platform/qt/qt_help.h"
#include "qt_fixture.h"
#include "qt_wait.h"

namespace {

class NightPixels : public QtPlatformTest {
protected:
    void TearDown() override {
        platform::set_night_vision(false);
        QtPlatformTest::TearDown();
    }
    // Pixels of the image with any green or blue: none may be left in night vision.
    static int NotRed(const QImage& img) {
        int n = 0;
        const QImage i = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < i.height(); ++y) {
            for (int x = 0; x < i.width(); ++x) {
                const QRgb p = i.pixel(x, y);
                if (qGreen(p) != 0 || qBlue(p) != 0) ++n;
            }
        }
        return n;
    }
    // Keeps a look at what was checked, for a person to view.
    static void Keep(const QImage& img, const char* name) {
        if (const char* dir = std::getenv("HVK_SCREENSHOT_DIR")) img.save(QString("%1/%2.png").arg(dir, name));
    }
};

TEST_F(NightPixels, HelpWindowPageStylesAndPicturesAreRedOnBlack) {
    const std::string guide = platform::data_root() + "/night_guide";
    platform::make_dirs(guide);
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(QColor(40, 160, 230));
    picture.save(QString::fromStdString(guide + "/sky.png"));
    std::ofstream(guide + "/index.html")
        << "<html><head><title>Contents</title><style>h1 { color: #1d2f6b; } th { background-color: #dde3f0; }"
           ".nav { background-color: #eef1f8; } body { background-color: white; }</style></head><body>"
           "<p class=\"nav\"><b>Contents</b> | <a href=\"x.html\">Next</a></p><h1>A blue heading</h1>"
           "<table><tr><th>Key</th><th>Command</th></tr><tr><td>Ctrl+Z</td><td>Camera</td></tr></table>"
           "<p><img src=\"sky.png\"></p><p style=\"color: green\">Green text</p></body></html>";
    platform::set_night_vision(true);
    ASSERT_TRUE(platform::show_help(guide + "/index.html"));
    platform::qt::HelpWindow* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* h = dynamic_cast<platform::qt::HelpWindow*>(w)) help = h;
    }
    ASSERT_NE(help, nullptr);
    help->resize(500, 400);
    ASSERT_TRUE(qt_test::process_events_until([&] { return help->isVisible(); }, "the help window"));
    const QImage shot = help->grab().toImage();
    Keep(shot, "night_help");
    EXPECT_EQ(NotRed(shot), 0);
    // The page's background is black, not a dark-red rendering of white.
    const QImage page = help->browser()->viewport()->grab().toImage();
    EXPECT_EQ(page.pixel(page.width() - 3, page.height() - 3), qRgb(0, 0, 0));

    // Switched off, the page has its colours again.
    platform::set_night_vision(false);
    EXPECT_GT(NotRed(help->grab().toImage()), 0);
}

TEST_F(NightPixels, ADialogsColourPictureIsDrawnInReds) {
    platform::Dib dib;
    dib.width = 16;
    dib.height = 8;
    dib.pixels.assign(128, 0);
    for (int i = 0; i < 128; ++i) dib.pixels[i] = static_cast<unsigned char>(i * 2);
    for (int i = 0; i < 256; ++i) {
        dib.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * i / 256),
                          static_cast<std::uint8_t>(255 - i)};
    }
    for (const bool night : {false, true}) {
        platform::set_night_vision(night);
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::black);
        {
            QPainter painter(&img);
            platform::qt::QtDC dc(painter);
            dc.DrawDib(2, 2, dib);
            dc.StretchDib({20, 2, 36, 18}, dib);
        }
        EXPECT_EQ(NotRed(img) == 0, night) << (night ? "night" : "day");
        if (night) {
            // Palette entry 100 is (100, 39, 155): its grey level 98 as red.
            EXPECT_EQ(img.pixel(2 + 50 % 16, 2 + 50 / 16), qRgb(98, 0, 0));
        }
    }
    // The bitmap itself keeps its colours (the clipboard gets them).
    EXPECT_EQ(dib.palette[100].b, 155);
}

TEST_F(NightPixels, MessageBoxIconIsRed) {
    platform::set_night_vision(true);
    QImage icon;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            icon = box->iconPixmap().toImage();
            Keep(box->grab().toImage(), "night_box");
            box->button(QMessageBox::Ok)->click();
        }
    });
    platform::message_box("Guide star lost", "HVK_R4", platform::Buttons::Ok, platform::Icon::Error);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(NotRed(icon), 0);
    // Not blank: the icon is still there, in reds.
    int lit = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) lit += qAlpha(icon.pixel(x, y)) > 0 && qRed(icon.pixel(x, y)) > 0;
    }
    EXPECT_GT(lit, 0);
}

}  // namespace
