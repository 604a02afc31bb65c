// Reduction of a plane to display values, the display BMP writer, the
// palettes and the maximum stretch.
#include "display/display.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/state_reset.h"
#include "display/display_kernels.h"
#include "display/histogram_values.h"
#include "core/messages.h"
#include "core/replace_file.h"
#include "core/two_threads.h"
#include "platform/paths.h"

double max_stretch_mult = 25.0;
int focussed = 0;
int prep_image = 0;
char image_name[20];

namespace {

// Geometry of the binned picture resampled to the RZ geometry.
constexpr int kRzWidth = 564;
constexpr int kRzHeight = 452;
// The binned picture enlarged by half.
constexpr int kBigWidth = 564;
constexpr int kBigHeight = 435;
constexpr int kFocusSide = 128;

inline unsigned char dv(unsigned short s) { return static_cast<unsigned char>(s >> 8); }

void put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    put16(p, v & 0xffff);
    put16(p + 2, v >> 16);
}

bool focus_like(int focus) { return focus || tracking; }

// Resamples a binned plane to 564 × 452 by bilinear interpolation, every
// intermediate in single precision as the RZ camera software does, so the
// picture matches theirs pixel for pixel.
//
// The column positions are the same for every row, and a source row
// interpolated along its columns is the same for every output row that uses
// it, so both are worked out once: each output row is then one vertical blend
// of two prepared rows. Every value is computed by the same operations in the
// same order as sample by sample, so the result is the same to the bit.
void resample_rz(const unsigned short* plane, unsigned char* dest) {
    const float ky = static_cast<float>(kRzHeight) / height1f;
    const float kx = static_cast<float>(kRzWidth) / width1f;
    int col[kRzWidth];
    float fx[kRzWidth];
    for (int j = 0; j < kRzWidth; ++j) {
        const float rx = static_cast<float>(j) / kx;
        col[j] = static_cast<int>(rx);
        fx[j] = rx - static_cast<float>(col[j]);
    }
    // A source row interpolated along the columns: at the right edge sample
    // a + 1 is the first of the next row, the plane being contiguous.
    // The output rows are made in two bands, on two threads where the
    // machine has them; each band keeps its own two prepared rows and puts a
    // new one into the slot not in use by `keep`.
    auto band = [&](int first, int last) {
        float rows[2][kRzWidth];
        long row_start[2] = {-1, -1};
        auto horizontal = [&](long start, const float* keep) -> const float* {
            for (int s = 0; s < 2; ++s)
                if (row_start[s] == start) return rows[s];
            const int slot = keep == rows[0] ? 1 : 0;
            float* out = rows[slot];
            row_start[slot] = start;
            const unsigned short* src = plane + start;
            for (int j = 0; j < kRzWidth; ++j) {
                const float va = dv(src[col[j]]), va1 = dv(src[col[j] + 1]);
                out[j] = va + (va1 - va) * fx[j];
            }
            return out;
        };
        for (int i = first; i < last; ++i) {
            const float ry = static_cast<float>(i) / ky;
            const int iy = static_cast<int>(ry);
            const float fy = ry - static_cast<float>(iy);
            const long upper = static_cast<long>(iy) * width1;
            const long lower = (i == kRzHeight - 1) ? upper : upper + width1;
            const float* top = horizontal(upper, nullptr);
            const float* bottom = horizontal(lower, top);
            unsigned char* out = dest + static_cast<long>(i) * kRzWidth;
            blend_rows(top, bottom, fy, out, kRzWidth - 1);
            // The last column blends the upper row with itself.
            const float t = top[kRzWidth - 1];
            const float val = t + (t - t) * fy;
            out[kRzWidth - 1] = val >= 256.0f ? 255 : static_cast<unsigned char>(static_cast<int>(val));
        }
    };
    run_both([&] { band(0, kRzHeight / 2); }, [&] { band(kRzHeight / 2, kRzHeight); });
}

