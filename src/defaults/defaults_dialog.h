// The "Set Program Defaults" dialog: edits most persisted settings in place.
// Every control acts at once on its global; "Save Changes" ends with OK (the
// caller then writes the settings file), "Cancel" ends without saving.
#pragma once
#include <string>

#include "platform/dialog.h"

class TINIDialog : public platform::TDialog {
public:
    TINIDialog();

    void EvInitDialog() override;
    void EvCommand(int id) override;

    // "Set Manually": the twelve guiding numbers into their globals.
    void GetSlewx();
    // "Set Filter Details": the number of filters and the eight names.
    void SetFilters();
    // "Set AutoSave Dir": the auto-save folder, made when missing.
    void SetSubDir();
    // "Set Scale": the guiding graph's pixel scale; a text that is not a
    // scale is refused with a message and the scale stays.
    void SetPixelScale();
    // Writes every control from the globals. Runs when the dialog opens and at
    // the end of every handler, so text typed into an edit and not applied
    // with its button is gone after the next click.
    void Repaint();

    static constexpr int kResource = 17;

    // Controls.
    static constexpr int kSwapNS = 17102, kSwapEW = 17103, kApplyCorrection = 17104, kDebugMode = 17105;
    static constexpr int kLosmandy = 17110, kFocusDelay = 17111, kUseSaved = 17112;
    static constexpr int kBacklashX = 17114, kBacklashY = 17115, kSlewX = 17116, kSlewY = 17117;
    static constexpr int kSetManually = 17118;
    static constexpr int kBackRed = 17120, kBackLight = 17121, kBackDark = 17122;
    static constexpr int kFitsSbig = 17123;
    static constexpr int kLX200 = 17127, kSocket = 17128, kNoScope = 17129;
    static constexpr int kIndiScope = 17150;   // the mount behind an INDI server
    static constexpr int kMask7 = 17130, kMask8 = 17131, kMask9 = 17132, kMask11 = 17133, kMask13 = 17134,
                         kMask15 = 17135;
    static constexpr int kHystX = 17136, kHystY = 17137, kIgnoreSmall = 17138, kDisableInterrupts = 17139;
    static constexpr int kAutoSaveDir = 17147, kSetAutoSaveDir = 17148;
    static constexpr int kFilterWheel = 17151, kFilterPort = 17152;
    static constexpr int kDelay10 = 17153, kDelay15 = 17154, kDelay20 = 17155;
    static constexpr int kLastNum = 17157;
    static constexpr int kCom1 = 17161, kCom2 = 17162;
    static constexpr int kMaxFilters = 17168, kSetFilters = 17170, kFilterName1 = 17171;
    static constexpr int kGuiderSlewX = 17180, kGuiderSlewY = 17181, kGuiderBacklashX = 17182,
                         kGuiderBacklashY = 17183, kGuiderHystX = 17184, kGuiderHystY = 17185;
    static constexpr int kTrain1 = 17186, kTrain2 = 17187, kTrain4 = 17188, kTrain8 = 17189;
    static constexpr int kGuiderTrain1 = 17190, kGuiderTrain2 = 17191, kGuiderTrain4 = 17192, kGuiderTrain8 = 17193;
    // The guiding graph's pixel scale (kept in the desktop preferences, not the settings file).
    static constexpr int kPixelScale = 17194, kSetPixelScale = 17195;

private:
    // Tells the user why a folder text was refused; the folder stays as it was.
    void RefuseFolder(const std::string& text, const std::string& why);
};

// The dialog's template: caption, size and controls.
platform::DialogTemplate ini_dialog_template();

// A number typed into an edit: optional blanks, an optional sign and decimal
// digits, within lo … hi; anything else counts as 0.
long parse_dialog_number(const std::string& text, long lo, long hi);
