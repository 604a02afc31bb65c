// The Merging menu: dark-frame subtraction, flat fielding and averaging with a
// chosen file (through Merge_Image), and the two-image merge under the
// modeless "MERGE IMAGES" dialog, which shifts a second image onto the first by
// a star marked in both and adds or averages them.
#pragma once
#include "core/state.h"
#include "platform/dialog.h"

// ---- User state of the merge: what the "MERGE IMAGES" dialog shows and the clicks mark ----
// The marked star's positions are orig_x … merge_y of calib/accumulate.h.
extern int orig;                 // dialog's choice: 1 clicks mark the star in the first image (orig_x, orig_y), 0 in the second (0)
extern int merge_centre;         // dialog's "Centre on Star" box: refine each merge click onto the star (0)
extern PlaneView extfredptr;     // image plane: the shown plane at the last merge click, merged from (unbound)
extern PlaneView exttrialptr;    // image plane: the work plane at the last merge click, merged into (unbound)
extern platform::TDialog* TAD;   // the modeless merge dialog while open, which a click redraws (null)

class TMergeDialog : public platform::TDialog {
public:
    TMergeDialog();
    void EvCommand(int id) override;
    void EvPaint(platform::DC& dc) override;
    void EvClosed(int result) override;
    void MergeDo();
    void MergeKill();
    void SetAverage();
    void SetCentre();
    void Dialog13Help();
    static constexpr int kResource = 13;
    static constexpr int kMerge = 1, kCancel = 2, kHelp = 9, kOriginal = 101, kSecond = 102, kAverage = 103;
    static constexpr int kOrigX = 104, kMergeX = 105, kOrigY = 106, kMergeY = 107, kCentre = 108;
};

// Shifts `second` by the star's move from (ox, oy) to (tx, ty) onto `first`
// and adds (at most 65535) or averages them into `first`; then copies `first`
// into `second`. Rows from the label band on (10 when either plane carries it).
void do_merge(unsigned short* second, unsigned short* first, int ox, int oy, int tx, int ty, int average_them);

void Subtract_Image();
void Flat_Image();
void Average_Image();
void Add_Image();
