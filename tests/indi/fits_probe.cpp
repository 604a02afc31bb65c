// Reads the FITS files the INDI driver tests receive, with cfitsio:
//   fits_probe info FILE    prints width, height, bitpix, the exposure time,
//                           the number of stars found and a few header texts
//   fits_probe shift A B    prints how far the sky moved from A to B (dx dy, pixels
//                           of B); when A is a whole multiple of B's size, A's
//                           blocks are averaged down to B's pixels first
#include <fitsio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Image {
    long width = 0, height = 0;
    int bitpix = 0;
    double exptime = -1;
    std::string filter, instrument, readmode, frame;
    std::vector<double> pixels;
};

std::string key_text(fitsfile* f, const char* key) {
    char value[FLEN_VALUE] = {};
    int status = 0;
    if (fits_read_key(f, TSTRING, key, value, nullptr, &status)) return "";
    return value;
}

bool load(const char* path, Image& im) {
    fitsfile* f = nullptr;
    int status = 0;
    if (fits_open_file(&f, path, READONLY, &status)) {
        fits_report_error(stderr, status);
        return false;
    }
    int naxis = 0;
    long dims[2] = {0, 0};
    fits_get_img_param(f, 2, &im.bitpix, &naxis, dims, &status);
    if (status || naxis != 2) {
        std::fprintf(stderr, "%s: not a two-dimensional image\n", path);
        fits_close_file(f, &status);
        return false;
    }
    im.width = dims[0];
    im.height = dims[1];
    int s2 = 0;
    if (fits_read_key(f, TDOUBLE, "EXPTIME", &im.exptime, nullptr, &s2)) im.exptime = -1;
    im.filter = key_text(f, "FILTER");
    im.instrument = key_text(f, "INSTRUME");
    im.readmode = key_text(f, "READMODE");
    im.frame = key_text(f, "FRAME");
    im.pixels.assign(static_cast<std::size_t>(im.width * im.height), 0.0);
    long first[2] = {1, 1};
    fits_read_pix(f, TDOUBLE, first, static_cast<LONGLONG>(im.pixels.size()), nullptr, im.pixels.data(), nullptr,
                  &status);
    fits_close_file(f, &status);
    if (status) {
        fits_report_error(stderr, status);
        return false;
    }
    return true;
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Local maxima well above the sky (ten times its scatter), at least 4 pixels apart.
int count_stars(const Image& im) {
    const double bg = median(im.pixels);
    std::vector<double> dev(im.pixels.size());
    for (std::size_t i = 0; i < dev.size(); ++i) dev[i] = std::fabs(im.pixels[i] - bg);
    const double sigma = std::max(1.0, 1.4826 * median(dev));
    const double limit = bg + 10 * sigma;
    int stars = 0;
    auto at = [&](long x, long y) { return im.pixels[static_cast<std::size_t>(y * im.width + x)]; };
    for (long y = 4; y < im.height - 4; ++y) {
        for (long x = 4; x < im.width - 4; ++x) {
            const double v = at(x, y);
            if (v < limit) continue;
            bool peak = true;
            for (long dy = -3; dy <= 3 && peak; ++dy)
                for (long dx = -3; dx <= 3 && peak; ++dx)
                    if ((dx || dy) && at(x + dx, y + dy) > v) peak = false;
            // Hot pixels are single: a star has bright neighbours.
            if (peak && at(x + 1, y) > bg + 3 * sigma && at(x, y + 1) > bg + 3 * sigma) ++stars;
        }
    }
    return stars;
}

// The shift of B against A that lines their skies up best, to a tenth of a pixel.
void shift(const Image& a, const Image& b, double& dx, double& dy) {
    constexpr int R = 10;
    auto prep = [](const Image& im) {
        const double bg = median(im.pixels);
        std::vector<double> out(im.pixels.size());
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::max(0.0, im.pixels[i] - bg);
        return out;
    };
    const std::vector<double> pa = prep(a), pb = prep(b);
    const long w = a.width, h = a.height;
    double score[2 * R + 1][2 * R + 1];
    for (int sy = -R; sy <= R; ++sy) {
        for (int sx = -R; sx <= R; ++sx) {
            double s = 0;
            for (long y = R; y < h - R; ++y) {
                const double* ra = &pa[static_cast<std::size_t>(y * w)];
                const double* rb = &pb[static_cast<std::size_t>((y + sy) * w + sx)];
                for (long x = R; x < w - R; ++x) s += ra[x] * rb[x];
            }
            score[sy + R][sx + R] = s;
        }
    }
    int bx = 0, by = 0;
    for (int sy = -R; sy <= R; ++sy)
        for (int sx = -R; sx <= R; ++sx)
            if (score[sy + R][sx + R] > score[by + R][bx + R]) bx = sx, by = sy;
    auto refine = [](double l, double c, double r) {
        const double d = l - 2 * c + r;
        return d == 0 ? 0.0 : 0.5 * (l - r) / d;
    };
    dx = bx;
    dy = by;
    if (bx > -R && bx < R) dx += refine(score[by + R][bx + R - 1], score[by + R][bx + R], score[by + R][bx + R + 1]);
    if (by > -R && by < R) dy += refine(score[by + R - 1][bx + R], score[by + R][bx + R], score[by + R + 1][bx + R]);
}

// The image with each `bin` × `bin` block averaged into one pixel.
Image binned(const Image& im, long bin) {
    Image out = im;
    out.width = im.width / bin;
    out.height = im.height / bin;
    out.pixels.assign(static_cast<std::size_t>(out.width * out.height), 0.0);
    for (long y = 0; y < out.height * bin; ++y)
        for (long x = 0; x < out.width * bin; ++x)
            out.pixels[static_cast<std::size_t>((y / bin) * out.width + x / bin)] +=
                im.pixels[static_cast<std::size_t>(y * im.width + x)] / static_cast<double>(bin * bin);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) {
        Image im;
        if (!load(argv[2], im)) return 1;
        std::printf("width=%ld\nheight=%ld\nbitpix=%d\nexptime=%g\nstars=%d\nfilter=%s\ninstrument=%s\n"
                    "readmode=%s\nframe=%s\n",
                    im.width, im.height, im.bitpix, im.exptime, count_stars(im), im.filter.c_str(),
                    im.instrument.c_str(), im.readmode.c_str(), im.frame.c_str());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "shift") == 0) {
        Image a, b;
        if (!load(argv[2], a) || !load(argv[3], b)) return 1;
        if (b.width > 0 && a.width > b.width && a.width % b.width == 0 && a.height == a.width / b.width * b.height)
            a = binned(a, a.width / b.width);
        if (a.width != b.width || a.height != b.height) {
            std::fprintf(stderr, "the images differ in size\n");
            return 1;
        }
        double dx = 0, dy = 0;
        shift(a, b, dx, dy);
        std::printf("%.2f %.2f\n", dx, dy);
        return 0;
    }
    std::fprintf(stderr, "usage: fits_probe info FILE | fits_probe shift A B\n");
    return 2;
}
