// The telescope dialogs, both modeless: the move-telescope dialog for an LX200
// mount (go-to by catalogue number, planet or typed coordinates, press-and-hold
// moves, the focuser, the mount's object text) and the small dialog that moves
// the mount through the autoguider socket's relays.
#pragma once

#include <string>

#include "platform/dialog.h"
#include "scope/mount_link.h"

// User state: the declination sign last read from the move-telescope dialog,
// which the dialog shows again when reopened: south, -0 degrees included (default 0).
extern int set_Decneg;

// The telescope command: prepares the link when it has not been, then opens
// the socket dialog for a link that only moves (the autoguider socket) or the
// move-telescope dialog. Every call opens a new window.
void CmControl();

// A whole decimal number, optionally signed and surrounded by blanks; false for
// an empty text, letters, trailing characters or a number out of int's range.
bool parse_whole_number(const std::string& text, int& value);

// The text the move-telescope dialog shows for a position read from the mount.
std::string position_text(const scope::Position& p);

class TMTDialog : public platform::TDialog {
public:
    // The dialog drives `link`; made without one, the LX200 link.
    explicit TMTDialog(scope::MountLink& link);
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
    static constexpr int kStop = 127, kReadPosition = 128, kPosition = 129;
    static constexpr int kHelp = 9, kFinished = 2;

private:
    scope::MountLink& link_;
    // Shows move_error and checks the radios that match the rates in use.
    void ShowState();
    void GoToObject();
    void GoToCoordinates();
    void ReadPosition();
    // Reads an edit field; false when it holds no whole number.
    bool ReadNumber(int id, int& value) const;
};

class TCBDialog : public platform::TDialog {
public:
    // The dialog drives `link`; made without one, the autoguider socket's relays.
    explicit TCBDialog(scope::MountLink& link);
    TCBDialog();
    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvScroll(int id, platform::ScrollCode code, int pos) override;

    static constexpr int kResource = 19;
    static constexpr int kMoveEW = 101, kMoveNS = 102, kStop = 103, kFinished = 2;

private:
    scope::MountLink& link_;
};
