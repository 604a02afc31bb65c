#include "calib/calibration.h"

#include <cstring>
#include <vector>

#include "core/state.h"
#include "core/file_io.h"

namespace {

constexpr long kRawBinnedBytes = 218080;    // 376 × 290 samples of 2 bytes
constexpr long kFitsBinnedBytes = 224640;   // header, data and padding
constexpr long kRawFullBytes = 872320;      // 752 × 580 samples
constexpr long kFitsFullBytes = 878400;     // whole 2880-byte blocks
constexpr long kFitsFullBytesOld = 878880;  // 480 more zero bytes, as older versions wrote it

constexpr int kRecord = 80;                 // one FITS header record
constexpr int kRecords = 72;                // records before the data
constexpr int kBzeroRecord = 36;            // record that tells whether the samples are signed
constexpr char kBzeroUnsignedText[] = "BZERO   =   +0.0000000000E+00";  // compared over these 29 characters

constexpr int kBinnedBlock = 6815;          // 32 blocks of binned data
constexpr int kFullBlock = 13630;           // 64 blocks of full-frame data

// The geometry the file must match, from the current frame size.
struct Geometry {
    bool binned;
    long raw_bytes;
    long fits_bytes;
    long fits_bytes_old;   // the same file as older versions wrote it
    const char* width_text;
    const char* height_text;
};

bool current_geometry(Geometry& g) {
    if (width1 == 376 && height1 == 290) {
        g = {true, kRawBinnedBytes, kFitsBinnedBytes, kFitsBinnedBytes, "376", "290"};
        return true;
    }
    if (width1 == 752 && height1 == 580) {
        g = {false, kRawFullBytes, kFitsFullBytes, kFitsFullBytesOld, "752", "580"};
        return true;
    }
    return false;   // no calibration file matches any other frame size
}

// True when `text` stands in the record from 1-based column `column` on.
bool has_text(const char* record, int column, const char* text) {
    return std::memcmp(record + column - 1, text, std::strlen(text)) == 0;
}

// Checks one of the records 1 … 5 of a calibration FITS file.
bool record_accepted(int number, const char* record, const Geometry& g) {
    switch (number) {
    case 2: return has_text(record, 29, "16");               // 16 bits per sample
    case 3: return record[29] == '2';                        // two axes
    case 4: return has_text(record, 28, g.width_text);       // samples per row
    case 5: return has_text(record, 28, g.height_text);      // rows
    default: return true;
    }
}

// Reads the header records and the data of a FITS calibration file into
// pixels_int; `offset` receives what card 36 says to add to each sample.
bool read_fits(ByteReader& in, const Geometry& g, unsigned& offset) {
    char record[kRecord];
    offset = 32768u;
    for (int number = 1; number <= kRecords; ++number) {
        if (!in.Read(record, kRecord)) return false;
        if (number <= 5 && !record_accepted(number, record, g)) return false;
        if (number == kBzeroRecord) offset = has_text(record, 1, kBzeroUnsignedText) ? 0u : 32768u;
    }
    const int block = g.binned ? kBinnedBlock : kFullBlock;
    const long blocks = g.raw_bytes / block;
    for (long b = 0; b < blocks; ++b) {
        if (!in.Read(pixels_int + b * block, static_cast<std::size_t>(block))) return false;
    }
    return true;
}

// Reads a raw calibration file, row by row, into pixels_int.
bool read_raw(ByteReader& in) {
    for (int row = 0; row < height1; ++row) {
        if (!in.Read(pixels_int + static_cast<long>(row) * width3, static_cast<std::size_t>(width3))) return false;
    }
    return true;
}

// The (inclusive) rows the automatic flat field corrects: row 0 and the last
// row are left as they are.
constexpr int kAutoFlatFirstRow = 2;

}  // namespace

short load_calibration_frame(const char* fileName, char* byteptr, unsigned short* intptr) {
    if (!fileName || !byteptr || !intptr) return kCalibCannotOpen;
    std::vector<unsigned char> bytes;
    switch (read_whole_file(fileName, static_cast<std::size_t>(kFitsFullBytesOld), bytes)) {
    case WholeFile::Ok: break;
    case WholeFile::CannotOpen: return kCalibCannotOpen;
    case WholeFile::TooLong:
    case WholeFile::ShortRead: return kCalibNotAccepted;   // longer than any calibration file, or a short read
    }
    return load_calibration_bytes(bytes.data(), bytes.size(), byteptr, intptr);
}

