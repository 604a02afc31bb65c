// The telescope dialogs, both modeless: the move-telescope dialog for an LX200
// mount (go-to by catalogue number, planet or typed coordinates, press-and-hold
// moves, the focuser, the mount's object text) and the small dialog that moves
// the mount through the autoguider socket's relays.
#pragma once

#include <string>

#include "platform/dialog.h"

// ---- The numbers last read from the move-telescope dialog ----
extern int set_Messier;   // Messier number (default 0)
extern int set_CNGC;      // NGC number (default 0)
extern int set_RAhr, set_RAmin;     // right ascension hours, minutes (default 0)
extern int set_Decdeg, set_Decmin;  // declination degrees (signed), minutes (default 0)

// The telescope command: prepares the link when it has not been, then opens
// the socket dialog (telescope 'b') or the move-telescope dialog. Every call
// opens a new window.
void CmControl();

// A whole decimal number, optionally signed and surrounded by blanks; false for
// an empty text, letters, trailing characters or a number out of int's range.
bool parse_whole_number(const std::string& text, int& value);

class TMTDialog : public platform::TDialog {
public:
    TMTDialog();
    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvScroll(int id, platform::ScrollCode code, int pos) override;
    void EvPaint(platform::DC& dc) override;

    static constexpr int kResource = 18;
    static constexpr int kMessier = 101, kCNGC = 102, kGoToObject = 103;
    static constexpr int kMercuryButton = 104, kPlutoButton = 111;   // the planets 104 … 111
    static constexpr int kRAhr = 112, kRAmin = 113, kDecdeg = 114, kDecmin = 115, kGoToCoord = 116;
    static constexpr int kInfo = 117, kMoveEW = 118, kMoveNS = 119;
    static constexpr int kSlew = 120, kFind = 121, kCentre = 122, kGuide = 123;
    static constexpr int kFocus = 124, kFast = 125, kSlow = 126;
    static constexpr int kHelp = 9, kFinished = 2;

private:
    // Shows move_error and checks the radios that match the rates in use.
    void ShowState();
    void GoToObject();
    void GoToCoordinates();
    // Reads an edit field; false when it holds no whole number.
    bool ReadNumber(int id, int& value) const;
};

class TCBDialog : public platform::TDialog {
public:
    TCBDialog();
    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvScroll(int id, platform::ScrollCode code, int pos) override;

    static constexpr int kResource = 19;
    static constexpr int kMoveEW = 101, kMoveNS = 102, kFinished = 2;
};
