/*
 * Builds the whole 246-byte TIFF head in memory (header, thirteen-entry directory, resolution
 * rationals and strip tables), then turns the frame into bytes in tiff_bytes and writes head and
 * data through a ReplaceFile that is committed only at the end. put16 and put32 give the
 * little-endian numbers that the "II" byte order declares.
 */
#include "files/tiff.h"

#include <cstdint>
#include <cstring>

#include "core/state.h"
#include "core/replace_file.h"
#include "platform/paths.h"

namespace {

// 8-bit export samples; newpixels_c belongs to the guider display.
unsigned char tiff_bytes[kPlaneSamples];

// Low byte first, as the "II" header requires; only the low 16 bits of v are kept.
void put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v & 0xFFu);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFFu);
}
// Low half first, which gives a little-endian 32-bit field.
void put32(unsigned char* p, std::uint32_t v) {
    put16(p, v & 0xFFFFu);
    put16(p + 2, v >> 16);
}

}  // namespace

int SaveTifFile(const std::string& fileTitle, const unsigned short* fredptr) {
    const int w = width1;
    const int h = height1;
    const int rows_per_strip = h / 10;                 // 29 binned, 58 full
    const std::uint32_t strip = static_cast<std::uint32_t>(rows_per_strip * w);   // 10904 or 43616

    // Layout: 8-byte header, entry count at 8, thirteen 12-byte entries from 10 to 166,
    // next-directory link at 166, rationals at 170 and 178, ten strip offsets at 186 and ten
    // 16-bit byte counts at 226, ending at 246.
    unsigned char head[kTiffDataOffset] = {};
    head[0] = 'I';
    head[1] = 'I';
    put16(head + 2, 42);
    put32(head + 4, 8);                                // the directory follows the header
    put16(head + 8, 13);
    struct Entry {
        unsigned tag, type;
        std::uint32_t count, value;
    };
    const Entry entries[13] = {
        {254, 4, 1, 0},                                // NewSubfileType
        {256, 3, 1, static_cast<std::uint32_t>(w)},    // ImageWidth
        {257, 3, 1, static_cast<std::uint32_t>(h)},    // ImageLength
        {258, 3, 1, 8},                                // BitsPerSample
        {259, 3, 1, 1},                                // Compression: none
        {262, 3, 1, 1},                                // PhotometricInterpretation: black is zero
        {273, 4, 10, 186},                             // StripOffsets
        {277, 3, 1, 1},                                // SamplesPerPixel
        {278, 4, 1, static_cast<std::uint32_t>(rows_per_strip)},   // RowsPerStrip
        {279, 3, 10, 226},                             // StripByteCounts
        {282, 5, 1, 170},                              // XResolution
        {283, 5, 1, 178},                              // YResolution
        {296, 3, 1, 3},                                // ResolutionUnit: centimetre
    };
    for (int i = 0; i < 13; ++i) {
        unsigned char* p = head + 10 + 12 * i;
        put16(p, entries[i].tag);
        put16(p + 2, entries[i].type);
        put32(p + 4, entries[i].count);
        // A SHORT value sits in the low two bytes of the field.
        put32(p + 8, entries[i].value);
    }
    put32(head + 166, 0);                              // no further directory
    put32(head + 170, 510);                            // XResolution 510 / 6
    put32(head + 174, 6);
    put32(head + 178, 256);                            // YResolution 256 / 6
    put32(head + 182, 6);
    // Strip k starts k × strip bytes past the head: binned, strip 1 starts at 246 + 10904 = 11150.
    // The largest count, 43616, still fits the 16-bit field.
    for (int k = 0; k < 10; ++k) {
        put32(head + 186 + 4 * k, static_cast<std::uint32_t>(kTiffDataOffset) + k * strip);
        put16(head + 226 + 2 * k, strip);
    }

    ReplaceFile out;
    // Any failure returns before Commit, so an old file of that name is not replaced.
    if (!out.Open(platform::map_path(fileTitle))) return 1;
    if (!out.Write(head, sizeof head)) return 1;

    const long n = static_cast<long>(w) * h;
    // Keeps bits 15 … 8: a sample of 0x1234 becomes 0x12.
    for (long i = 0; i < n; ++i) tiff_bytes[i] = static_cast<unsigned char>(fredptr[i] >> 8);
    // Both frame sizes divide by 16, so the sixteen writes cover every byte. They need not match
    // the ten strips, whose data lie back to back.
    const long part = n / 16;                          // 6815 or 27260
    for (int k = 0; k < 16; ++k) {
        if (!out.Write(tiff_bytes + k * part, static_cast<std::size_t>(part))) return 1;
    }
    return out.Commit() ? 0 : 1;
}
