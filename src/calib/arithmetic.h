// Plane arithmetic (subtraction, averaging, restoring the even rows) and the
// undo copy that every undoable operation takes first. The Undo command itself
// is undo_restore_option in display/image_change.h (command 9, Ctrl+U).
//
// Every routine works on the first `intlength` samples of its planes (at most
// a whole plane), or on the width1 × height1 frame where it goes row by row.
#pragma once

// image := image − trial where trial is below image, else 0.
void do_subtract_image(unsigned short* fredptr, unsigned short* trialptr);
// image := (image + trial) / 2, truncated.
void do_average_image(unsigned short* fredptr, unsigned short* trialptr);
// Copies the even rows 0, 2, 4, … of the trial plane into the image plane (the
// first field of a self-guided full-resolution exposure). The last argument is
// accepted for the callers' sake and does not change what is copied.
void do_add_image(unsigned short* fredptr, unsigned short* trialptr, int highres21_selfguide);

// Copies the plane `image` designates into the plane `undo` designates, then
// binds `image` to image_int and `undo` to undo_int. Called first by every
// operation that changes the image and can be undone; a main-window handler
// calls it as it stands.
void undo_save_option();
