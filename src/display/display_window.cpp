// The main window's side of the display pipeline: the refresh, reading the
// display file back, the palette and scrolling, painting the picture with the
// picked-star cross, and the display-option, copy and mirror commands.
#include <algorithm>
#include <cstring>
#include <memory>

#include "analysis/histogram.h"
#include "core/messages.h"
#include "display/display.h"
#include "platform/host.h"
#include "ui/main_window.h"

namespace {
// Set while the window paints: a refresh run from the paint needs no second paint.
bool g_painting = false;
}  // namespace

void TNoct_rz4Window::image_prepare() {
    if (!blink_it) DisplayImage();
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

void TNoct_rz4Window::write_bitmap() { write_display_file(); }

bool TNoct_rz4Window::LoadBitmapFile(const char* name) {
    auto dib = std::make_unique<platform::Dib>();
    if (!name || !read_display_bmp(display_path(name), *dib)) {
        // The previous picture, bitmap and palette stay.
        messages(32);
        return false;
    }
    SetupFromDib(std::move(dib));
    return true;
}

void TNoct_rz4Window::SetupFromDib(std::unique_ptr<platform::Dib> dib) {
    if (!dib || !dib->valid()) return;
    Dib = std::move(dib);
    Palette = std::make_unique<std::array<platform::Color, 256>>(Dib->palette);
    // The device bitmap: the picture's indices shown through the window's palette.
    Bitmap = std::make_unique<platform::Dib>(*Dib);
    Bitmap->palette = *Palette;
    PixelWidth = Dib->width;
    PixelHeight = Dib->height;
    Colors = static_cast<unsigned short>(Dib->colors);
    UpdatePalette(true);
    AdjustScroller();
}

bool TNoct_rz4Window::UpdatePalette(bool /*alwaysRepaint*/) {
    if (!Palette) return false;
    // The display is not palettised: each picture carries its own colour table,
    // so realising changes no system palette and nothing needs recolouring.
    return true;
}

void TNoct_rz4Window::AdjustScroller() {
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

void TNoct_rz4Window::EvSize(int width, int height) {
    // A minimised window has no client area to fit.
    if (width <= 0 || height <= 0) return;
    AdjustScroller();
    if (View()) View()->Invalidate();
}

void TNoct_rz4Window::EvSetFocus() { UpdatePalette(true); }

void TNoct_rz4Window::EvPaletteChanged(bool caused_by_this_window) {
    if (!caused_by_this_window) UpdatePalette(true);
}

void TNoct_rz4Window::EvEraseBkgnd(platform::DC& dc, const platform::Rect& rect) {
    if (back_changed) {
        BkgndBrush = platform::Color{static_cast<std::uint8_t>(back_r), static_cast<std::uint8_t>(back_g),
                                     static_cast<std::uint8_t>(back_b)};
        dc.SelectBrush(BkgndBrush);
        back_changed = 0;
        if (View()) View()->Invalidate();
    }
    dc.FillRect(rect, BkgndBrush);
}

void TNoct_rz4Window::Paint(platform::DC& dc, bool /*erase*/, const platform::Rect& rect) {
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
                dc.FillRect({std::max(rect.left, PixelWidth), rect.top, rect.right, rect.bottom}, BkgndBrush);
            }
            if (rect.bottom > PixelHeight) {
                dc.FillRect({rect.left, std::max(rect.top, PixelHeight), std::min(rect.right, PixelWidth), rect.bottom},
                            BkgndBrush);
            }
        }
    } else {
        dc.FillRect(rect, BkgndBrush);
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

void TNoct_rz4Window::CmFit() {
    if (photometry) return;
    Fit = !Fit;
    if (Fit) {
        // Switching from the RZ geometry keeps its bitmap, stretched, until the next refresh.
        Geo = 0;
        if (Big) {
            Big = 0;
            image_prepare();
        }
    }
    AdjustScroller();
}

void TNoct_rz4Window::CmGeo() {
    if (photometry) return;
    Geo = !Geo;
    if (Geo) {
        Fit = 0;
        Big = 0;
    }
    image_prepare();
    AdjustScroller();
}

void TNoct_rz4Window::CmBig() {
    if (photometry) return;
    Big = !Big;
    if (Big) {
        Fit = 0;
        Geo = 0;
    }
    image_prepare();
    AdjustScroller();
}

void TNoct_rz4Window::CmColPal() {
    colour_palette = !colour_palette;
    image_prepare();
    AdjustScroller();
}

void TNoct_rz4Window::CmStretchPal() {
    stretch_palette = !stretch_palette;
    image_prepare();
    AdjustScroller();
}

void TNoct_rz4Window::CmCopy() {
    // The picture with its colour table; the host has no metafile or palette formats.
    if (!Dib || !Dib->valid()) return;
    platform::set_clipboard_image(*Dib);
}

void TNoct_rz4Window::CmMirror() {
    show_wait_cursor();
    mirror_image(image, trial);
    image_prepare();
    restore_cursor();
}
