// The Qt drawing surface: the platform DC primitives over a QPainter.
#pragma once
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPoint>

#include <memory>
#include <vector>

#include "platform/dc.h"

namespace platform::qt {

QColor to_qcolor(Color c);

// A deep copy of the bitmap as an 8-bit indexed image whose colour table is
// the bitmap's palette (all 256 entries, so every index is valid).
QImage dib_to_image(const Dib& dib);

// Night vision: an image or icon as its reds, each pixel the red of its grey
// level (night_red), transparency kept; unchanged when night vision is off.
QImage night_image(const QImage& image);
QIcon night_icon(const QIcon& icon);

class QtDC : public DC {
public:
    // The painter must outlive the DC; the DC changes its pen, brush and hints.
    explicit QtDC(QPainter& painter);

    void SelectPen(Color c, int width = 1) override;
    void SelectBrush(Color c) override;
    void SetTextColor(Color c) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(const Rect& r) override;
    void FillRect(const Rect& r, Color c) override;
    void DrawText(const std::string& text, const Rect& r, TextAlign align = TextAlign::Left) override;
    void DrawDib(int x, int y, const Dib& dib) override;
    void StretchDib(const Rect& dest, const Dib& dib) override;
    void Polyline(const std::vector<Point>& points) override;
    std::unique_ptr<MemoryBitmap> CreateCompatibleBitmap(int width, int height) override;
    void CopyBitmap(int x, int y, const MemoryBitmap& bitmap) override;

private:
    QPainter& p_;
    QPen pen_;
    QBrush brush_;
    QColor text_;
    QPoint pos_;
};

// An off-screen bitmap: an RGB image with a painter and DC of its own that stay
// open while the bitmap lives.
class QtBitmap : public MemoryBitmap {
public:
    QtBitmap(int width, int height);
    DC& dc() override { return *dc_; }
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    const QImage& image() const { return image_; }

private:
    QImage image_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QtDC> dc_;
};

}  // namespace platform::qt
