// Clicks and pointer moves on the main window's picture. The handlers are the
// main window's EvLButtonUp, EvRButtonUp and EvMouseMove (and CmFocusFrame,
// which arms the focus-frame click); they serve five modes that other commands
// switch on: row profile (row_plot), photometry, guide-star pick (pick_star),
// focus-frame placement (focus_frame) and merging. The photometry, row-profile
// and merge tools take their clicks through handlers they hand over here.
//
// Points are client coordinates of the window as the event delivers them; on
// the 150 % display a click is divided back to image coordinates (2/3).
#pragma once
#include "core/state.h"
#include "platform/dialog.h"
#include "platform/main_view.h"

// ---- The tools that take clicks on the picture ----
// Each owner hands over its handlers (analysis/ the row profile and
// photometry, process/ merging); the mouse finds the image point, refined onto
// a star where the mode asks for it, and passes it on.
using PlaneClick = void (*)(const unsigned short* plane, int x, int y);
// Row profile: the row clicked.
void take_row_clicks(void (*row)(int y));
// Photometry: a measuring click; the pointer over (x, y); a centred click
// refused there (the handler says why).
void take_photometry_clicks(PlaneClick click, PlaneClick pointer,
                            bool (*refuses)(const unsigned short* plane, int x, int y));
// Merging: the star marked.
void take_merge_clicks(PlaneClick merge);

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
