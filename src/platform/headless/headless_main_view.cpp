/*
 * Stands in for the main window: it keeps the caption, scroll state and pointer position in memory
 * and leaves the client area, the close decision and the painting to the host and the window
 * logic. Caption changes are written to the transcript, scrolling is clamped to the client area,
 * and Paint records the logic's drawing into a DC with no canvas.
 */
#include "platform/headless/headless_main_view.h"

#include <algorithm>

#include "platform/headless/headless_dc.h"
#include "platform/headless/headless_transcript.h"

namespace platform::headless {

HeadlessMainView::HeadlessMainView(MainViewHost& b, MainWindowLogic& l, const MainWindowSpec& spec)
    : logic(l), b_(b), spec_(spec), caption_(spec.caption), toolbar_(spec.toolbar) {}

void HeadlessMainView::SetCaption(const std::string& caption) {
    // Setting the same caption again writes no transcript line.
    if (caption == caption_) return;
    caption_ = caption;
    b_.Emit(JsonLine(b_.HostNow(), "caption").add("caption", caption));
}

void HeadlessMainView::SetScrollRange(int width, int height) {
    scroll_w = width;
    scroll_h = height;
    // A new range clamps the current position again.
    SetScrollPos(scroll_x, scroll_y);
}

void HeadlessMainView::SetScrollPos(int x, int y) {
    Rect c = ClientRect();
    // A position stays between 0 and the range minus the client size: with a range of 1000 and a
    // client 800 wide, x is at most 200, and a range smaller than the client pins it to 0.
    scroll_x = std::clamp(x, 0, std::max(0, scroll_w - c.width()));
    scroll_y = std::clamp(y, 0, std::max(0, scroll_h - c.height()));
}

void HeadlessMainView::GetScrollPos(int& x, int& y) const {
    x = scroll_x;
    y = scroll_y;
}

Rect HeadlessMainView::ClientRect() const {
    return b_.ClientArea();
}

void HeadlessMainView::MovePointer(int x, int y) {
    pointer_x = x;
    pointer_y = y;
}

void HeadlessMainView::Close() {
    // The logic may refuse to close, and then the host is not told.
    if (logic.OnClose()) b_.ViewClosed();
}

void HeadlessMainView::Paint() {
    dirty_ = false;
    // The default DC has a 0 × 0 canvas, so it keeps the op lines but paints no pixels.
    RecordingDC dc;
    logic.OnPaint(dc, ClientRect());
    last_paint_ = std::move(dc.ops);
}

}  // namespace platform::headless
