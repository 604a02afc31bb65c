// The vertical smoothing filter: averages every row with its neighbour, below
// on one run and above on the next, to hide the brightness step between the
// two interlaced fields.
#pragma once

extern int venetian_flipflop;  // direction of the next smoothing: toggled before each run, 1 = with the row below

// Smooths `plane` in place over the current geometry. `undo` first becomes a
// copy of the plane and is the source of the pass. The label band (rows 0..9
// of a labelled plane) and the last column are left as they were. Appends
// "Vertical Smoothing Filter" to the history.
void venetian_blind(unsigned short* plane, unsigned short* undo);

// The pass alone: smooths `plane` from its copy `undo`, toggling the direction.
void venetian_pass(unsigned short* plane, const unsigned short* undo);

// One pass on a plane of `width` × `height` from its copy: each row from
// `first_row` on with the row below (`with_row_below`) or above, over columns
// 0 … width − 2. The row without a neighbour and the last column keep their values.
void smooth_rows(unsigned short* plane, const unsigned short* copy, int width, int height, int first_row,
                 bool with_row_below);
