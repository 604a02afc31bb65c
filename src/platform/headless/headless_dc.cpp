/*
 * Paints drawing calls into an in-memory pixel canvas and, when recording, logs each call as one
 * text line. Every area paint goes through Fill, which clips a half-open rectangle to the canvas.
 * Lines go through Bresenham stepping and Dot, which widens each point to a square of the pen's
 * width. Bitmaps are copied pixel by pixel through Canvas::Set, which drops points outside the
 * canvas. The pen, brush and current position are set by SelectPen, SelectBrush and MoveTo and
 * read by later calls; off-screen bitmaps are non-recording DCs whose canvases CopyBitmap reads
 * back.
 */
#include "platform/headless/headless_dc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform::headless {

std::string color_text(Color c) {
    char buf[8];
    // Writes "#" and two hex digits per component: r 255, g 128, b 0 gives "#ff8000"; the eight
    // bytes hold those seven characters and the terminator.
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

namespace {
std::string rect_text(const Rect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}
}  // namespace

void Canvas::Reset(int w, int h, Color fill) {
    // Negative sizes become 0, so a 0 × 0 canvas has no pixels and every At or Set falls outside
    // it.
    width = std::max(0, w);
    height = std::max(0, h);
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

Color Canvas::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    // Row-major with top row first: on a 10-wide canvas, (3, 2) is element 23.
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
}

void Canvas::Set(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = c;
}

RecordingDC::RecordingDC(int width, int height, Color background, bool record) : record_(record) {
    image.Reset(width, height, background);
}

void RecordingDC::Record(std::string op) {
    // A non-recording DC keeps no lines and counts nothing as dropped.
    if (!record_) return;
    if (ops.size() < kMaxOps) {
        ops.push_back(std::move(op));
    } else {
        ++dropped;
    }
}

void RecordingDC::Fill(const Rect& r, Color c) {
    // The rectangle is half-open and clipped: Rect{-5, 2, 3, 4} on a 10-wide canvas fills columns
    // 0 to 2 of rows 2 and 3.
    const int x0 = std::max(r.left, 0), x1 = std::min(r.right, image.width);
    const int y0 = std::max(r.top, 0), y1 = std::min(r.bottom, image.height);
    // An empty or reversed span returns; an empty row range simply skips the loop.
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y) {
        auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
        std::fill(row + x0, row + x1, c);
    }
}

void RecordingDC::Dot(int x, int y) {
    if (pen_width_ <= 1) {
        image.Set(x, y, pen_);
        return;
    }
    // Centres the square on the point: width 3 gives lo −1 and covers x−1 to x+1, and width 4
    // covers x−1 to x+2.
    const int lo = -(pen_width_ - 1) / 2;
    Fill(Rect{x + lo, y + lo, x + lo + pen_width_, y + lo + pen_width_}, pen_);
}

