// Blink comparison: a comparison image loaded from a file into the comparison
// plane, and the modeless blink dialog that flips the main window between the
// current image and the comparison, or shows how much they differ.
#pragma once
#include "platform/dialog.h"

// (blinking is with the interaction modes, ComparisonFileName with the file
// commands.)
extern int comparison_loaded;   // user state: a comparison file has been loaded successfully (0; never cleared)

// How the comparison was last shown: moved by (x, y) tenths when `aligned`, so
// a star at (x, y) of the image is at (x + these / 10) of the comparison.
struct BlinkShift {
    bool aligned = false;
    int x = 0, y = 0;
};
BlinkShift blink_shift();

// What the blink dialog says about the registration.
inline constexpr char kAlignedText[] = "Aligned: shift x %+.1f, y %+.1f";
inline constexpr char kNotAlignedText[] = "Not aligned: no stars in common";

// Loads the file named by ComparisonFileName into the plane given as its byte
// view and its 16-bit view: a native raw file or one of the program's FITS
// files of the current geometry, FITS samples with the offset card 36 selects.
// 0 loaded; 11 no file object; 12 a wrong size or geometry, a file that cannot
// be read, or a header card or data block that does not match. The plane is
// changed only by a load that succeeds.
int load_comparison_file(unsigned char* comparisonptr, unsigned short* comparisonintptr);

// "Load Comparison Image": choose a file (a cancelled choice keeps the file
// named last) and load it, with message 45 or 46 when that fails.
void CmFileComparison();

// "Blink Comparison": opens the blink dialog unless it is open.
void blink_comparison();

// Internal commands the blink dialog sends: 925 shows the current image again,
// 926 the comparison, through the display reduction of the current image.
// With blink_align set the comparison is first registered on the current
// image's stars (analysis/blink_align.h) and shown moved onto them; when no
// stars match it is shown as loaded. The loaded comparison plane is not changed.
void BlinkOriginal();
void BlinkComparison();

// Shows |current − comparison| through the same reduction, scaled so that the
// largest difference is white; with Align on, against the registered
// comparison, and 0 in the border the moved comparison does not cover.
void BlinkDifference();

// The blink dialog (resource 21): 102 flips between the images, 103 shows
// their difference, 104 "Align" switches the registration (and shows the view
// again), 105 says what the registration found, 1 "Finished".
class TBLDialog : public platform::TDialog {
public:
    TBLDialog();
    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvClosed(int result) override;
    void Blink_Comparison();
    void Difference();
    void SetAlign();
    // Writes the registration's outcome into the text 105.
    void ShowAlignment();
    void BlinkKill();
    // 1 while the current image is shown, 0 while the comparison is.
    int state() const { return state_; }

    static constexpr int kResource = 21;
    static constexpr int kFlip = 102;
    static constexpr int kDifference = 103;
    static constexpr int kFinished = 1;
    static constexpr int kAlign = 104;
    static constexpr int kAlignment = 105;

private:
    int state_ = 1;
    bool showing_difference_ = false;
};
