// The main window's side of the display pipeline: the refresh, reading the
// display file back, the palette and scrolling, painting the picture with the
// picked-star cross, and the display-option, copy and mirror commands.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/messages.h"
#include "core/state_reset.h"
#include "display/display.h"
#include "platform/host.h"
#include "platform/night_vision.h"
#include "core/state.h"
#include "core/window.h"
#include "display/display_window.h"
#include "display/histogram_values.h"

namespace {

// The picture replaced last: its pixel storage serves the next load.
std::unique_ptr<platform::Dib> g_spare;
// Set while the window paints: a refresh run from the paint needs no second paint.
bool g_painting = false;
TDisplayWindow* g_display = nullptr;
}  // namespace

TDisplayWindow::TDisplayWindow() {
    BkgndBrush = platform::Color{static_cast<std::uint8_t>(back_r), static_cast<std::uint8_t>(back_g),
                                 static_cast<std::uint8_t>(back_b)};
    g_display = this;
}

TDisplayWindow::~TDisplayWindow() {
    if (g_display == this) g_display = nullptr;
}

TDisplayWindow* display_window() { return g_display; }

// The refresh the pipeline's callers ask for (declared with the pipeline in
// display.h): the window's, or without a window the display file alone.
namespace {
void refresh(bool reduce) {
    if (TDisplayWindow* w = display_window()) {
        w->image_prepare(reduce);
        return;
    }
    if (reduce) DisplayImage();
    write_display_file();
}
}  // namespace

void image_prepare() { refresh(true); }

void show_prepared_pixels() { refresh(false); }

platform::Color TDisplayWindow::background() const {
    return platform::night_vision() ? platform::Color{0, 0, 0} : BkgndBrush;
}

platform::MainView* TDisplayWindow::View() const { return main_view(); }

void TDisplayWindow::PaintIt() {
    UpdatePalette(true);
    AdjustScroller();
}

void TDisplayWindow::image_prepare(bool reduce) {
    if (reduce) DisplayImage();
    // image_name is a fixed field that other routines fill: take at most its 19 characters.
    char name[sizeof image_name + 1] = {};
    std::memcpy(name, image_name, strnlen(image_name, sizeof image_name));
    SetCaption(name[0] ? name : nullptr);
    // The grey palette stands until the one read back from the file replaces it.
    Palette = std::make_unique<std::array<platform::Color, 256>>();
    std::copy(std::begin(greyPal), std::end(greyPal), Palette->begin());
    write_bitmap();
    // While only focus_mode or tracking is set, the focus file is the camera
    // dialog's to show: the window reloads its own picture.
    LoadBitmapFile(training ? kFocusDisplayFile : kDisplayFile);
}

void TDisplayWindow::write_bitmap() { write_display_file(); }

bool TDisplayWindow::LoadBitmapFile(const char* name) {
    // The picture before the current one lends its storage to the new one, so
    // a refresh does not allocate (and have the system map and clear) the
    // pixels again.
    std::unique_ptr<platform::Dib> dib = g_spare ? std::move(g_spare) : std::make_unique<platform::Dib>();
    if (!name || !load_display_picture(name, *dib)) {
        // The previous picture, bitmap and palette stay.
        g_spare = std::move(dib);
        messages(32);
        return false;
    }
    SetupFromDib(std::move(dib));
    return true;
}

void TDisplayWindow::SetupFromDib(std::unique_ptr<platform::Dib> dib) {
    if (!dib || !dib->valid()) return;
    g_spare = std::move(Dib);
    Dib = std::move(dib);
    Palette = std::make_unique<std::array<platform::Color, 256>>(Dib->palette);
    // The device bitmap: the picture's indices shown through the window's
    // palette (copied into the bitmap already there when there is one).
    if (Bitmap)
        *Bitmap = *Dib;
    else
        Bitmap = std::make_unique<platform::Dib>(*Dib);
    Bitmap->palette = *Palette;
    PixelWidth = Dib->width;
    PixelHeight = Dib->height;
    Colors = static_cast<unsigned short>(Dib->colors);
    UpdatePalette(true);
    AdjustScroller();
}

bool TDisplayWindow::UpdatePalette(bool /*alwaysRepaint*/) {
    if (!Palette) return false;
    // The display is not palettised: each picture carries its own colour table,
    // so realising changes no system palette and nothing needs recolouring.
    return true;
}

void TDisplayWindow::AdjustScroller() {
    if (Fit) {
        ScrollRangeX = ScrollRangeY = 0;
    }
    if (!View()) return;
    const platform::Rect c = View()->ClientRect();
    if (Fit) {
        View()->SetScrollRange(0, 0);
    } else {
        ScrollRangeX = std::max(0, PixelWidth - c.width());
        ScrollRangeY = std::max(0, PixelHeight - c.height());
        // The view takes the size of the content it scrolls over.
        View()->SetScrollRange(PixelWidth, PixelHeight);
    }
    View()->SetScrollPos(0, 0);
    if (!g_painting) View()->Invalidate();
}

void TDisplayWindow::EvSize(int width, int height) {
    // A minimised window has no client area to fit.
    if (width <= 0 || height <= 0) return;
    AdjustScroller();
    if (View()) View()->Invalidate();
}

void TDisplayWindow::EvSetFocus() { UpdatePalette(true); }

void TDisplayWindow::EvPaletteChanged(bool caused_by_this_window) {
    if (!caused_by_this_window) UpdatePalette(true);
}

