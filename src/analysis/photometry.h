// Aperture photometry: the modeless "PHOTOMETRY" dialog, while which clicks on
// the image measure the object, the comparison star and the background as sums
// of the samples in a square mask, and the magnitude difference of the two
// stars. The clicks and pointer moves arrive through the main window's mouse
// handlers, which store the positions and sums (display/mouse.h).
#pragma once
#include <string>

#include "platform/dialog.h"

// ---- Photometry state owned here (the positions and sums are with the mouse) ----
extern int back_select;   // the background has been chosen as the target at least once in this run (0)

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

// The open photometry dialog, if any.
TPHDialog* photometry_dialog();