// Places the picture's rows bottom first in `bmp`; returns the byte count.
std::size_t layout_rows(const unsigned char* pixels, unsigned char* bmp, int focus, int geo, int width,
                        int height) {
    if (!focus_like(focus) && binned && !geo && Big) {
        // 3:2 enlargement: display column 3m + d shows source column 2m + d,
        // display row 3n shows source row 2n and rows 3n + 1, 3n + 2 source row 2n + 1.
        for (int y = 0; y < height; ++y) {
            const int n = y / 3, e = y % 3;
            const int r = 2 * n + (e == 0 ? 0 : 1);
            const unsigned char* src = pixels + static_cast<long>(r) * 376;
            unsigned char* out = bmp + static_cast<long>(height - 1 - y) * width;
            for (int x = 0; x < width; ++x) out[x] = src[2 * (x / 3) + x % 3];
        }
    } else {
        for (int k = 0; k < height; ++k) {
            std::memcpy(bmp + static_cast<long>(height - 1 - k) * width, pixels + static_cast<long>(k) * width,
                        static_cast<std::size_t>(width));
        }
    }
    return static_cast<std::size_t>(width) * height;
}

// How many equal writes carry the pixels of each layout.
// High bytes of `count` samples, in blocks of a fixed length that the
// compiler turns into vector instructions.
void reduce_samples(const unsigned short* __restrict plane, unsigned char* __restrict dest, long count) {
    long k = 0;
    for (; k + 64 <= count; k += 64)
        for (int j = 0; j < 64; ++j) dest[k + j] = dv(plane[k + j]);
    for (; k < count; ++k) dest[k] = dv(plane[k]);
}

int pixel_chunks(int focus, int geo) {
    if (focus_like(focus)) return 1;
    if (binned && !geo && !Big) return 8;
    if (binned && geo) return 8;
    if (binned && Big) return 20;
    return 32;
}

}  // namespace

void setup_image(const unsigned short* plane, unsigned char* dest, int focus, int geo) {
    if (!plane || !dest) return;
    long count;
    if (focus_like(focus)) {
        count = kFocusSide * kFocusSide;
    } else if (binned && geo) {
        resample_rz(plane, dest);
        return;
    } else {
        // A full frame is never resampled: the RZ geometry exists for binned frames only.
        count = binned ? 109044 : 436164;
    }
    reduce_samples(plane, dest, count);
}

void setup_image(PlaneView plane, unsigned char* dest, int focus, int geo) {
    setup_image(plane.fred3 ? *plane.fred3 : nullptr, dest, focus, geo);
}

void DisplayImage() { setup_image(image, pixels_c, focus_mode, Geo); }

void display_file_size(int focus, int geo, int& width, int& height) {
    if (focus_like(focus)) {
        width = height = kFocusSide;
    } else if (binned && !Big && !geo) {
        width = 376;
        height = 290;
    } else if (binned && geo) {
        width = kRzWidth;
        height = kRzHeight;
    } else if (binned && Big) {
        width = kBigWidth;
        height = kBigHeight;
    } else {
        width = 752;
        height = 580;
    }
}

std::size_t displayed_bytes(int geo) {
    if (!binned) return 436160;
    return geo ? static_cast<std::size_t>(kRzWidth) * kRzHeight : 109040;
}

unsigned char scan_min_pix(const unsigned char* pixels, int geo) {
    const std::size_t n = displayed_bytes(geo);
    unsigned char m = 255;
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned char p = pixels[k];
        if (p > 0 && p < m) m = p;
    }
    return m;
}

void build_stretch_bmp_table(unsigned short stretch_bmp_table[256], double mult) {
    const long double m = mult;
    const long double step = 1.0L / 255.0L;
    for (int k = 0; k < 255; ++k) {
        const long double x = k * step;
        stretch_bmp_table[k] = static_cast<unsigned short>(static_cast<long>(255.0L * m * x / (x * (m - 1) + 1)));
    }
}

