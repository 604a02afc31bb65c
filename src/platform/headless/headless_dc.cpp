#include "platform/headless/headless_dc.h"

#include <cstdio>

namespace platform::headless {

std::string color_text(Color c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

namespace {
std::string rect_text(const Rect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}
}  // namespace

void RecordingDC::Record(std::string op) {
    if (ops.size() < kMaxOps) {
        ops.push_back(std::move(op));
    } else {
        ++dropped;
    }
}

void RecordingDC::SelectPen(Color c, int width) {
    pen_ = c;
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
    Record("line " + std::to_string(x_) + " " + std::to_string(y_) + " " + std::to_string(x) + " " +
                  std::to_string(y) + " " + color_text(pen_));
    x_ = x;
    y_ = y;
}
void RecordingDC::Rectangle(const Rect& r) { Record("rectangle " + rect_text(r)); }
void RecordingDC::FillRect(const Rect& r, Color c) { Record("fill " + rect_text(r) + " " + color_text(c)); }
void RecordingDC::DrawText(const std::string& text, const Rect& r, TextAlign) {
    Record("text " + rect_text(r) + " " + text);
}
void RecordingDC::DrawDib(int x, int y, const Dib& dib) {
    Record("dib " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(dib.width) + " " +
                  std::to_string(dib.height));
}
void RecordingDC::StretchDib(const Rect& dest, const Dib& dib) {
    Record("stretchdib " + rect_text(dest) + " " + std::to_string(dib.width) + " " +
                  std::to_string(dib.height));
}

}  // namespace platform::headless
