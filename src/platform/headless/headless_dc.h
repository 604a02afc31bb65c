// The headless platform's drawing surface: it records what is drawn.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/dc.h"

namespace platform::headless {

// A DC that records what is drawn, one text line per primitive. One paint is
// recorded at a time; a paint that draws more than kMaxOps primitives keeps
// the first kMaxOps and counts the rest in `dropped`.
class RecordingDC : public DC {
public:
    static constexpr std::size_t kMaxOps = 65536;

    void SelectPen(Color c, int width) override;
    void SelectBrush(Color c) override;
    void SetTextColor(Color c) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(const Rect& r) override;
    void FillRect(const Rect& r, Color c) override;
    void DrawText(const std::string& text, const Rect& r, TextAlign align) override;
    void DrawDib(int x, int y, const Dib& dib) override;
    void StretchDib(const Rect& dest, const Dib& dib) override;
    std::vector<std::string> ops;
    std::size_t dropped = 0;
private:
    void Record(std::string op);
    Color pen_{}, brush_{255, 255, 255}, text_{};
    int x_ = 0, y_ = 0;
};

std::string color_text(Color c);

}  // namespace platform::headless