void setup_stretched_bmp(unsigned char* pixels, int geo, unsigned char min_pix, double mult) {
    unsigned short stretch_bmp_table[256] = {};
    build_stretch_bmp_table(stretch_bmp_table, mult);
    // One lookup per pixel; the three top values mark saturation and stay.
    unsigned char map[256];
    for (int p = 0; p < 256; ++p) {
        const int idx = p - min_pix > 0 ? p - min_pix : 0;
        map[p] = p < 253 ? static_cast<unsigned char>(stretch_bmp_table[idx] & 0xff) : static_cast<unsigned char>(p);
    }
    const std::size_t n = displayed_bytes(geo);
    for (std::size_t k = 0; k < n; ++k) pixels[k] = map[pixels[k]];
}

void build_pal_table(int pal_table[256], int background) {
    // The exponents are the single-precision constants of the original curve.
    static const double g = 1.0 / std::pow(255.0, static_cast<double>(-0.7f));
    for (int i = 0; i < 256; ++i) {
        if (i <= background) {
            pal_table[i] = 0;
        } else {
            const double v = std::pow(static_cast<double>(i - background), static_cast<double>(0.3f)) * g;
            pal_table[i] = v >= 255.0 ? 255 : static_cast<int>(v);
        }
    }
}

void display_palette(platform::Color out[256]) {
    const bool curve = stretch_palette || max_stretch;
    int pal_table[256] = {};
    if (curve) build_pal_table(pal_table, most_pop);
    for (int i = 0; i < 256; ++i) {
        if (colour_palette) {
            const int k = stretch_palette ? pal_table[i] : i;
            if (k > 240) {
                out[i] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k)};
            } else {
                const int red = k;
                const int green = k * k / 256;
                const int blue = (255 - k) - (255 - k) * (255 - k) / 256;
                out[i] = {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                          static_cast<std::uint8_t>(blue)};
            }
        } else {
            const auto v = static_cast<std::uint8_t>(curve ? pal_table[i] : i);
            out[i] = {v, v, v};
        }
    }
}

std::string display_path(const char* fixed) { return platform::map_path(fixed); }

namespace {

// The picture of each display file whose last write failed: the display file
// is a cache of it, and without the file the picture is shown from here.
std::unique_ptr<platform::Dib> g_unwritten_main, g_unwritten_focus;

std::unique_ptr<platform::Dib>& unwritten(const char* fixed) {
    return std::strcmp(fixed, kFocusDisplayFile) == 0 ? g_unwritten_focus : g_unwritten_main;
}

// The picture as the file would hold it: rows top first, colours from the header.
std::unique_ptr<platform::Dib> picture_of(const unsigned char* header, const unsigned char* bmp, int width,
                                          int height) {
    auto dib = std::make_unique<platform::Dib>();
    dib->width = width;
    dib->height = height;
    for (int i = 0; i < 256; ++i) {
        const unsigned char* e = header + 54 + 4 * i;
        dib->palette[i] = {e[2], e[1], e[0]};
    }
    dib->pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(dib->pixels.data() + static_cast<std::size_t>(y) * width,
                    bmp + static_cast<std::size_t>(height - 1 - y) * width, static_cast<std::size_t>(width));
    }
    return dib;
}

int write_bmp_file(const std::string& path, const unsigned char* header, const unsigned char* bmp, std::size_t n,
                   int chunks) {
    // The display files are a cache rebuilt at every refresh: replaced safely,
    // but not forced to the disk.
    ReplaceFile file;
    if (!file.Open(path, false)) return kBmpCannotCreate;
    if (!file.Write(header, kBmpHeaderBytes)) return kBmpHeaderShort;
    const std::size_t chunk = n / static_cast<std::size_t>(chunks);
    for (int c = 0; c < chunks; ++c) {
        if (!file.Write(bmp + c * chunk, chunk)) return kBmpPixelsShort;
    }
    if (!file.Commit()) return kBmpPixelsShort;
    return kBmpWritten;
}

}  // namespace

