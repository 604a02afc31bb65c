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

// ---- Photometry (written by clicks and pointer moves) ----
extern char ph_object;                   // what the next click measures: 'o' object, 'c' comparison, else background ('o')
extern int obj_x, obj_y;                 // object position; in row-plot mode obj_y is the row to profile (0, 0)
extern int comp_x, comp_y;               // comparison-star position (0, 0)
extern int back_x, back_y;               // background position (0, 0)
extern long obj_val, comp_val, back_val; // sums of the samples in the square of radius cur_rad there (0)
extern int obj_sat, comp_sat, back_sat;  // that square held a saturated sample (65535): the sum is too low (0)
extern int mast_x, mast_y;               // the pointer's position over the image (0, 0)
extern long mast_val;                    // the sample under the pointer (0)

// ---- Merging (the marked star's positions are orig_x … merge_y of calib/accumulate.h) ----
extern int orig;                         // 1: clicks mark the star in the first image (orig_x, orig_y), 0: in the second (0)
extern int merge_centre;                 // refine each merge click onto the star (0)
extern PlaneView extfredptr;             // the shown plane at the last merge click (unbound)
extern PlaneView exttrialptr;            // the work plane at the last merge click (unbound)

// ---- The tool dialogs a click redraws, while they are open (null otherwise) ----
extern platform::TDialog* TRH;           // the row-profile dialog; its paint draws row obj_y
extern platform::TDialog* TPH;           // the photometry dialog
extern platform::TDialog* TAD;           // the merge dialog

// The texts the clicks show through message 50.
inline constexpr char kOutsideImageText[] = "Sorry, outside Image area - try again\n\nx position = %5d\ny position = %5d";
inline constexpr char kPositionText[] = "x position = %5d\ny position = %5d";
inline constexpr char kSaturatedStarText[] =
    "Sorry, this star is saturated - nothing measured.\n\nA sample in the mask reaches 65535, so neither the "
    "star's centre nor its brightness can be measured. Choose another star or take a shorter exposure."
    "\n\nx position = %5d\ny position = %5d";

// Limits of the focus frame's origin, so the 128 × 128 frame stays on the sensor.
constexpr int kFocusXMin = 3, kFocusXMax = 622;    // columns
constexpr int kFocusYMin = 1, kFocusYMax = 162;    // field rows

// Sets focus_x, focus_y for a click at image point (x, y) of the current
// geometry, within the limits above.
void place_focus_frame(int x, int y);

// Sum of the samples of `plane` in the square of radius `rad` around (x, y),
// counting only the part of the square that lies on the current frame.
long square_sum(const unsigned short* plane, int x, int y, int rad);
// Whether that part of the square holds a saturated sample (65535).
bool square_saturated(const unsigned short* plane, int x, int y, int rad);
void CmFocusFrame();   // arms the focus-frame click
void CmPickStar();     // switches the guide-star pick mode
platform::CommandState CePickStar();
