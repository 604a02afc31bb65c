// The guider display bitmap: every guider frame is shown through an 8-bit
// BMP file of 500 × 290 pixels at a fixed path in the data folder, written
// from the guider plane (one byte per sample, its high byte) and read back by
// the guider windows for painting.
#pragma once
#include <cstdint>
#include <vector>

#include "core/state.h"
#include "platform/types.h"

constexpr const char* kGuiderDisplayFile = "c:\\HVK_R2G.bmp";
constexpr long kGuiderBmpBytes = 146078;   // 1078 of header and palette, 145000 of pixels

// The palette of the guider bitmap as the palette flags say (grey, maximum
// stretch, stretch palette, false colour).
void guider_palette(platform::Color out[256]);
// The whole file for a guider plane of 500 × 290 samples.
std::vector<std::uint8_t> guider_bmp_bytes(const unsigned short* plane);
// Writes the file from guider_imageptr: 0 written, 1 not created, 2 header
// and palette not written, 3 pixels not written. The old file stays when a
// write fails. Callers show message 8, 9 or 10 for 1, 2 and 3.
short write_guider_bmp();
// Shows message 8, 9 or 10 for a failed write; true when it was written.
bool report_guider_bmp(short result);
// The picture of the guider display file; false when there is none.
bool load_guider_picture(platform::Dib& out);