namespace {
// A failed display-file write has been reported, or the start-up notice said
// the data folder cannot be written: later failures show no box.
bool display_failure_shown = false;
}  // namespace

void display_failure_told() { display_failure_shown = true; }

bool load_display_picture(const char* fixed, platform::Dib& out) {
    if (const auto& held = unwritten(fixed)) {
        out = *held;
        return true;
    }
    return read_display_bmp(display_path(fixed), out);
}

int write_bmp(unsigned char* pixels, unsigned char* bmp, int focus, int geo) {
    const bool focus_file = focus || tracking || training;
    const char* fixed = focus_file ? kFocusDisplayFile : kDisplayFile;
    if (focus_file) focussed = 1;
    const std::string path = display_path(fixed);
    platform::make_dirs(std::filesystem::path(path).parent_path().string());

    int width = 0, height = 0;
    display_file_size(focus, geo, width, height);
    const std::uint32_t pixel_bytes = static_cast<std::uint32_t>(width) * height;

    unsigned char header[kBmpHeaderBytes] = {};
    header[0] = 'B';
    header[1] = 'M';
    put32(header + 2, kBmpHeaderBytes + pixel_bytes);
    put32(header + 10, kBmpHeaderBytes);
    put32(header + 14, 40);
    put32(header + 18, static_cast<std::uint32_t>(width));
    put32(header + 22, static_cast<std::uint32_t>(height));
    put16(header + 26, 1);
    put16(header + 28, 8);

    if (max_stretch) {
        const unsigned char min_pix = scan_min_pix(pixels, geo);
        if (!focus_file) setup_stretched_bmp(pixels, geo, min_pix, max_stretch_mult);
    }

    platform::Color pal[256];
    display_palette(pal);
    for (int i = 0; i < 256; ++i) {
        unsigned char* e = header + 54 + 4 * i;
        e[0] = pal[i].b;
        e[1] = pal[i].g;
        e[2] = pal[i].r;
        e[3] = 0;
    }
    const std::size_t n = layout_rows(pixels, bmp, focus, geo, width, height);
    const int result = write_bmp_file(path, header, bmp, n, pixel_chunks(focus, geo));
    if (result == kBmpWritten) {
        unwritten(fixed).reset();
    } else {
        unwritten(fixed) = picture_of(header, bmp, width, height);
    }
    return result;
}

void write_display_file() {
    if (stretch_palette) find_most_pop(image);
    image.fred3 = &image_int;
    const int result = write_bmp(pixels_c, pixels_bmp, focus_mode, Geo);
    // The picture is shown without its file, so a failure is told once, not
    // at every refresh.
    if (result == kBmpWritten || display_failure_shown) return;
    display_failure_shown = true;
    switch (result) {
    case kBmpCannotCreate: file_messages(8); break;
    case kBmpHeaderShort: file_messages(9); break;
    case kBmpPixelsShort: file_messages(10); break;
    default: break;
    }
}

void mirror_image(unsigned short* plane, unsigned short* work) {
    if (!plane || !work || plane == work) return;
    const int st = has_label_band(plane) ? 10 : 0;
    for (int y = st; y < height1; ++y) {
        const long row = static_cast<long>(y) * width1;
        for (int x = 0; x <= width2; ++x) work[row + width2 - x] = plane[row + x];
    }
    // The copy runs to intlength, so the four samples after the last row take the work plane's values.
    for (long i = static_cast<long>(st) * width1; i < intlength; ++i) plane[i] = work[i];
}

void mirror_image(PlaneView plane, PlaneView work) {
    mirror_image(plane.fred3 ? *plane.fred3 : nullptr, work.fred3 ? *work.fred3 : nullptr);
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    display_failure_shown, focussed, image_name, max_stretch_mult, prep_image, g_unwritten_main,
    g_unwritten_focus};
}  // namespace
