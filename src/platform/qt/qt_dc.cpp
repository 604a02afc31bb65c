#include "platform/qt/qt_dc.h"

#include <cstring>

#include "platform/night_vision.h"

namespace platform::qt {

// Whatever the system draws turns red in night vision, like the rest of the program.
QColor to_qcolor(Color c) {
    if (night_vision()) c = night_red(c);
    return QColor(c.r, c.g, c.b);
}

QImage dib_to_image(const Dib& dib) {
    if (!dib.valid()) return QImage();
    QImage img(dib.width, dib.height, QImage::Format_Indexed8);
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i) table[i] = qRgb(dib.palette[i].r, dib.palette[i].g, dib.palette[i].b);
    img.setColorTable(table);
    // QImage rows are padded to 32 bits, so copy row by row.
    for (int y = 0; y < dib.height; ++y) {
        std::memcpy(img.scanLine(y), dib.pixels.data() + std::size_t(y) * dib.width, std::size_t(dib.width));
    }
    return img;
}

QImage night_image(const QImage& image) {
    if (!night_vision() || image.isNull()) return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            const Color c = night_red(Color{static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                                            static_cast<std::uint8_t>(qBlue(p))});
            row[x] = qRgba(c.r, c.g, c.b, qAlpha(p));
        }
    }
    return out;
}

QIcon night_icon(const QIcon& icon) {
    if (!night_vision() || icon.isNull()) return icon;
    QIcon out;
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) sizes = {QSize(16, 16), QSize(32, 32), QSize(64, 64)};
    for (const QSize& size : sizes) {
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            out.addPixmap(QPixmap::fromImage(night_image(icon.pixmap(size, mode).toImage())), mode);
        }
    }
    return out;
}

// The bitmap as it is shown: in night vision its palette becomes reds.
static QImage shown_image(const Dib& dib) {
    QImage img = dib_to_image(dib);
    if (night_vision() && !img.isNull()) {
        QList<QRgb> table = img.colorTable();
        for (QRgb& e : table) {
            const Color c = night_red(Color{static_cast<std::uint8_t>(qRed(e)), static_cast<std::uint8_t>(qGreen(e)),
                                            static_cast<std::uint8_t>(qBlue(e))});
            e = qRgb(c.r, c.g, c.b);
        }
        img.setColorTable(table);
    }
    return img;
}

QtDC::QtDC(QPainter& painter)
    : p_(painter), pen_(QColor(Qt::black), 1), brush_(to_qcolor(Color{255, 255, 255})), text_(Qt::black) {
    // Everything the system draws is pixel-exact: no antialiasing, no smoothing.
    p_.setRenderHint(QPainter::Antialiasing, false);
    p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Flat caps draw a line's first point but not its last, so that
    // MoveTo/LineTo chains join without doubling the corner pixels.
    pen_.setCapStyle(Qt::FlatCap);
    pen_.setJoinStyle(Qt::MiterJoin);
}

void QtDC::SelectPen(Color c, int width) {
    pen_.setColor(to_qcolor(c));
    pen_.setWidth(width < 1 ? 1 : width);
}

void QtDC::SelectBrush(Color c) { brush_ = QBrush(to_qcolor(c)); }

void QtDC::SetTextColor(Color c) { text_ = to_qcolor(c); }

void QtDC::MoveTo(int x, int y) { pos_ = QPoint(x, y); }

void QtDC::LineTo(int x, int y) {
    p_.setPen(pen_);
    p_.drawLine(pos_, QPoint(x, y));
    pos_ = QPoint(x, y);
}

void QtDC::Rectangle(const Rect& r) {
    if (r.width() <= 0 || r.height() <= 0) return;
    p_.setPen(pen_);
    p_.setBrush(brush_);
    // A one-pixel pen outlines x .. x+w inclusive, so shrink by one to stay
    // inside [left, right) × [top, bottom) like the filled area does.
    p_.drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
}

void QtDC::FillRect(const Rect& r, Color c) {
    if (r.width() <= 0 || r.height() <= 0) return;
    p_.fillRect(QRect(r.left, r.top, r.width(), r.height()), to_qcolor(c));
}

void QtDC::DrawText(const std::string& text, const Rect& r, TextAlign align) {
    // From the top of the rectangle; newlines start new lines; no wrapping.
    int flags = Qt::AlignTop;
    switch (align) {
    case TextAlign::Left: flags |= Qt::AlignLeft; break;
    case TextAlign::Center: flags |= Qt::AlignHCenter; break;
    case TextAlign::Right: flags |= Qt::AlignRight; break;
    }
    p_.setPen(text_);
    p_.drawText(QRect(r.left, r.top, r.width(), r.height()), flags, QString::fromStdString(text));
}

void QtDC::DrawDib(int x, int y, const Dib& dib) {
    if (!dib.valid()) return;
    p_.drawImage(QPoint(x, y), shown_image(dib));
}

void QtDC::StretchDib(const Rect& dest, const Dib& dib) {
    if (!dib.valid() || dest.width() <= 0 || dest.height() <= 0) return;
    p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p_.drawImage(QRect(dest.left, dest.top, dest.width(), dest.height()), shown_image(dib));
}

void QtDC::Polyline(const std::vector<Point>& points) {
    if (points.empty()) return;
    QList<QPoint> pts;
    pts.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& pt : points) pts.append(QPoint(pt.x, pt.y));
    p_.setPen(pen_);
    p_.drawPolyline(pts.constData(), static_cast<int>(pts.size()));
    pos_ = pts.back();
}

std::unique_ptr<MemoryBitmap> QtDC::CreateCompatibleBitmap(int width, int height) {
    return std::make_unique<QtBitmap>(width < 1 ? 1 : width, height < 1 ? 1 : height);
}

void QtDC::CopyBitmap(int x, int y, const MemoryBitmap& bitmap) {
    const auto* b = dynamic_cast<const QtBitmap*>(&bitmap);
    if (!b) return;
    p_.drawImage(QPoint(x, y), b->image());
}

QtBitmap::QtBitmap(int width, int height) : image_(width, height, QImage::Format_RGB32) {
    image_.fill(to_qcolor(Color{255, 255, 255}));
    painter_ = std::make_unique<QPainter>(&image_);
    dc_ = std::make_unique<QtDC>(*painter_);
}

}  // namespace platform::qt
