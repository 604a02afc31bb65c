// The Filters menu: the six kernel convolutions, the gradient filter, the
// unsharp mask and the conditional median, with their dialogs. (The vertical
// smoothing is in process/vertical_smoothing.h.)
#pragma once
#include "platform/dialog.h"

// Convolves the shown image with kernel `masknum` (radius 1 or 2, divided by
// `divisor`), with its undo copy, the progress window and the refresh; the
// handlers below add their history lines.
void run_enhance(int rad, int masknum, int divisor, const char* history = nullptr);

void highlow_enhance();
void highhigh_enhance();
void smoothsharp_enhance();
void gaussian_enhance();
void lowpass_enhance();
void basrelief_enhance();

// Removes a background gradient estimated from four 40 × 40 corner patches.
void gradient_filter(unsigned short* plane);
void gradient_enhance();

// "Unsharp Mask Filter": radius (white) 1 … 7 and power (black) 1 … 7 by arrows.
class TUnsharpDialog : public platform::TDialog {
public:
    TUnsharpDialog();
    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvScroll(int id, platform::ScrollCode code, int pos) override;
    static constexpr int kResource = 1;
    static constexpr int kRadiusBar = 101, kPowerBar = 102, kRadiusText = 103, kPowerText = 104, kHelp = 9;
};

// "Median Filter": radius (white) 1 … 3 and power in tenths (black) 1 … 10 by arrows.
class TMedianDialog : public platform::TDialog {
public:
    TMedianDialog();
    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvScroll(int id, platform::ScrollCode code, int pos) override;
    static constexpr int kResource = 4;
    static constexpr int kRadiusText = 101, kPowerText = 102, kRadiusBar = 103, kPowerBar = 104, kHelp = 9;
};

void unsharp_enhance();
void median_enhance();
// The median filter's work on `plane` through `work` with radius white and
// power black × 0.1 (the label band and the borders stay).
void run_median_enhance(unsigned short* plane, unsigned short* work);
