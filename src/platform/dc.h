// A drawing surface with the handful of primitives the system paints with.
#pragma once
#include <string>
#include "platform/types.h"

namespace platform {

enum class TextAlign { Left, Center, Right };

class DC {
public:
    virtual ~DC() = default;
    virtual void SelectPen(Color c, int width = 1) = 0;
    virtual void SelectBrush(Color c) = 0;
    virtual void SetTextColor(Color c) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    // Outline with the pen, filled with the brush.
    virtual void Rectangle(const Rect& r) = 0;
    // Filled with the colour, no outline.
    virtual void FillRect(const Rect& r, Color c) = 0;
    virtual void DrawText(const std::string& text, const Rect& r, TextAlign align = TextAlign::Left) = 0;
    // Draws the bitmap with its top-left corner at (x, y), pixel for pixel.
    virtual void DrawDib(int x, int y, const Dib& dib) = 0;
    // Draws the bitmap stretched into dest, with no smoothing.
    virtual void StretchDib(const Rect& dest, const Dib& dib) = 0;
};

}  // namespace platform
