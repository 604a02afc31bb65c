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

void RecordingDC::SelectPen(Color c, int width) {
    pen_ = c;
    ops.push_back("pen " + color_text(c) + " " + std::to_string(width));
}
void RecordingDC::SelectBrush(Color c) {
    brush_ = c;
    ops.push_back("brush " + color_text(c));
}
void RecordingDC::SetTextColor(Color c) {
    text_ = c;
    ops.push_back("textcolor " + color_text(c));
}
void RecordingDC::MoveTo(int x, int y) {
    x_ = x;
    y_ = y;
}
void RecordingDC::LineTo(int x, int y) {
    ops.push_back("line " + std::to_string(x_) + " " + std::to_string(y_) + " " + std::to_string(x) + " " +
                  std::to_string(y) + " " + color_text(pen_));
    x_ = x;
    y_ = y;
}
void RecordingDC::Rectangle(const Rect& r) { ops.push_back("rectangle " + rect_text(r)); }
void RecordingDC::FillRect(const Rect& r, Color c) { ops.push_back("fill " + rect_text(r) + " " + color_text(c)); }
void RecordingDC::DrawText(const std::string& text, const Rect& r, TextAlign) {
    ops.push_back("text " + rect_text(r) + " " + text);
}
void RecordingDC::DrawDib(int x, int y, const Dib& dib) {
    ops.push_back("dib " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(dib.width) + " " +
                  std::to_string(dib.height));
}
void RecordingDC::StretchDib(const Rect& dest, const Dib& dib) {
    ops.push_back("stretchdib " + rect_text(dest) + " " + std::to_string(dib.width) + " " +
                  std::to_string(dib.height));
}

}  // namespace platform::headless
