// A drawing surface with the handful of primitives the system paints with.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/types.h"

namespace platform {

enum class TextAlign { Left, Center, Right };

struct Point {
    int x = 0, y = 0;
};

class DC;

// An off-screen bitmap of a fixed size with a DC that draws into it. It is made
// by the DC it is to be copied to and lives on after that DC's paint.
class MemoryBitmap {
public:
    virtual ~MemoryBitmap() = default;
    virtual DC& dc() = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

class DC {
public:
    virtual ~DC() = default;
    virtual void SelectPen(Color c, int width = 1) = 0;
    virtual void SelectBrush(Color c) = 0;
    virtual void SetTextColor(Color c) = 0;
    virtual void MoveTo(int x, int y) = 0;
    // A line from the current position with the pen; its last point is not drawn.
    virtual void LineTo(int x, int y) = 0;
    // Lines from the first point through each of the others, with the pen; the
    // current position ends at the last point.
    virtual void Polyline(const std::vector<Point>& points) {
        if (points.empty()) return;
        MoveTo(points.front().x, points.front().y);
        for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i].x, points[i].y);
    }
    // Outline with the pen, filled with the brush.
    virtual void Rectangle(const Rect& r) = 0;
    // Filled with the colour, no outline.
    virtual void FillRect(const Rect& r, Color c) = 0;
    virtual void DrawText(const std::string& text, const Rect& r, TextAlign align = TextAlign::Left) = 0;
    // Draws the bitmap with its top-left corner at (x, y), pixel for pixel.
    virtual void DrawDib(int x, int y, const Dib& dib) = 0;
    // Draws the bitmap stretched into dest, with no smoothing.
    virtual void StretchDib(const Rect& dest, const Dib& dib) = 0;
    // A white off-screen bitmap of width × height pixels that this DC can copy.
    virtual std::unique_ptr<MemoryBitmap> CreateCompatibleBitmap(int width, int height) = 0;
    // Copies the whole bitmap with its top-left corner at (x, y). A bitmap made
    // by another kind of DC is not drawn.
    virtual void CopyBitmap(int x, int y, const MemoryBitmap& bitmap) = 0;
};

}  // namespace platform
