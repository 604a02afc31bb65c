// Image labels: one line of text, optionally with the date and time, burnt
// into the first ten rows of the image with a built-in 8 × 10 font, and the
// signature in samples 0 … 5 by which processing recognises a labelled image.
#pragma once
#include <string>

#include "platform/dialog.h"

// ---- User state: what the label dialog shows and keeps for the next label ----
extern char txtbuffer[32];    // label text, at most 30 characters ("")
extern int auto_date;         // append the date and time to the label (1)
extern int auto_FITS_date;    // take them from the FITS header texts instead of the clock (0)

constexpr int kLabelTextMax = 30;
constexpr int kLabelRows = 10;
constexpr int kGlyphWidth = 8;
constexpr unsigned short kLabelSignature = 17;

// The ten rows of the glyph of `c` (bit 7 the leftmost sample), or null for a
// character the font does not have.
const unsigned char* label_glyph(char c);

// The date text that follows the label: from the local clock, or from
// FITS_Time and FITS_Date when auto_FITS_date is set.
std::string label_date_text();
// The whole line: the centring spaces, the text and, with `with_date`, the date text.
std::string label_line(int with_date, const char* text);

// Draws the line for `text` into the label band of `fredptr` (cells of 8
// samples from the left of each band row, cut at the right edge of the frame)
// and writes the signature.
void do_label_image(int with_date, const char* text, unsigned short* fredptr);

// "Label Current Image" (resource 8), modal.
class TLabelDialog : public platform::TDialog {
public:
    TLabelDialog();
    void EvCommand(int id) override;
    void EvPaint(platform::DC& dc) override;
    void SetAutoDate();
    void SetFITSDate();
    void EndDialog();

    static constexpr int kResource = 8;
    static constexpr int kText = 4090;
    static constexpr int kAutoDate = 102;
    static constexpr int kFitsDate = 103;
    static constexpr int kOk = 104;
    static constexpr int kCancel = 2;
};

// "&Label": asks for the text and labels the current image.
void label_image();
