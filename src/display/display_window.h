// The picture part of the main window: the bitmap it shows, its palette and
// scrolling, the paint with the picked-star cross, and the mouse on the
// picture. The main window class derives from it; the display pipeline and the
// mouse modes reach the one window through display_window().
#pragma once
#include <array>
#include <memory>

#include "platform/dc.h"
#include "platform/main_view.h"
#include "platform/types.h"

class TDisplayWindow {
public:
    TDisplayWindow();
    virtual ~TDisplayWindow();
    TDisplayWindow(const TDisplayWindow&) = delete;
    TDisplayWindow& operator=(const TDisplayWindow&) = delete;

    // The view the platform made for the main window (null without one).
    platform::MainView* View() const;

    // The refresh: rebuilds the display values (unless `reduce` is false: the
    // caller has put them in pixels_c), writes the display file, reads it back
    // and shows it.
    void image_prepare(bool reduce = true);
    void write_bitmap();
    bool LoadBitmapFile(const char* name);
    void SetupFromDib(std::unique_ptr<platform::Dib> dib);
    bool UpdatePalette(bool alwaysRepaint);
    void AdjustScroller();
    void PaintIt();
    void EvSize(int width, int height);
    void Paint(platform::DC& dc, bool erase, const platform::Rect& rect);
    void EvEraseBkgnd(platform::DC& dc, const platform::Rect& rect);
    void EvSetFocus();
    void EvPaletteChanged(bool caused_by_this_window);
    // The colour around the picture: the background brush, black in night vision.
    platform::Color background() const;

    // Mouse on the picture.
    void EvLButtonUp(int x, int y);
    void EvRButtonUp(int x, int y);
    void EvMouseMove(int x, int y);
    // The image sample under a window point in whatever geometry is shown
    // (fitted, resampled, enlarged or standard); false off the picture.
    bool PointToImage(int x, int y, int& col, int& row) const;
    // Puts the column, row and sample under the pointer in the status bar
    // (empties it off the picture).
    void ShowPointerReadout(int x, int y);

    std::unique_ptr<platform::Dib> Dib;                      // bitmap being displayed
    std::unique_ptr<platform::Dib> Bitmap;                   // display bitmap made from Dib
    std::unique_ptr<std::array<platform::Color, 256>> Palette;
    platform::Color BkgndBrush{192, 192, 192};               // background colour
    long Rop = 0;                                            // plain source copy
    int PixelWidth = 0, PixelHeight = 0;
    unsigned short Colors = 0;
    int Fit = 0;
    int ScrollRangeX = 200, ScrollRangeY = 200;              // the scroller's range
};

// The main window's picture (null before start-up).
TDisplayWindow* display_window();

// The View menu's display commands and their enablers, and the mirror and copy.
void CmFit();
void CmGeo();
void CmBig();
void CmColPal();
void CmStretchPal();
void CmCopy();
void CmMirror();
void PaintIt();
platform::CommandState CeCopy();
platform::CommandState CeFit();
platform::CommandState CeGeo();
platform::CommandState CeBig();
platform::CommandState CeColPal();
platform::CommandState CeStretchPal();
