#include "files/native_file.h"

#include <cstring>
#include <vector>

#include "core/messages.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "display/display.h"
#include "core/file_io.h"
#include "files/fits.h"
#include "core/replace_file.h"
#include "platform/paths.h"
#include "display/display_window.h"
#include <bit>

// Raw files hold the plane as it is in memory: least significant byte first.
static_assert(std::endian::native == std::endian::little, "raw image files need a little-endian host");

namespace {

// What a load may change before it knows the file is good: the geometry and
// the header texts. Kept so that a refused file changes nothing.
struct LoadState {
    int binned, binned21, highres_intl, highres_nonintl, Big, Geo;
    char obj[70], obs[70], date[70], time[70], src[70], tel[70], ins[70], filter[70];
    char com[257], his[257];
    double exptime, pixwidth, pixheight, focallen, aperture;
    int sbig;
    char history[17][40];

    void Take() {
        binned = ::binned;
        binned21 = ::binned21;
        highres_intl = ::highres_intl;
        highres_nonintl = ::highres_nonintl;
        Big = ::Big;
        Geo = ::Geo;
        Copy(*this, true);
    }
    void Restore() {
        ::binned = binned;
        ::binned21 = binned21;
        ::highres_intl = highres_intl;
        ::highres_nonintl = highres_nonintl;
        RZ_binned();
        ::Big = Big;
        ::Geo = Geo;
        Copy(*this, false);
    }
    static void Copy(LoadState& s, bool take) {
        auto text = [take](char* mine, char* global, std::size_t n) {
            take ? std::memcpy(mine, global, n) : std::memcpy(global, mine, n);
        };
        text(s.obj, FITS_Obj, 70);
        text(s.obs, FITS_Obs, 70);
        text(s.date, FITS_Date, 70);
        text(s.time, FITS_Time, 70);
        text(s.src, FITS_Src, 70);
        text(s.tel, FITS_Tel, 70);
        text(s.ins, FITS_Ins, 70);
        text(s.filter, FITS_Filter, 70);
        text(s.com, FITS_Com, 257);
        text(s.his, FITS_His, 257);
        text(&s.history[0][0], &process_info[0][0], sizeof process_info);
        auto number = [take](double& mine, double& global) { take ? (mine = global) : (global = mine); };
        number(s.exptime, FITS_Exptime);
        number(s.pixwidth, FITS_Pixwidth);
        number(s.pixheight, FITS_Pixheight);
        number(s.focallen, FITS_Focallen);
        number(s.aperture, FITS_Aperture);
        take ? (s.sbig = FITS_SBIG) : (FITS_SBIG = s.sbig);
    }
};

LoadState g_before;

bool known_size(long n) {
    return n == kRawBinnedSize || n == kRawFullSize || fits_own_size(n);
}

}  // namespace

int LoadHVFile(const std::string& fileName) {
    show_wait_cursor();
    std::vector<unsigned char> bytes;
    long length = -1;
    int r = 0;
    switch (read_whole_file(fileName, static_cast<std::size_t>(kFitsLargestSize), bytes, &length)) {
    case WholeFile::CannotOpen:
        messages(11);
        image_prepare();
        restore_cursor();
        return 11;
    case WholeFile::TooLong: r = 41; break;   // longer than any kind of file
    // A read that fails: of a FITS file the FITS reader's message, else "cannot open".
    case WholeFile::ShortRead: r = fits_own_size(length) ? 13 : 11; break;
    case WholeFile::Ok: r = LoadHVBytes(bytes.data(), bytes.size(), fileName); break;
    }
    if (r != 0) {
        restore_cursor();
        messages(r);
        return r;
    }
    image_prepare();
    if (merging) PaintIt();
    restore_cursor();
    return 0;
}

int LoadHVBytes(const unsigned char* data, std::size_t byte_count, const std::string& fileName) {
    ByteReader in(data, byte_count);
    const long size = in.Size();
    if (!known_size(size)) return 41;

    g_before.Take();
    ClearFITSInfo();
    highres_nonintl = 0;
    highres_intl = 0;
    binned21 = 0;
    if (size > 868879) {
        binned = 0;
        binned21 = 1;
    } else {
        binned = 1;
    }
    RZ_binned();

    if (fits_own_size(size)) {
        const int r = LoadFITSBytes(data, byte_count, 3, *image.fred3);
        if (r != 0) {
            g_before.Restore();
            return r == 1 ? 13 : 14;
        }
    } else {
        // The rows go through the FITS data buffer first, so a read that fails
        // half-way leaves the current image as it was.
        for (int row = 0; row < height1; ++row) {
            if (!in.Read(pixels_int + static_cast<std::size_t>(row) * width3, static_cast<std::size_t>(width3))) {
                g_before.Restore();
                return 11;
            }
        }
        std::memcpy(*image.fred2, pixels_int, static_cast<std::size_t>(height1) * width3);
    }
    // The name of the image shown, at most the field's 19 characters.
    fits_copy_text(image_name, sizeof image_name, file_title(fileName));
    return 0;
}

int LoadHVTempFile(const std::string& fileName) {
    show_wait_cursor();
    const int r = trial_load(*trial.fred2, *trial.fred3, fileName);
    restore_cursor();
    if (r == 1) {
        messages(11);
        return 1;
    }
    // A header or data block that does not match leaves the work plane half
    // loaded: the caller must not combine it.
    if (r == 2 || r == 12) {
        messages(12);
        return 1;
    }
    return 0;
}

int SaveHVFile(const std::string& fileName) {
    ReplaceFile out;
    if (!out.Open(platform::map_path(fileName))) {
        file_messages(17);
        return 17;
    }
    show_wait_cursor();
    bool ok = true;
    for (int row = 0; ok && row < height1; ++row) {
        ok = out.Write(*image.fred2 + static_cast<std::size_t>(row) * width3, static_cast<std::size_t>(width3));
    }
    ok = ok && out.Commit();
    restore_cursor();
    if (!ok) {
        file_messages(19);
        return 19;
    }
    return 0;
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    g_before};
}  // namespace
