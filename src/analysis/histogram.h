// The histogram of display values: the background level most_pop that the
// gamma palette, the background stretch and photometry use, and the modeless
// "Histogram of Current Image" dialog that charts the counts.
#pragma once
#include "core/state.h"
#include "display/histogram_values.h"
#include "platform/dialog.h"

#include <string>

// The crowded-value list the dialog shows (workfld2): the heading and up to 15
// lines "%03d  %6ld\n" of the values whose bars are cut (count 1055 or more).
std::string histogram_list();

// The dialog (resource 5): Close (101) and Help (9), the chart painted on it.
class THistDialog : public platform::TDialog {
public:
    THistDialog();
    void EvCommand(int id) override;
    void EvPaint(platform::DC& dc) override;
    void EvClosed(int result) override;
    // Draws the axis, the ticks, the bars and the list.
    void HistDraw(platform::DC& dc);
    void HistKill();
    void Dialog1Help();

    static constexpr int kResource = 5;
    static constexpr int kClose = 101;
    static constexpr int kHelp = 9;
};

// "&Histogram": opens the histogram dialog unless it is open.
void CmHistogram();

// The open histogram dialog, if any (hist_already).
THistDialog* histogram_dialog();
