// Aperture photometry: the modeless "PHOTOMETRY" dialog, while which clicks on
// the image measure the object, the comparison star and the background as sums
// of the samples in a square mask, and the magnitude difference of the two
// stars. The clicks and pointer moves arrive from the main window's mouse
// handlers (display/mouse.h) at the image point they found; what they
// measure is kept here.
#pragma once
#include <string>

#include "platform/dialog.h"

// ---- User state of photometry: the choices and measurements the "PHOTOMETRY" dialog shows ----
extern int back_select;                  // the background has been chosen as the target at least once in this run (0)
extern char ph_object;                   // what the next click measures: 'o' object, 'c' comparison, else background ('o')
extern int obj_x, obj_y;                 // object position; in row-plot mode obj_y is the row to profile (0, 0)
extern int comp_x, comp_y;               // comparison-star position (0, 0)
extern int back_x, back_y;               // background position (0, 0)
extern long obj_val, comp_val, back_val; // sums of the samples in the square of radius cur_rad there (0)
extern int obj_sat, comp_sat, back_sat;  // that square held a saturated sample (65535): the sum is too low (0)
extern int mast_x, mast_y;               // the pointer's position over the image (0, 0)
extern long mast_val;                    // the sample under the pointer (0)
extern platform::TDialog* TPH;           // the modeless photometry dialog while open, which a click redraws (null)

// Sum of the samples of `plane` in the square of radius `rad` around (x, y),
// counting only the part of the square that lies on the current frame.
long square_sum(const unsigned short* plane, int x, int y, int rad);
// Whether that part of the square holds a saturated sample (65535).
bool square_saturated(const unsigned short* plane, int x, int y, int rad);

// The box a right click on a saturated star shows (message 50).
inline constexpr char kSaturatedStarText[] =
    "Sorry, this star is saturated - nothing measured.\n\nA sample in the mask reaches 65535, so neither the "
    "star's centre nor its brightness can be measured. Choose another star or take a shorter exposure."
    "\n\nx position = %5d\ny position = %5d";

// The magnitude difference of object and comparison with the background
// taken off both: "%2.2f", or "" when it cannot be formed (a sum of 0, or a
// background not below both star sums).
std::string magnitude_text(long obj, long comp, long back);

// What follows a value or magnitude difference measured over a saturated
// sample (65535): the star's sum is too low, so the number is only a limit.
inline constexpr char kSaturatedMark[] = " saturated";
// A value as the dialog shows it: "%7.0f", marked when saturated.
std::string value_text(double value, bool saturated);
// magnitude_text, marked when a measurement it comes from was saturated.
std::string marked_magnitude_text(long obj, long comp, long back, bool saturated);

// "PHOTOMETRY" (resource 10).
class TPHDialog : public platform::TDialog {
public:
    TPHDialog();
    void EvCommand(int id) override;
    void EvPaint(platform::DC& dc) override;
    void EvClosed(int result) override;
    // Rewrites every field from the globals and sets the two radio groups.
    void ShowValues();
    void PHKill();
    void Dialog10Help();

    static constexpr int kResource = 10;
    static constexpr int kObject = 101, kComparison = 102, kBackground = 103;
    static constexpr int kObjX = 104, kObjY = 105, kCompX = 106, kCompY = 107, kBackX = 108, kBackY = 109;
    static constexpr int kObjValue = 110, kCompValue = 111, kBackValue = 112, kMagnitude = 113;
    static constexpr int kMask5 = 114, kMask7 = 115, kMask9 = 116, kMask1 = 117, kMask13 = 118, kMask17 = 119;
    static constexpr int kCursorX = 1018, kCursorY = 1019, kCursorValue = 1020;
    static constexpr int kFinished = 2, kHelp = 9;
};

// "&Photometry of Image": starts photometry.
void CmPhotometry();
