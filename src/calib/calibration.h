// Dark-frame subtraction and flat-field correction. The exposure controller
// calls the automatic routines after each exposure when darkframe_remove or
// flatfield_remove is set; the Merging menu's flat command calls do_flat_field
// row by row.
//
// The automatic routines read the calibration file themselves, once per
// exposure command: the caller passes the plane that keeps the frame between
// the exposures of the command (the undo plane for the dark frame, the save
// plane for the flat field) and the loaded flag, and sets that flag only after
// a result of 0.
//
// Accepted calibration files, told apart by their exact length and required
// to match the current geometry (width1 × height1):
//   218080 bytes  raw 376 × 290 frame, 16-bit little-endian samples, binned
//   224640 bytes  the program's own FITS file, binned
//   872320 bytes  raw 752 × 580 frame, full
//   878400 bytes  the program's own FITS file, full (878880 as older versions wrote it)
// A FITS file must carry 16 bits per sample in card 2, two axes in card 3 and
// the geometry's width and height in cards 4 and 5; card 36 decides whether
// the signed offset 32768 is added to every sample. The frame is read into
// pixels_int first, so a file that turns out to be unacceptable leaves the
// plane as it was.
#pragma once
#include <cstddef>

// Results of the automatic routines; the caller shows message 3 or 4 (dark)
// and 5 or 6 (flat) for the two failures.
enum : short {
    kCalibDone = 0,          // corrected
    kCalibCannotOpen = 11,   // the file cannot be opened
    kCalibNotAccepted = 12,  // wrong length, wrong geometry, wrong FITS layout or a short read
};

// Subtracts the dark frame from the first intlength samples of the image
// `fredptr`: image − dark where the dark sample is below the image sample,
// else 0, so a sample never wraps round. When `darkframe_loaded` is 0 the
// frame is first read from `fileName` into the plane given as its byte view
// `darkptr` and its 16-bit view `undoptr` (one plane); otherwise that plane
// already holds it. Returns kCalibDone, kCalibCannotOpen or kCalibNotAccepted;
// after a failure the image is unchanged.
short auto_remove(int darkframe_loaded, const char* fileName, char* darkptr, unsigned short* fredptr,
                  unsigned short* undoptr);

// Flat-fields rows 2 … height1 − 2 of the image `fredptr` with the flat in
// `flatptr` / `saveptr` (one plane, read from `fileName` when
// `flatfield_loaded` is 0) and its level from flat_level. Same results as
// auto_remove.
short auto_flatfield(int flatfield_loaded, const char* fileName, char* flatptr, unsigned short* fredptr,
                     unsigned short* saveptr);

// Flat-fields row `line` of the image `fredptr` with the flat `trialptr` and
// the flat level `avg`, columns 2 … width2 − 1. For image sample v and flat
// sample f: f ≠ 0 gives v / f × avg, f = 0 keeps a non-zero v and turns v = 0
// into avg; results of 65535 and above become 65535, others are truncated
// (negative ones become 0). Rows outside the frame are left alone.
void do_flat_field(unsigned short* fredptr, unsigned short* trialptr, double avg, int line);

// The flat level: the mean of the flat's rows 10 … 19, columns 5 … width2 − 1
// (3700 samples binned, 7460 full).
double flat_level(const unsigned short* flatptr);

// Reads a calibration file of the current geometry into a plane, given as its
// byte view and its 16-bit view. Returns kCalibDone, kCalibCannotOpen or
// kCalibNotAccepted; the plane is written only once the whole file has been
// read and accepted.
short load_calibration_frame(const char* fileName, char* byteptr, unsigned short* intptr);
// The same for a file's bytes in memory (load_calibration_frame reads the file
// and calls it); kCalibNotAccepted for bytes that are not a calibration frame.
short load_calibration_bytes(const unsigned char* data, std::size_t size, char* byteptr, unsigned short* intptr);
