/*
 * Renders the guider camera's 16-bit frame as an 8-bit palette BMP in the guider display file, and
 * reads that file back into a Dib. guider_palette maps each grey level to a colour according to
 * the stretch and colour flags. guider_bmp_bytes lays out the headers, that palette and the pixel
 * rows. write_guider_bmp writes them through ReplaceFile and returns a code, which
 * report_guider_bmp turns into a file message. load_guider_picture checks the header and flips the
 * stored bottom-up rows back to top-down.
 */
#include "guide/guider_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "core/replace_file.h"
#include "core/state.h"
#include "platform/paths.h"

namespace {

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint32_t get32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// focus_stretch values 12 through 15 give multipliers of 16, 8, 4 and 2; any other value gives 1.
int max_stretch_factor() {
    switch (focus_stretch) {
        case 12: return 16;
        case 13: return 8;
        case 14: return 4;
        case 15: return 2;
        default: return 1;
    }
}

}  // namespace

void guider_palette(platform::Color out[256]) {
    for (int i = 0; i < 256; ++i) {
        int t = i;
        if (stretch_palette) {
            // Levels at or below most_pop turn black. Above it, a power curve with exponent 0.3,
            // scaled by 255^0.7, reaches 255 when i - most_pop is 255. With most_pop 10, level 11
            // maps to about 48.
            t = i <= most_pop ? 0
                              : std::min(255, static_cast<int>(std::trunc(std::pow(i - most_pop, 0.3) *
                                                                          std::pow(255.0, 0.7))));
        } else if (max_stretch && !colour_palette) {
            // With a factor of 4, level 100 would give 400 and is clamped to 255.
            t = std::min(255, i * max_stretch_factor());
        }
        platform::Color c;
        // The brightest levels, above 240, stay grey even in the colour palette. For the colour
        // case at t = 128: red is 128, green is 128*128>>8 = 64, u is 127, and blue is 127 - 63 =
        // 64.
        if (!colour_palette || t > 240) {
            c = {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t)};
        } else {
            const int u = 255 - t;
            c.r = static_cast<std::uint8_t>(t);
            c.g = static_cast<std::uint8_t>((t * t) >> 8);
            c.b = static_cast<std::uint8_t>(u - ((u * u) >> 8));
        }
        out[i] = c;
    }
}

std::vector<std::uint8_t> guider_bmp_bytes(const unsigned short* plane) {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(kGuiderBmpBytes), 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(&b[2], static_cast<std::uint32_t>(kGuiderBmpBytes));
    // The pixel data starts at 1078: a 14-byte file header, a 40-byte info header and 256
    // four-byte palette entries.
    put32(&b[10], 1078);
    put32(&b[14], 40);
    put32(&b[18], kGuiderWidth);
    put32(&b[22], kGuiderHeight);
    put16(&b[26], 1);
    put16(&b[28], 8);
    platform::Color pal[256];
    guider_palette(pal);
    for (int i = 0; i < 256; ++i) {
        // Each palette entry is stored as blue, green, red and a zero byte.
        std::uint8_t* e = &b[54 + 4 * i];
        e[0] = pal[i].b;
        e[1] = pal[i].g;
        e[2] = pal[i].r;
        e[3] = 0;
    }
    std::uint8_t* px = &b[1078];
    // BMP rows are stored bottom first, so the plane's last row is written first. Each pixel keeps
    // the high byte of its sample, so 0x3A7F becomes 0x3A.
    for (int row = kGuiderHeight - 1; row >= 0; --row) {
        const unsigned short* src = plane + static_cast<std::size_t>(row) * kGuiderWidth;
        for (int x = 0; x < kGuiderWidth; ++x) *px++ = static_cast<std::uint8_t>(src[x] >> 8);
    }
    return b;
}

short write_guider_bmp() {
    // When there is no guider image, a static all-zero plane is written instead, giving a file of
    // level-0 pixels.
    static std::vector<unsigned short> blank(static_cast<std::size_t>(kGuiderWidth) * kGuiderHeight, 0);
    const unsigned short* plane = guider_imageptr ? guider_imageptr : blank.data();
    const std::vector<std::uint8_t> bytes = guider_bmp_bytes(plane);
    ReplaceFile f;
    // A display cache, rebuilt on every frame: replaced without waiting for the disk.
    if (!f.Open(platform::map_path(kGuiderDisplayFile), false)) return 1;
    // A failed open returns 1, a failed header write returns 2, and a failed pixel write or commit
    // returns 3.
    if (!f.Write(bytes.data(), 1078)) return 2;
    if (!f.Write(bytes.data() + 1078, bytes.size() - 1078)) return 3;
    if (!f.Commit()) return 3;
    return 0;
}

bool report_guider_bmp(short result) {
    if (result == 1) file_messages(8);
    else if (result == 2) file_messages(9);
    else if (result == 3) file_messages(10);
    // Codes other than 1, 2 and 3 show no message; only 0 returns true.
    return result == 0;
}

bool load_guider_picture(platform::Dib& out) {
    std::FILE* f = std::fopen(platform::map_path(kGuiderDisplayFile).c_str(), "rb");
    if (!f) return false;
    std::vector<std::uint8_t> b(static_cast<std::size_t>(kGuiderBmpBytes));
    const std::size_t got = std::fread(b.data(), 1, b.size(), f);
    std::fclose(f);
    // A short file, or a mismatch in the signature, data offset, width or height, rejects the file
    // without touching out.
    if (got != b.size() || b[0] != 'B' || b[1] != 'M' || get32(&b[10]) != 1078 ||
        get32(&b[18]) != static_cast<std::uint32_t>(kGuiderWidth) ||
        get32(&b[22]) != static_cast<std::uint32_t>(kGuiderHeight))
        return false;
    out.width = kGuiderWidth;
    out.height = kGuiderHeight;
    out.colors = 256;
    // The stored blue-green-red order is turned back into red, green, blue.
    for (int i = 0; i < 256; ++i) out.palette[i] = {b[54 + 4 * i + 2], b[54 + 4 * i + 1], b[54 + 4 * i]};
    out.pixels.resize(static_cast<std::size_t>(kGuiderWidth) * kGuiderHeight);
    for (int row = 0; row < kGuiderHeight; ++row)
        std::memcpy(&out.pixels[static_cast<std::size_t>(row) * kGuiderWidth],
                    &b[1078 + static_cast<std::size_t>(kGuiderHeight - 1 - row) * kGuiderWidth], kGuiderWidth);
    return true;
}
