// Whole-plane copies between the image plane and the undo and trial planes.
// Each copies the first `intlength` samples (the current geometry's frame and
// the four samples after it).
#pragma once

// Undo plane := image plane.
void undo_image(unsigned short* fredptr, unsigned short* undoptr);
// Image plane := undo plane.
void restore_image(unsigned short* fredptr, unsigned short* undoptr);
// Image plane := trial plane.
void copy_image(unsigned short* fredptr, unsigned short* trialptr);
// Trial plane := image plane.
void backup_image(unsigned short* fredptr, unsigned short* trialptr);

// True when the plane carries the label signature (samples 4 and 5 sum to 34):
// rows 0 … 9 then hold the label band, which filters leave as it is.
bool has_label_band(const unsigned short* plane);
