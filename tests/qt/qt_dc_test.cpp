// The Qt DC's polylines and off-screen bitmaps, drawn onto an image.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/qt/qt_dc.h"
#include "qt_fixture.h"

namespace {

using QtDrawing = QtPlatformTest;

// A red polyline (0,0)–(10,0)–(10,10) is drawn on a background of (1,2,3). A 5 × 4 bitmap from the
// same DC gets a blue line across its row 2 and is then copied whole at (20,20).
TEST_F(QtDrawing, PolylineAndAnOffScreenBitmapCopiedWhole) {
    QImage target(40, 30, QImage::Format_RGB32);
    target.fill(QColor(1, 2, 3));
    std::unique_ptr<platform::MemoryBitmap> bmp;
    {
        QPainter painter(&target);
        platform::qt::QtDC dc(painter);
        dc.SelectPen(platform::Color{255, 0, 0}, 1);
        dc.Polyline({{0, 0}, {10, 0}, {10, 10}});
        bmp = dc.CreateCompatibleBitmap(5, 4);
        ASSERT_TRUE(bmp);
        EXPECT_EQ(bmp->width(), 5);
        EXPECT_EQ(bmp->height(), 4);
        bmp->dc().SelectPen(platform::Color{0, 0, 255}, 1);
        bmp->dc().MoveTo(0, 2);
        bmp->dc().LineTo(5, 2);
        // The copy puts the bitmap's top left at (20,20), so its row 2 lands on target row 22 and
        // its area ends before x=25 and y=24; the probes just outside it see the background.
        dc.CopyBitmap(20, 20, *bmp);
    }
    EXPECT_EQ(target.pixelColor(5, 0), QColor(255, 0, 0));
    EXPECT_EQ(target.pixelColor(10, 5), QColor(255, 0, 0));
    EXPECT_EQ(target.pixelColor(5, 5), QColor(1, 2, 3));
    // The bitmap starts white and keeps what was drawn into it.
    EXPECT_EQ(target.pixelColor(20, 20), QColor(255, 255, 255));
    EXPECT_EQ(target.pixelColor(24, 23), QColor(255, 255, 255));
    EXPECT_EQ(target.pixelColor(22, 22), QColor(0, 0, 255));
    EXPECT_EQ(target.pixelColor(25, 22), QColor(1, 2, 3));
    EXPECT_EQ(target.pixelColor(22, 24), QColor(1, 2, 3));
}

}  // namespace