short load_calibration_bytes(const unsigned char* data, std::size_t size, char* byteptr, unsigned short* intptr) {
    if (!byteptr || !intptr) return kCalibCannotOpen;
    ByteReader in(data, size);

    Geometry g{};
    if (!current_geometry(g)) return kCalibNotAccepted;
    const long len = in.Size();
    static_assert(sizeof pixels_int >= kRawFullBytes, "pixels_int holds a whole full frame");

    if (len == g.raw_bytes) {
        if (!read_raw(in)) return kCalibNotAccepted;
        // The raw file holds the plane's own bytes: little-endian samples.
        std::memcpy(byteptr, pixels_int, static_cast<std::size_t>(g.raw_bytes));
        return kCalibDone;
    }
    if (len == g.fits_bytes || len == g.fits_bytes_old) {
        unsigned offset = 0;
        if (!read_fits(in, g, offset)) return kCalibNotAccepted;
        // Big-endian samples; the signed offset wraps round modulo 65536.
        const long n = static_cast<long>(width1) * height1;
        for (long i = 0; i < n; ++i) {
            const unsigned v = offset + pixels_int[2 * i] * 256u + pixels_int[2 * i + 1];
            intptr[i] = static_cast<unsigned short>(v & 0xFFFFu);
        }
        return kCalibDone;
    }
    // Any other length, including a file of the other geometry.
    return kCalibNotAccepted;
}

short auto_remove(int loaded, const char* fileName, char* darkptr, unsigned short* fredptr,
                  unsigned short* undoptr) {
    if (!fredptr || !undoptr) return kCalibNotAccepted;
    if (loaded == 0) {
        const short r = load_calibration_frame(fileName, darkptr, undoptr);
        if (r != kCalibDone) return r;
    }
    const long n = intlength < 0 ? 0 : (intlength > kPlaneSamples ? kPlaneSamples : intlength);
    for (long i = 0; i < n; ++i) {
        fredptr[i] = undoptr[i] < fredptr[i] ? static_cast<unsigned short>(fredptr[i] - undoptr[i]) : 0;
    }
    return kCalibDone;
}

double flat_level(const unsigned short* flatptr) {
    double sum = 0.0;
    for (int row = 10; row <= 19 && row < height1; ++row) {
        const unsigned short* r = flatptr + static_cast<long>(row) * width1;
        for (int col = 5; col <= width2 - 1; ++col) sum += r[col];
    }
    // The number of samples summed in each geometry.
    return sum * (width1 == 376 ? 1.0 / 3700.0 : 1.0 / 7460.0);
}

short auto_flatfield(int loaded, const char* fileName, char* flatptr, unsigned short* fredptr,
                     unsigned short* saveptr) {
    if (!fredptr || !saveptr) return kCalibNotAccepted;
    if (loaded == 0) {
        const short r = load_calibration_frame(fileName, flatptr, saveptr);
        if (r != kCalibDone) return r;
    }
    const double level = flat_level(saveptr);
    for (int line = kAutoFlatFirstRow; line <= height1 - 2; ++line) do_flat_field(fredptr, saveptr, level, line);
    return kCalibDone;
}

void do_flat_field(unsigned short* fredptr, unsigned short* trialptr, double avg, int line) {
    if (!fredptr || !trialptr || line < 0 || line >= height1) return;
    const long row = static_cast<long>(line) * width1;
    for (int c = 2; c <= width2 - 1; ++c) {
        const unsigned short v = fredptr[row + c];
        const unsigned short f = trialptr[row + c];
        double out;
        if (f != 0) {
            out = static_cast<double>(v) / f * avg;
        } else {
            out = v != 0 ? static_cast<double>(v) : avg;
        }
        // Written as "not below 65535" so that a level that is not a number
        // cannot reach the conversion either.
        if (!(out < 65535.0)) {
            fredptr[row + c] = 65535;
        } else if (out <= 0.0) {
            fredptr[row + c] = 0;
        } else {
            fredptr[row + c] = static_cast<unsigned short>(out);
        }
    }
}
