// Reading a display file back: an uncompressed 8-bit BMP with its colour
// table. Whatever lies at the path (a truncated file, another format, sizes
// that do not add up) is refused before anything is read past what the file
// holds or what the buffers were made for.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/file_io.h"
#include "display/display.h"

namespace {

// Larger pictures than this are not display files; refusing them also keeps a
// foreign header from asking for an absurd allocation.
constexpr std::int64_t kMaxSide = 8192;
// The longest file such a picture makes: the two headers, a full colour table
// and the rows. A longer file is refused unread.
constexpr std::int64_t kMaxFile = 14 + 124 + 4 * 256 + kMaxSide * kMaxSide;

std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

struct File {
    const unsigned char* data;
    std::int64_t size;
    bool read_at(std::int64_t offset, void* dst, std::size_t n) const {
        if (offset < 0 || offset > size || static_cast<std::int64_t>(n) > size - offset) return false;
        if (n > 0) std::memcpy(dst, data + offset, n);
        return true;
    }
};

}  // namespace

bool read_display_bmp(const std::string& path, platform::Dib& out) {
    // The file is read at every refresh: its buffer is kept between reads, so
    // the bytes are neither zeroed first nor in freshly mapped memory.
    static std::vector<unsigned char> bytes;
    InFile in;
    if (!in.Open(path) || in.Size() < 0 || in.Size() > kMaxFile) return false;
    const auto n = static_cast<std::size_t>(in.Size());
    if (bytes.size() < n) bytes.resize(n);
    if (!in.Read(bytes.data(), n)) return false;
    return read_display_bmp_bytes(bytes.data(), n, out);
}

bool read_display_bmp_bytes(const unsigned char* data, std::size_t byte_count, platform::Dib& out) {
    const File file{data, static_cast<std::int64_t>(byte_count)};
    const std::int64_t size = file.size;

    // File header (14 bytes) and the start of the info header (40 bytes).
    unsigned char h[54];
    if (size < static_cast<std::int64_t>(sizeof h) || !file.read_at(0, h, sizeof h)) return false;
    if (h[0] != 'B' || h[1] != 'M') return false;
    const std::int64_t pixel_offset = u32(h + 10);
    const std::int64_t info_size = u32(h + 14);
    const std::int64_t width = static_cast<std::int32_t>(u32(h + 18));
    const std::int64_t raw_height = static_cast<std::int32_t>(u32(h + 22));
    const int planes = u16(h + 26);
    const int bits = u16(h + 28);
    const std::uint32_t compression = u32(h + 30);
    std::int64_t colours = u32(h + 46);
    if (info_size < 40 || info_size > 124) return false;
    if (planes != 1 || bits != 8 || compression != 0) return false;
    const bool top_down = raw_height < 0;
    const std::int64_t height = top_down ? -raw_height : raw_height;
    if (width <= 0 || width > kMaxSide || height <= 0 || height > kMaxSide) return false;
    if (colours == 0) colours = 256;
    if (colours > 256) return false;

    const std::int64_t palette_offset = 14 + info_size;
    const std::int64_t palette_end = palette_offset + 4 * colours;
    const std::int64_t stride = (width + 3) & ~std::int64_t{3};
    if (pixel_offset < palette_end || pixel_offset > size) return false;
    if (stride * height > size - pixel_offset) return false;

    unsigned char pal[1024];
    if (!file.read_at(palette_offset, pal, static_cast<std::size_t>(4 * colours))) return false;

    // Everything checked: the picture goes straight into `out`, whose pixel
    // storage is reused when it has the size already.
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.colors = static_cast<int>(colours);
    out.palette = {};
    for (int i = 0; i < colours; ++i) out.palette[i] = {pal[4 * i + 2], pal[4 * i + 1], pal[4 * i]};
    out.pixels.resize(static_cast<std::size_t>(width * height));
    for (std::int64_t y = 0; y < height; ++y) {
        // Bottom-up files hold the picture's last row first.
        const std::int64_t src = top_down ? y : height - 1 - y;
        std::memcpy(out.pixels.data() + y * width, data + pixel_offset + src * stride, static_cast<std::size_t>(width));
    }
    return true;
}
