// The camera dialog "RZ Control Interface": exposure, readout mode, multiple,
// continuous and series options, self-guiding, calibration and saving switches,
// the filter wheel, and focus mode. Every control acts on the shared settings
// directly, so a change stays in force even when the dialog is cancelled.
#pragma once
#include "platform/dialog.h"

class THVDialog : public platform::TDialog {
public:
    THVDialog();
    static constexpr int kResource = 7;

    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvScroll(int id, platform::ScrollCode code, int pos) override;
    void EvPaint(platform::DC& dc) override;

    // Focus mode: repeated focus frames until Stop, a left click or Cancel.
    void Start();
    // Takes over the typed exposure value (when allowed) and rewrites the fields.
    void Refresh();

private:
    void ShowState();      // check boxes, radio buttons and read-only fields from the settings
    void SelfGuideNext();
    void MatchingDark();
    void SelfGuideModeFlags();
    void FilterWheel(int id);
    int not_pressed = 1;
};

// The help text of the dialog's Help button.
extern const char kCameraHelpText[];
// The unit word of an exposure range letter ("thousandths" … "minutes").
const char* exposure_unit_word(char range);
