// TIFF export: the current image as a baseline 8-bit greyscale TIFF file,
// little-endian, uncompressed, in ten strips, with a fixed directory of
// thirteen entries. Each byte is the high byte of its sample.
#pragma once
#include <string>

constexpr long kTiffBinnedSize = 109286;   // 246 + 376 × 290
constexpr long kTiffFullSize = 436406;     // 246 + 752 × 580
constexpr int kTiffDataOffset = 246;

// Writes the current geometry's frame from fredptr to fileTitle, replacing any
// old file only once the new one is complete. 0 written, 1 failed.
int SaveTifFile(const std::string& fileTitle, const unsigned short* fredptr);
