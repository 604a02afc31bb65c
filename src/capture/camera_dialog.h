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

    // Control ids.
    // Exit buttons.
    static constexpr int kTakePhoto = 1;
    static constexpr int kCancel = 2;
    static constexpr int kHelp = 9;
    static constexpr int kAutoGuidePhoto = 15;
    static constexpr int kGoToAutoguider = 16;
    // Exposure range radio buttons, value scroll bar and field.
    static constexpr int kRangeThousandths = 701;
    static constexpr int kRangeHundredths = 702;
    static constexpr int kRangeTenths = 703;
    static constexpr int kRangeSeconds = 704;
    static constexpr int kRangeMinutes = 705;
    static constexpr int kExposureScroll = 104;
    static constexpr int kExposureValue = 105;
    // Readout mode radio buttons.
    static constexpr int kModeBinned = 126;        // "Standard (rz410)"
    static constexpr int kModeHighResFast = 127;   // "High Res (Fast)"
    static constexpr int kModeProgressive = 128;   // "High Res(Progressive)"
    static constexpr int kModeInterlaced = 129;    // "High Res(Interlaced)"
    // Filter wheel.
    static constexpr int kFilterFirst = 12;
    static constexpr int kFilterNext = 13;
    static constexpr int kFilterPrev = 14;
    static constexpr int kFilterNumber = 10;
    static constexpr int kFilterName = 11;
    // Multiple exposures, continuous and series.
    static constexpr int kImagesScroll = 111;
    static constexpr int kImagesValue = 112;
    static constexpr int kAverageMultiple = 106;
    static constexpr int kAlternativeSlew = 115;
    static constexpr int kDelayBeforeExposure = 117;
    static constexpr int kContinuous = 118;
    static constexpr int kContinuousDelayScroll = 119;
    static constexpr int kContinuousDelayValue = 120;
    static constexpr int kSeries = 710;
    static constexpr int kAutoSave = 116;
    static constexpr int kLastFileNumber = 121;
    // Saving and calibration.
    static constexpr int kDirectory = 139;
    static constexpr int kRemoveDark = 113;
    static constexpr int kDarkFileName = 114;
    static constexpr int kApplyFlat = 122;
    static constexpr int kFlatFileName = 123;
    static constexpr int kAutoExposure = 125;
    // Focus mode.
    static constexpr int kFocusStart = 107;
    static constexpr int kFocusStop = 108;
    static constexpr int kMaxValue = 109;
    static constexpr int kStretchScroll = 124;
    static constexpr int kStretchValue = 130;
    static constexpr int kPauseFocusFrames = 132;
    static constexpr int kStretchAllImages = 131;
    // Self-guiding.
    static constexpr int kSelfGuideNext = 135;
    static constexpr int kMatchingDark = 138;
    static constexpr int kSelfGuideValue = 133;
    static constexpr int kSelfGuideUnit = 134;
    static constexpr int kGuiderFrames = 140;
    static constexpr int kSelfGuideResolution = 136;
    // Run description and guider camera state.
    static constexpr int kCameraMode = 17;
    static constexpr int kGuiderCamera = 18;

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

// What the Start button runs: focus mode, which lives above the dialog and
// sets itself here before the dialog opens (none: Start does nothing).
void set_focus_mode_runner(void (*runner)(THVDialog&));


// The help text of the dialog's Help button.
extern const char kCameraHelpText[];
// The unit word of an exposure range letter ("thousandths" … "minutes").
const char* exposure_unit_word(char range);
