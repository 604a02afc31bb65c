// The headless platform's drawing surface: it records what is drawn and
// rasterises it into an in-memory image.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/dc.h"

namespace platform::headless {

// Colours of width × height pixels, top row first.
struct Canvas {
    int width = 0, height = 0;
    std::vector<Color> pixels;
    void Reset(int w, int h, Color fill);
    // The colour at (x, y); black outside the canvas.
    Color At(int x, int y) const;
    // Paints (x, y); points outside the canvas are dropped.
    void Set(int x, int y, Color c);
};

// A DC that records what is drawn, one text line per primitive, and paints it
// into `image` (of the size given; 0 × 0 paints nothing). Lines follow the
// usual rule: every point from the start up to, not including, the end, each
// widened to a square of the pen's width. Text is recorded, not rasterised.
// One paint is recorded at a time; a paint that draws more than kMaxOps
// primitives keeps the first kMaxOps and counts the rest in `dropped`.
class RecordingDC : public DC {
public:
    static constexpr std::size_t kMaxOps = 65536;

    RecordingDC() = default;
    RecordingDC(int width, int height, Color background, bool record = true);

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
    std::unique_ptr<MemoryBitmap> CreateCompatibleBitmap(int width, int height) override;
    void CopyBitmap(int x, int y, const MemoryBitmap& bitmap) override;
    std::vector<std::string> ops;
    std::size_t dropped = 0;
    Canvas image;
private:
    void Record(std::string op);
    void Fill(const Rect& r, Color c);
    void Dot(int x, int y);
    bool record_ = true;
    Color pen_{}, brush_{255, 255, 255}, text_{};
    int pen_width_ = 1;
    int x_ = 0, y_ = 0;
};

// The headless off-screen bitmap: a canvas with a DC that paints into it
// without recording.
class CanvasBitmap : public MemoryBitmap {
public:
    CanvasBitmap(int width, int height) : dc_(width, height, Color{255, 255, 255}, false) {}
    DC& dc() override { return dc_; }
    int width() const override { return dc_.image.width; }
    int height() const override { return dc_.image.height; }
    const Canvas& canvas() const { return dc_.image; }
private:
    RecordingDC dc_;
};

std::string color_text(Color c);

}  // namespace platform::headless