void TDisplayWindow::EvEraseBkgnd(platform::DC& dc, const platform::Rect& rect) {
    if (back_changed) {
        BkgndBrush = platform::Color{static_cast<std::uint8_t>(back_r), static_cast<std::uint8_t>(back_g),
                                     static_cast<std::uint8_t>(back_b)};
        dc.SelectBrush(background());
        back_changed = 0;
        if (View()) View()->Invalidate();
    }
    dc.FillRect(rect, background());
}

void TDisplayWindow::Paint(platform::DC& dc, bool /*erase*/, const platform::Rect& rect) {
    if (prep_image) {
        prep_image = 0;
        g_painting = true;
        image_prepare();
        g_painting = false;
    }
    // Each fill below names the background colour itself: no brush to select.
    if (Bitmap && Bitmap->valid()) {
        if (Fit) {
            dc.StretchDib(rect, *Bitmap);
        } else {
            dc.DrawDib(0, 0, *Bitmap);
            // The background beside and below the picture.
            if (rect.right > PixelWidth) {
                dc.FillRect({std::max(rect.left, PixelWidth), rect.top, rect.right, rect.bottom}, background());
            }
            if (rect.bottom > PixelHeight) {
                dc.FillRect({rect.left, std::max(rect.top, PixelHeight), std::min(rect.right, PixelWidth), rect.bottom},
                            background());
            }
        }
    } else {
        dc.FillRect(rect, background());
    }

    const PlaneView shown = image;
    image.fred3 = &image_int;
    if (!photometry && !pick_star) platform::set_cursor(platform::Cursor::Arrow);

    if (picked_star == 1 && pick_star == 1) {
        int cx = pick_xcent, cy = pick_ycent;
        if (binned) {
            cx /= 2;
            cy /= 2;
        }
        dc.SelectPen(platform::Color{0, 255, 0}, 1);
        dc.MoveTo(cx, cy - 20);
        dc.LineTo(cx, cy + 20);
        dc.MoveTo(cx - 20, cy);
        dc.LineTo(cx + 20, cy);
        centre_it = 1;
        cur_rad = star_mask;
    }
    build_histogram(shown);
}

bool TDisplayWindow::PointToImage(int x, int y, int& col, int& row) const {
    if (!Bitmap || !Bitmap->valid() || x < 0 || y < 0) return false;
    // Window point to bitmap pixel: the fitted bitmap is stretched over the client area.
    long bx = x, by = y;
    if (Fit && View()) {
        const platform::Rect c = View()->ClientRect();
        if (c.width() <= 0 || c.height() <= 0) return false;
        bx = static_cast<long>(x) * PixelWidth / c.width();
        by = static_cast<long>(y) * PixelHeight / c.height();
    }
    if (bx >= PixelWidth || by >= PixelHeight) return false;
    // Bitmap pixel to sample: the resampled and enlarged bitmaps cover the frame at their own scale.
    col = static_cast<int>(bx * width1 / PixelWidth);
    row = static_cast<int>(by * height1 / PixelHeight);
    return col < width1 && row < height1;
}

void TDisplayWindow::ShowPointerReadout(int x, int y) {
    if (!View()) return;
    int col = 0, row = 0;
    if (!PointToImage(x, y, col, row)) {
        View()->SetStatusText("");
        return;
    }
    const unsigned short v = image_int[static_cast<long>(row) * width1 + col];
    View()->SetStatusText("x " + std::to_string(col) + "   y " + std::to_string(row) + "   value " + std::to_string(v));
}

void CmFit() {
    TDisplayWindow* w = display_window();
    if (photometry || !w) return;
    w->Fit = !w->Fit;
    if (w->Fit) {
        // Switching from the RZ geometry keeps its bitmap, stretched, until the next refresh.
        Geo = 0;
        if (Big) {
            Big = 0;
            w->image_prepare();
        }
    }
    w->AdjustScroller();
}

void CmGeo() {
    if (photometry) return;
    Geo = !Geo;
    if (Geo && display_window()) {
        display_window()->Fit = 0;
        Big = 0;
    }
    ::image_prepare();
    PaintIt();
}

void CmBig() {
    if (photometry) return;
    Big = !Big;
    if (Big && display_window()) {
        display_window()->Fit = 0;
        Geo = 0;
    }
    ::image_prepare();
    PaintIt();
}

void CmColPal() {
    colour_palette = !colour_palette;
    ::image_prepare();
    PaintIt();
}

void CmStretchPal() {
    stretch_palette = !stretch_palette;
    ::image_prepare();
    PaintIt();
}

void CmCopy() {
    // The picture with its colour table; the host has no metafile or palette formats.
    TDisplayWindow* w = display_window();
    if (!w || !w->Dib || !w->Dib->valid()) return;
    platform::set_clipboard_image(*w->Dib);
}

void CmMirror() {
    show_wait_cursor();
    mirror_image(image, trial);
    ::image_prepare();
    restore_cursor();
}

void PaintIt() {
    if (TDisplayWindow* w = display_window()) w->PaintIt();
}

platform::CommandState CeCopy() {
    const TDisplayWindow* w = display_window();
    return {w && w->Dib != nullptr, false};
}
platform::CommandState CeFit() {
    const TDisplayWindow* w = display_window();
    return {true, w && w->Fit != 0};
}
platform::CommandState CeGeo() { return {binned != 0, Geo != 0}; }
platform::CommandState CeBig() { return {binned != 0, Big != 0}; }
platform::CommandState CeColPal() { return {true, colour_palette != 0}; }
platform::CommandState CeStretchPal() { return {true, stretch_palette != 0}; }

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    g_painting, g_display};
}  // namespace