void RecordingDC::SelectPen(Color c, int width) {
    pen_ = c;
    // The pen width is clamped to at least 1, but the recorded line shows the width that was asked
    // for.
    pen_width_ = std::max(1, width);
    Record("pen " + color_text(c) + " " + std::to_string(width));
}
void RecordingDC::SelectBrush(Color c) {
    brush_ = c;
    Record("brush " + color_text(c));
}
void RecordingDC::SetTextColor(Color c) {
    text_ = c;
    Record("textcolor " + color_text(c));
}
void RecordingDC::MoveTo(int x, int y) {
    x_ = x;
    y_ = y;
}
void RecordingDC::LineTo(int x, int y) {
    // The text is built only when it is kept: plots draw thousands of lines.
    if (record_) {
        Record("line " + std::to_string(x_) + " " + std::to_string(y_) + " " + std::to_string(x) + " " +
               std::to_string(y) + " " + color_text(pen_));
    }
    // A 0 × 0 canvas skips the stepping but still moves the current position below.
    if (image.width > 0) {
        // Bresenham from the current position; the end point is left for the next line.
        int cx = x_, cy = y_;
        const int dx = std::abs(x - cx), dy = -std::abs(y - cy);
        const int sx = cx < x ? 1 : -1, sy = cy < y ? 1 : -1;
        int err = dx + dy;
        // The end point is never drawn, and a line to the current position draws nothing; from
        // (0,0) to (3,1) this plots (0,0), (1,0) and (2,1).
        while (cx != x || cy != y) {
            Dot(cx, cy);
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                cx += sx;
            }
            if (e2 <= dx) {
                err += dx;
                cy += sy;
            }
        }
    }
    x_ = x;
    y_ = y;
}
void RecordingDC::Rectangle(const Rect& r) {
    // An empty rectangle is recorded but paints nothing.
    Record("rectangle " + rect_text(r));
    if (r.width() <= 0 || r.height() <= 0) return;
    Fill(r, brush_);
    // The outline lies inside the rectangle.
    Fill(Rect{r.left, r.top, r.right, r.top + 1}, pen_);
    Fill(Rect{r.left, r.bottom - 1, r.right, r.bottom}, pen_);
    Fill(Rect{r.left, r.top, r.left + 1, r.bottom}, pen_);
    Fill(Rect{r.right - 1, r.top, r.right, r.bottom}, pen_);
}
void RecordingDC::FillRect(const Rect& r, Color c) {
    if (record_) Record("fill " + rect_text(r) + " " + color_text(c));
    Fill(r, c);
}
void RecordingDC::DrawText(const std::string& text, const Rect& r, TextAlign) {
    // The alignment and the text colour are not used; text reaches only the op list.
    Record("text " + rect_text(r) + " " + text);
}
void RecordingDC::DrawDib(int x, int y, const Dib& dib) {
    Record("dib " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(dib.width) + " " +
                  std::to_string(dib.height));
    if (!dib.valid() || image.width == 0) return;
    for (int row = 0; row < dib.height; ++row) {
        for (int col = 0; col < dib.width; ++col) {
            // Each byte is a palette index, and pixels that land off the canvas are dropped by
            // Set.
            image.Set(x + col, y + row, dib.palette[dib.pixels[std::size_t(row) * dib.width + col]]);
        }
    }
}
void RecordingDC::StretchDib(const Rect& dest, const Dib& dib) {
    Record("stretchdib " + rect_text(dest) + " " + std::to_string(dib.width) + " " +
                  std::to_string(dib.height));
    if (!dib.valid() || image.width == 0 || dest.width() <= 0 || dest.height() <= 0) return;
    for (int row = 0; row < dest.height(); ++row) {
        // Nearest-pixel sampling: a 4-wide dib stretched to 8 columns maps columns 0 and 1 to
        // source 0, and 2 and 3 to source 1; the product is taken as long.
        const int sy = static_cast<int>(static_cast<long>(row) * dib.height / dest.height());
        for (int col = 0; col < dest.width(); ++col) {
            const int sx = static_cast<int>(static_cast<long>(col) * dib.width / dest.width());
            image.Set(dest.left + col, dest.top + row, dib.palette[dib.pixels[std::size_t(sy) * dib.width + sx]]);
        }
    }
}
std::unique_ptr<MemoryBitmap> RecordingDC::CreateCompatibleBitmap(int width, int height) {
    // The bitmap starts white and its DC does not record, so drawing into it leaves no op lines.
    return std::make_unique<CanvasBitmap>(width, height);
}
void RecordingDC::CopyBitmap(int x, int y, const MemoryBitmap& bitmap) {
    Record("bitmap " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(bitmap.width()) + " " +
           std::to_string(bitmap.height()));
    // Only a CanvasBitmap is copied; another MemoryBitmap is recorded but paints nothing.
    const auto* b = dynamic_cast<const CanvasBitmap*>(&bitmap);
    if (!b || image.width == 0) return;
    const Canvas& src = b->canvas();
    for (int row = 0; row < src.height; ++row) {
        for (int col = 0; col < src.width; ++col) image.Set(x + col, y + row, src.At(col, row));
    }
}

}  // namespace platform::headless
