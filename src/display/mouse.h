// Clicks and pointer moves on the main window's picture. The handlers are the
// main window's EvLButtonUp, EvRButtonUp and EvMouseMove (and CmFocusFrame,
// which arms the focus-frame click); they serve five modes that other commands
// switch on: row profile (row_plot), photometry, guide-star pick (pick_star),
// focus-frame placement (focus_frame) and merging. This header holds the
// globals the clicks write for the photometry, row-profile and merge tools and
// the pointers through which the clicks have those tools' dialogs redrawn.
//
// Points are client coordinates of the window as the event delivers them; on
// the 150 % display a click is divided back to image coordinates (2/3).
#pragma once
#include "core/state.h"
#include "platform/dialog.h"
#include "platform/main_view.h"

// ---- The tools that take clicks on the picture ----
// Each owner sets its handlers (analysis/ the row profile and photometry,
// process/ merging); the mouse finds the image point, refined onto a star
// where the mode asks for it, and hands it over.
struct PictureClicks {
    void (*row)(int y) = nullptr;                                                     // row profile: the row clicked
    void (*photometry)(const unsigned short* plane, int x, int y) = nullptr;          // photometry: a measuring click
    void (*photometry_pointer)(const unsigned short* plane, int x, int y) = nullptr;  // photometry: the pointer over (x, y)
    bool (*photometry_refuses)(const unsigned short* plane, int x, int y) = nullptr;  // photometry: a centred click refused there (it says why)
    void (*merge)(const unsigned short* plane, int x, int y) = nullptr;               // merging: the star marked
};
extern PictureClicks picture_clicks;

// The texts the clicks show through message 50.
inline constexpr char kOutsideImageText[] = "Sorry, outside Image area - try again\n\nx position = %5d\ny position = %5d";
inline constexpr char kPositionText[] = "x position = %5d\ny position = %5d";

// Limits of the focus frame's origin, so the 128 × 128 frame stays on the sensor.
constexpr int kFocusXMin = 3, kFocusXMax = 622;    // columns
constexpr int kFocusYMin = 1, kFocusYMax = 162;    // field rows

// Sets focus_x, focus_y for a click at image point (x, y) of the current
// geometry, within the limits above.
void place_focus_frame(int x, int y);

void CmFocusFrame();   // arms the focus-frame click
void CmPickStar();     // switches the guide-star pick mode
platform::CommandState CePickStar();
