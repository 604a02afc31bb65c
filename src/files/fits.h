// FITS files of the program's own fixed layout: 72 header cards of 80 bytes,
// then big-endian samples and zero padding to the end of the last 2880-byte
// block. The writer, the two readers (into
// the current image with its header, and into the work plane), the reset of the
// header texts, and the helpers the settings file shares (text cards, split
// history and comment pieces, the number format).
#pragma once
#include <array>
#include <cstddef>
#include <string>

#include "settings/settings.h"

// ---- User state: the current image's header values, written into and read from each file ----
extern char FITS_Date[70];       // DATE-OBS, "2005-03-21"
extern char FITS_Time[70];       // TIME-OBS (UT), "21:04:09"
extern double FITS_Exptime;      // EXPTIME, exposure in seconds
extern double FITS_Pixwidth;     // PIXWIDTH, pixel width in mm (0.0232 binned)
extern double FITS_Pixheight;    // PIXHEIGH, pixel height in mm (0.0224 binned)

// ---- User state: settings rows, the header texts the FITS dialog edits, kept from run to run ----
extern char FITS_Obj[70];        // OBJECT text (default "")
extern char FITS_Tel[70];        // TELESCOP text (default "")
extern char FITS_Ins[70];        // INSTRUME text (default "Halvorn CCD")
extern char FITS_Obs[70];        // OBSERVER text (default "")
extern char FITS_Src[70];        // ORIGIN text (default "")
extern char FITS_His[257];       // HISTORY text, up to 256 characters (default "")
extern char FITS_Com[257];       // COMMENT text, up to 256 characters (default "")
extern char FITS_Filter[70];     // FILTER text (default "None")
extern double FITS_Aperture;     // aperture, square inches (default 0.0)
extern double FITS_Focallen;     // focal length, inches (default 0.0)
extern int FITS_SBIG;            // FITS unsigned integer format (default 0)
// FITS_Diff, the hours from local clock time to UT, belongs to the UT time
// base in settings/settings.h.

// ---- Layout ----
constexpr int kFitsCard = 80;
constexpr int kFitsCards = 72;
constexpr int kFitsHeaderBytes = kFitsCard * kFitsCards;   // 5760
constexpr long kFitsBlock = 2880;             // a FITS file is a whole number of these
constexpr long kFitsBinnedSize = 224640;      // 16-bit 376 × 290, 78 blocks
constexpr long kFitsFullSize = 878400;        // 16-bit 752 × 580, 305 blocks
// Older versions wrote the full frame with 480 zero bytes after its last
// block; such files are still read.
constexpr long kFitsFullSizeOld = 878880;
constexpr long kFitsLargestSize = kFitsFullSizeOld;   // no file of the program's own is longer
constexpr long kFits8BinnedSize = 115200;     // 8-bit 376 × 290 (export only)
constexpr long kFits8FullSize = 443520;       // 8-bit 752 × 580 (export only)
// The sizes of the program's own 16-bit FITS files, by geometry.
constexpr bool fits_full_size(long n) { return n == kFitsFullSize || n == kFitsFullSizeOld; }
constexpr bool fits_own_size(long n) { return n == kFitsBinnedSize || fits_full_size(n); }
constexpr int kFitsTextPiece = 68;            // characters per HISTORY/COMMENT piece
// The zero-offset BZERO card: files carrying it hold unsigned samples.
inline constexpr char kBzeroUnsigned[] = "BZERO   =   +0.0000000000E+00";

// Writes the current geometry's frame from fredptr with the header texts given
// (ORIGIN, TIME-OBS, FILTER and the numbers come from the globals). The file
// replaces any old one only once it is complete. 0 written, 1 failed.
int SaveFITSFile(const std::string& fileTitle, const unsigned short* fredptr, const char* obj, const char* obs,
                 const char* date, const char* tel, const char* ins, const char* com, const char* his,
                 int eightbit);

// Reads a file of the program's own 16-bit layout into fredptr (a whole main
// plane) and its header into the globals; sets the readout-mode flags and the
// geometry from card 5. `oldfile` selects the layout; only 3 exists.
// 0 loaded, 1 a card or the data cannot be read, 2 not of the program's layout
// (wrong size, a card that does not match, or a geometry the size contradicts).
// The plane is written only once the whole data section has been read.
int LoadFITSFile(const std::string& fileTitle, int oldfile, unsigned short* fredptr);
// The same for a file's bytes in memory (LoadFITSFile reads the file and calls
// it): the same checks, results and changes to the globals.
int LoadFITSBytes(const unsigned char* data, std::size_t size, int oldfile, unsigned short* fredptr);

// Loads a native raw file or a FITS file of the current geometry into the work
// plane, given as its byte view and its 16-bit view (both whole main planes).
// 0 loaded, 1 no file object, 2 the size does not fit (or the file cannot be
// opened), 12 a header card or the data cannot be read or does not match.
int trial_load(unsigned char* trialptr, unsigned short* trialintptr, const std::string& fileName);
// The same for a file's bytes in memory (trial_load reads the file and calls it).
int trial_load_bytes(unsigned char* trialptr, unsigned short* trialintptr, const unsigned char* data,
                     std::size_t size);

// Empties the history and the per-image header texts before a file is loaded.
void ClearFITSInfo();

// ---- Helpers shared with the settings file ----
// Fills card (80 bytes, not terminated) with spaces and then keyword + value +
// closing quote. A value without quotes is cut at column 80 (a long one loses
// its closing quote); in a value with quotes each quote is written as two and
// the value is cut before whatever would push the closing quote past column 80.
void fits_text_card(char* card, const char* keyword, const char* value);
// The value of a text card: column 12 up to the first single quote, or to
// column 80, two quotes read as one; a zero byte ends it.
std::string fits_card_value(const char* card);
// Splits the first 4 × 68 characters of text into four pieces for the four
// cards: each piece fills 68 columns with a quote counted twice, and spaces
// follow the end of the text. Without quotes every piece is 68 characters.
std::array<std::string, 4> fits_split_text(const char* text);
// Rebuilds a history or comment text from its four cards: the values joined, the
// fourth limited so the text ends at 255 characters (never to fewer than 51 of
// its own), the whole cut to what `out` can hold.
void fits_join_text(const char* const cards[4], char* out, std::size_t out_size);
// "    %11.10E" as the header numbers are written, independent of the C locale.
std::string fits_number(double value);
// Reads a number as the loaders do: leading blanks and a plus sign allowed, the
// longest valid prefix taken, 0.0 when there is none; independent of the C locale.
double fits_parse_number(const char* text, std::size_t n);
// Copies text into a fixed field, cut so that it ends with a terminator.
void fits_copy_text(char* dst, std::size_t dst_size, const std::string& text);
