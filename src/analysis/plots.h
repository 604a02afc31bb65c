// The row profile and the 3-D intensity plot: two modeless dialogs that draw
// samples of the plane shown when they were opened. The profile follows the
// row clicked on the main window; the 3-D plot is drawn once, row by row, into
// an off-screen bitmap and afterwards repainted from it.
#pragma once
#include <memory>

#include "platform/dialog.h"

// ---- User state of the plots (row_plot is with the interaction modes; the profiled row obj_y with photometry) ----
extern platform::TDialog* TRH;   // the modeless row-profile dialog while open, which a click redraws; its paint draws row obj_y (null)
extern int intensity_plot;       // mode: 1 while the 3-D dialog is open; neither plot opens meanwhile (0)

// "INTENSITY PROFILE OF ONE ROW" (resource 12): Finished (2), Help (9), the row in edit 101.
class TRowDialog : public platform::TDialog {
public:
    TRowDialog();
    void EvCommand(int id) override;
    void EvPaint(platform::DC& dc) override;
    void EvClosed(int result) override;
    // Draws the profile of row obj_y of externptr and shows the row number.
    void IntDraw(platform::DC& dc);
    void RowKill();
    void Dialog12Help();

    static constexpr int kResource = 12;
    static constexpr int kFinished = 2;
    static constexpr int kHelp = 9;
    static constexpr int kRow = 101;
};

// "3-D Intensity Plot" (resource 11): Finished (2), Help (9).
class T3DDialog : public platform::TDialog {
public:
    T3DDialog();
    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvPaint(platform::DC& dc) override;
    void EvClosed(int result) override;
    void IntKill();
    void Dialog11Help();

    int fst = 1;                                  // 1 until the plot has been drawn
    int T3Dwidth = 644, T3Dheight = 384;          // the off-screen bitmap's size
    std::unique_ptr<platform::MemoryBitmap> mdc;  // the off-screen bitmap and its DC

    static constexpr int kResource = 11;
    static constexpr int kFinished = 2;
    static constexpr int kHelp = 9;
    static constexpr int kFirstRow = 6, kLastRow = 127;

private:
    int next_row_ = kFirstRow;   // the plot row the next paint draws
    int last_ = 0;               // height of the last segment drawn; carries from row to row
};

// "Intensity Plot of Current R&ow" and "3-D &Intensity Plot".
void CmRowInt();
void Cm3D();
