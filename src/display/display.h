// The display pipeline: a plane reduced to one display value (the high byte)
// per pixel, written as an 8-bit palettised BMP file at a fixed path in the
// data folder and read back as the picture the main window shows. Also the
// palettes (grey, false colour, gamma stretch), the maximum stretch, the four
// display geometries and the mirror command's plane routine.
#pragma once
#include <cstddef>
#include <string>

#include "core/planes.h"
#include "core/state.h"
#include "platform/types.h"

// ---- User state of the display: the stretch its dialog sets, and what is shown ----
extern double max_stretch_mult;                 // strength of the maximum stretch, 2 … 50 (25.0)
extern int focussed;                            // the focus display file has been written (camera dialog paints it)
extern int prep_image;                          // rebuild the display at the next paint of the main window
extern char image_name[20];                     // name of the image shown; the window caption follows it

// ---- Display files ----
constexpr const char* kDisplayFile = "c:\\hvk_r4.bmp";        // the main picture
constexpr const char* kFocusDisplayFile = "c:\\hvk_r4f.bmp";  // focus, tracking and training frames
constexpr int kBmpHeaderBytes = 1078;                          // file header, info header and 256 colours

// Result codes of write_bmp.
enum : int { kBmpWritten = 0, kBmpCannotCreate = 1, kBmpHeaderShort = 2, kBmpPixelsShort = 3 };

// The refresh entry: rebuilds pixels_c, writes the display file, reads it back
// and shows it in the main window. Without a main window only the display file
// is written.
void image_prepare();
// The same refresh showing the display values the caller has already put in
// pixels_c (another plane reduced there), without reducing the image.
void show_prepared_pixels();

// The background level for the stretch palette, then the display file from
// pixels_c, with message 8, 9 or 10 (and the reason) the first time it cannot
// be written; leaves `image` designating image_int.
void write_display_file();

// Reduces the plane `image` designates into pixels_c for the current geometry.
void DisplayImage();

// Reduces a plane to display values in `dest`: a 128 × 128 focus frame when
// `focus` or `tracking` is set; all samples of the current geometry; or, for a
// binned plane with `geo` set, resampled to 564 × 452 (the RZ geometry).
void setup_image(const unsigned short* plane, unsigned char* dest, int focus, int geo);
void setup_image(PlaneView plane, unsigned char* dest, int focus, int geo);

// Writes the display file from `pixels` (rows top first) through `bmp` (rows
// bottom first). Returns kBmpWritten, kBmpCannotCreate, kBmpHeaderShort or
// kBmpPixelsShort; a failed write leaves the previous file as it was.
int write_bmp(unsigned char* pixels, unsigned char* bmp, int focus, int geo);

// The maximum-stretch curve over display values for strength `mult`
// (max_stretch_mult); [255] is left as it is.
void build_stretch_bmp_table(unsigned short stretch_bmp_table[256], double mult);
// Remaps the displayed bytes of `pixels` in place through that curve, shifted
// down by `min_pix` (values 253, 254 and 255 stay as they are).
void setup_stretched_bmp(unsigned char* pixels, int geo, unsigned char min_pix, double mult);
// The smallest non-zero displayed value; 255 when there is none.
unsigned char scan_min_pix(const unsigned char* pixels, int geo);
// Number of displayed bytes in pixels_c for the geometry (109040, 254928 or 436160).
std::size_t displayed_bytes(int geo);

// The gamma palette curve for the background level `background` (most_pop).
void build_pal_table(int pal_table[256], int background);
// The colour of each display value in the display file, as the palette flags say.
void display_palette(platform::Color out[256]);

// Width and height of the display file for the flags and the current geometry.
void display_file_size(int focus, int geo, int& width, int& height);
// The host path of a fixed display file ("c:\\hvk_r4.bmp" …).
std::string display_path(const char* fixed);

// The start-up notice has said the data folder cannot be written: display-file
// failures show no box from now on (as after the first reported failure).
void display_failure_told();

// The picture of a display file ("c:\\hvk_r4.bmp" …): read from the file, or,
// when its last write failed, the picture that write was given.
bool load_display_picture(const char* fixed, platform::Dib& out);

// Reads an uncompressed 8-bit BMP into `out`. False, with `out` untouched, for
// anything else: a missing, truncated or foreign file, or sizes that do not fit.
bool read_display_bmp(const std::string& path, platform::Dib& out);
// The same for a file's bytes in memory (read_display_bmp reads the file, when it
// is no longer than the largest such picture can make it, and calls this).
bool read_display_bmp_bytes(const unsigned char* data, std::size_t size, platform::Dib& out);

// Mirrors the plane left to right through `work`, leaving a label band
// (rows 0 … 9 when samples 4 and 5 sum to 34) as it is.
void mirror_image(unsigned short* plane, unsigned short* work);
void mirror_image(PlaneView plane, PlaneView work);
