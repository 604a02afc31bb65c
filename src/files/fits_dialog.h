// "FITS DETAILS": the modal editor of the FITS header values, used before a
// FITS save and by the two header-text commands. Continue stores the edits and
// ends with 1; Abort ends with 2 and leaves the texts alone. The two check
// boxes change their flags at once, whatever the dialog ends with.
#pragma once
#include <string>

#include "platform/dialog.h"

class TFITSDialog : public platform::TDialog {
public:
    TFITSDialog();
    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvScroll(int id, platform::ScrollCode code, int pos) override;
    void EvPaint(platform::DC& dc) override;

    int Hour() const { return hour_; }

    static constexpr int kResource = 14;
    enum : int {
        kContinue = 1,
        kAbort = 2,
        kObject = 101,
        kObserver = 102,
        kDate = 103,
        kTelescope = 104,
        kInstrument = 105,
        kComments = 106,
        kHistory = 107,
        kEightBit = 108,
        kOrigin = 109,
        kTime = 110,
        kHourBar = 111,
        kHourText = 112,
        kFocalLen = 113,
        kAperture = 114,
        kFilter = 115,
        kExposure = 116,
        kUnsigned = 117,
    };

private:
    void IncrementHr();
    void DecrementHr();
    void ShowValues();
    void EndDialog();
    int hour_ = 0;
};

// "%f" as the dialog shows the numbers, independent of the C locale.
std::string fits_dialog_number(double value);
