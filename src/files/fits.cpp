#include "files/fits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/state.h"
#include "core/state_reset.h"
#include "files/auto_save_folder.h"
#include "core/file_io.h"
#include "core/replace_file.h"
#include "platform/paths.h"

char FITS_Date[70] = "";
char FITS_Time[70] = "";
double FITS_Exptime = 0.0;
double FITS_Pixwidth = 0.0232;
double FITS_Pixheight = 0.0224;

char FITS_Obj[70] = "";
char FITS_Tel[70] = "";
char FITS_Ins[70] = "Halvorn CCD";
char FITS_Obs[70] = "";
char FITS_Src[70] = "";
char FITS_His[257] = "";
char FITS_Com[257] = "";
char FITS_Filter[70] = "None";
double FITS_Aperture = 0.0;
double FITS_Focallen = 0.0;
int FITS_SBIG = 0;

namespace {

constexpr int kBinnedDataBytes = 376 * 290 * 2;   // 218080
constexpr int kFullDataBytes = 752 * 580 * 2;     // 872320
constexpr int kBinnedBlock = 6815;                // 32 blocks
constexpr int kFullBlock = 13630;                 // 64 blocks
constexpr int kHistoryEntries = 15;

// 8-bit export samples. The display owns pixels_c, so the writer keeps a
// buffer of its own rather than overwrite the shown bitmap's source.
unsigned char fits_bytes8[kPlaneSamples];

// A card of plain text in column 1, the rest blank.
void fixed_card(char* card, const std::string& text) {
    std::memset(card, ' ', kFitsCard);
    std::memcpy(card, text.data(), std::min<std::size_t>(text.size(), kFitsCard));
}

bool same(const char* card, int column, const char* text) {
    return std::memcmp(card + column - 1, text, std::strlen(text)) == 0;
}

// The frame's layout comes from the geometry RZ_binned() set, not from the
// readout-mode flag, which the camera dialog and the settings can change
// before the next exposure: header and data must always describe one frame.
bool frame_binned() { return width1 == 376; }

// Zero bytes that bring a data section of `bytes` to the end of its last block.
// The header is itself two whole blocks.
long block_padding(long bytes) { return (kFitsBlock - bytes % kFitsBlock) % kFitsBlock; }

// Reads the data section of the current geometry into pixels_int, in the blocks
// the writer uses. False on a short read.
bool read_data(ByteReader& in) {
    const int block = frame_binned() ? kBinnedBlock : kFullBlock;
    const int blocks = (frame_binned() ? kBinnedDataBytes : kFullDataBytes) / block;
    for (int b = 0; b < blocks; ++b) {
        if (!in.Read(pixels_int + static_cast<std::size_t>(b) * block, block)) return false;
    }
    return true;
}

// Big-endian samples from pixels_int, plus the offset, into the plane.
void convert_data(unsigned short* plane, unsigned offset) {
    const long count = static_cast<long>(width1) * height1;
    for (long i = 0; i < count; ++i) {
        const unsigned v = pixels_int[2 * i] * 256u + pixels_int[2 * i + 1] + offset;
        plane[i] = static_cast<unsigned short>(v & 0xFFFFu);
    }
}

}  // namespace

// ---- Helpers ----

void fits_copy_text(char* dst, std::size_t dst_size, const std::string& text) {
    if (dst_size == 0) return;
    const std::size_t count = std::min(text.size(), dst_size - 1);
    std::memcpy(dst, text.data(), count);
    dst[count] = '\0';
}

void fits_text_card(char* card, const char* keyword, const char* value) {
    std::string str = keyword;
    const std::string text = value ? value : "";
    if (text.find('\'') == std::string::npos) {
        // Without a quote the card is as it always was: a value that runs
        // past column 79 is cut at column 80 and loses its closing quote.
        str += text;
    } else {
        // A quote is written as two quotes. The value is cut before a
        // character that would not fit, never between the two quotes of a
        // pair, so the closing quote stays in column 80 or before.
        const std::size_t room = str.size() < kFitsCard ? kFitsCard - 1 - str.size() : 0;
        std::size_t used = 0;
        for (const char c : text) {
            const std::size_t width = c == '\'' ? 2 : 1;
            if (used + width > room) break;
            str.append(width, c);
            used += width;
        }
    }
    str += '\'';
    fixed_card(card, str);
}

std::string fits_card_value(const char* card) {
    std::string v;
    for (int col = 12; col <= kFitsCard; ++col) {
        const char c = card[col - 1];
        if (c == '\'') {
            // Two quotes stand for one quote of the text; a single one ends it.
            if (col < kFitsCard && card[col] == '\'') {
                v += c;
                ++col;
                continue;
            }
            break;
        }
        v += c;
    }
    // A zero byte in a damaged card ends the text, as it would in a C string.
    const std::size_t z = v.find('\0');
    if (z != std::string::npos) v.resize(z);
    return v;
}

std::array<std::string, 4> fits_split_text(const char* text) {
    const std::string t = text ? std::string(text, strnlen(text, 4 * kFitsTextPiece)) : std::string();
    std::array<std::string, 4> pieces;
    std::size_t k = 0;
    for (std::string& piece : pieces) {
        // Each piece takes the characters that fit its card's 68 columns, a
        // quote taking two; only what the four pieces can hold is placed.
        std::size_t used = 0;
        while (k < t.size()) {
            const std::size_t width = t[k] == '\'' ? 2 : 1;
            if (used + width > kFitsTextPiece) break;
            piece += t[k++];
            used += width;
        }
        // After the text, spaces fill the piece. A piece cut one column short
        // by a quote is not filled: its card closes in column 79.
        if (k == t.size()) piece.append(kFitsTextPiece - used, ' ');
    }
    return pieces;
}

void fits_join_text(const char* const cards[4], char* out, std::size_t out_size) {
    std::string str;
    for (int i = 0; i < 4; ++i) {
        std::string v = fits_card_value(cards[i]);
        // The fourth piece ends the text at 255 characters (its first 51
        // after three full pieces); it keeps at least 51 whatever came before.
        if (i == 3) v.resize(std::min(v.size(), std::max<std::size_t>(51, 255 - std::min<std::size_t>(255, str.size()))));
        str += v;
    }
    // Pieces without a closing quote run to column 80 and together exceed the
    // field; the text is kept as long as the field allows.
    fits_copy_text(out, out_size, str);
}

std::string fits_number(double value) {
    char buf[64];
    if (!std::isfinite(value)) {
        const char* t = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
        std::snprintf(buf, sizeof buf, "%11s", t);
        return std::string("    ") + buf;
    }
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 10);
    std::string str(buf, r.ptr);
    for (char& c : str) {
        if (c == 'e') c = 'E';
    }
    while (str.size() < 11) str.insert(str.begin(), ' ');
    return "    " + str;
}

double fits_parse_number(const char* text, std::size_t count) {
    const std::string str(text, strnlen(text, count));
    std::size_t i = 0;
    while (i < str.size() && std::isspace(static_cast<unsigned char>(str[i]))) ++i;
    if (i < str.size() && str[i] == '+') ++i;
    double v = 0.0;
    auto r = std::from_chars(str.data() + i, str.data() + str.size(), v, std::chars_format::general);
    if (r.ec != std::errc()) return 0.0;
    return v;
}

// ---- Writer ----

int SaveFITSFile(const std::string& fileTitle, const unsigned short* fredptr, const char* obj, const char* obs,
                 const char* date, const char* tel, const char* ins, const char* com, const char* his,
                 int eight_bit) {
    // The auto-save folder is made on every save; whether that works does not
    // matter to this file.
    make_auto_save_folder();

    ReplaceFile out;
    if (!out.Open(platform::map_path(fileTitle))) return 1;

    static char cards[kFitsCards][kFitsCard];
    int k = 0;
    auto card = [&](const std::string& text) { fixed_card(cards[k++], text); };
    auto text = [&](const char* keyword, const char* value) { fits_text_card(cards[k++], keyword, value); };

    card("SIMPLE  =                    T /");
    card(eight_bit ? "BITPIX  =                    8 /" : "BITPIX  =                   16 /");
    card("NAXIS   =                    2 /");
    card(frame_binned() ? "NAXIS1  =                  376 /" : "NAXIS1  =                  752 /");
    card(frame_binned() ? "NAXIS2  =                  290 /" : "NAXIS2  =                  580 /");
    text("OBJECT  = '", obj);
    text("TELESCOP= '", tel);
    text("INSTRUME= '", ins);
    text("OBSERVER= '", obs);
    text("ORIGIN  = '", FITS_Src);
    text("DATE-OBS= '", date);
    text("TIME-OBS= '", FITS_Time);
    for (int i = 0; i < kHistoryEntries; ++i) {
        const std::string entry(process_info[i], strnlen(process_info[i], sizeof process_info[i]));
        text("HISTORY = '", entry.c_str());
    }
    for (const auto& [keyword, value] : {std::pair{"HISTORY = '", his}, std::pair{"COMMENT = '", com}}) {
        for (const std::string& piece : fits_split_text(value)) text(keyword, piece.c_str());
    }
    // 8-bit samples are the high bytes, 0 … 255, with nothing to add.
    card(FITS_SBIG || eight_bit ? kBzeroUnsigned : "BZERO   =   +3.2768000000E+04");
    card("BSCALE  =   +1.0000000000E+00");
    card("PIXWIDTH=" + fits_number(FITS_Pixwidth));
    card("PIXHEIGH=" + fits_number(FITS_Pixheight));
    // The saturated sample in the file's own values (BZERO applied).
    card(eight_bit ? "SATURATE=                  255" : "SATURATE=                65535");
    card("EXPTIME =" + fits_number(FITS_Exptime));
    card("FOCALLEN=" + fits_number(FITS_Focallen));
    card("APERTURE=" + fits_number(FITS_Aperture));
    text("FILTER  = '", FITS_Filter);
    card("END");
    while (k < kFitsCards) card("");

    for (const auto& c : cards) {
        if (!out.Write(c, kFitsCard)) return 1;
    }

    const long count = static_cast<long>(width1) * height1;
    static const unsigned char zeros[2880] = {};
    if (eight_bit) {
        for (long i = 0; i < count; ++i) fits_bytes8[i] = static_cast<unsigned char>(fredptr[i] >> 8);
        if (!out.Write(fits_bytes8, static_cast<std::size_t>(count))) return 1;
        if (!out.Write(zeros, static_cast<std::size_t>(block_padding(count)))) return 1;
    } else {
        const unsigned offset = FITS_SBIG ? 0u : 32768u;
        for (long i = 0; i < count; ++i) {
            const unsigned v = (fredptr[i] - offset) & 0xFFFFu;
            pixels_int[2 * i] = static_cast<unsigned char>(v >> 8);
            pixels_int[2 * i + 1] = static_cast<unsigned char>(v & 0xFFu);
        }
        const int block = frame_binned() ? kBinnedBlock : kFullBlock;
        for (long done = 0; done < 2 * count; done += block) {
            if (!out.Write(pixels_int + done, static_cast<std::size_t>(block))) return 1;
        }
        if (!out.Write(zeros, static_cast<std::size_t>(block_padding(2 * count)))) return 1;
    }
    return out.Commit() ? 0 : 1;
}

// ---- Readers ----


int LoadFITSFile(const std::string& fileTitle, int oldfile, unsigned short* fredptr) {
    std::vector<unsigned char> bytes;
    switch (read_whole_file(fileTitle, static_cast<std::size_t>(kFitsLargestSize), bytes)) {
    case WholeFile::Ok: break;
    case WholeFile::TooLong: return 2;   // longer than any file of the program's layout
    case WholeFile::CannotOpen:
    case WholeFile::ShortRead: return 1;
    }
    return LoadFITSBytes(bytes.data(), bytes.size(), oldfile, fredptr);
}

int LoadFITSBytes(const unsigned char* data, std::size_t size, int oldfile, unsigned short* fredptr) {
    (void)oldfile;   // the system has only the one layout (3)
    ByteReader in(data, size);
    // The size decides the geometry before anything is read; a file of another
    // size was not written by this program.
    if (!fits_own_size(in.Size())) return 2;

    char c[kFitsCard];
    auto next = [&] { return in.Read(c, kFitsCard); };

    if (!next()) return 1;                                  // card 1
    if (!next()) return 1;                                  // card 2: BITPIX 16
    if (!same(c, 29, "16")) return 2;
    if (!next()) return 1;                                  // card 3: NAXIS 2
    if (c[29] != '2') return 2;
    if (!next()) return 1;                                  // card 4: NAXIS1
    if (!same(c, 28, "376") && !same(c, 28, "75") && c[29] != '2') return 2;
    if (!next()) return 1;                                  // card 5: NAXIS2 sets the mode
    const bool rows290 = same(c, 28, "290");
    const bool rows580 = same(c, 28, "580");
    if (!rows290 && !rows580) return 2;
    // A header whose rows contradict the file's size cannot be read safely.
    if (rows290 != (in.Size() == kFitsBinnedSize)) return 2;
    binned = rows290 ? 1 : 0;
    binned21 = rows580 ? 1 : 0;
    highres_intl = 0;
    highres_nonintl = 0;
    RZ_binned();

    char* const texts[] = {FITS_Obj, FITS_Tel, FITS_Ins, FITS_Obs, FITS_Src, FITS_Date, FITS_Time};
    for (char* field : texts) {                             // cards 6–12
        if (!next()) return 1;
        fits_copy_text(field, 70, fits_card_value(c));
    }
    for (int i = 0; i < kHistoryEntries; ++i) {             // cards 13–27
        if (!next()) return 1;
        fits_copy_text(process_info[i], sizeof process_info[i], fits_card_value(c));
    }
    static char four[4][kFitsCard];
    const char* const four_ptr[4] = {four[0], four[1], four[2], four[3]};
    for (char* field : {FITS_His, FITS_Com}) {              // cards 28–31, 32–35
        field[0] = '\0';
        for (auto& card : four) {
            if (!in.Read(card, kFitsCard)) return 1;
        }
        fits_join_text(four_ptr, field, 257);
    }
    if (!next()) return 1;                                  // card 36: BZERO
    const bool unsigned_samples = same(c, 1, kBzeroUnsigned);
    FITS_SBIG = unsigned_samples ? 1 : 0;
    const unsigned offset = unsigned_samples ? 0u : 32768u;
    if (!next()) return 1;                                  // card 37: BSCALE
    double* const numbers[] = {&FITS_Pixwidth, &FITS_Pixheight, nullptr, &FITS_Exptime, &FITS_Focallen,
                               &FITS_Aperture};
    for (double* value : numbers) {                         // cards 38–43, 40 skipped
        if (!next()) return 1;
        if (value) *value = fits_parse_number(c + 13, 16);
    }
    if (!next()) return 1;                                  // card 44: FILTER
    fits_copy_text(FITS_Filter, sizeof FITS_Filter, fits_card_value(c));
    for (int i = 45; i <= kFitsCards; ++i) {
        if (!next()) return 1;
    }

    if (!read_data(in)) return 1;
    convert_data(fredptr, offset);
    return 0;
}

int trial_load(unsigned char* trialptr, unsigned short* trialintptr, const std::string& fileName) {
    std::vector<unsigned char> bytes;
    switch (read_whole_file(fileName, static_cast<std::size_t>(kFitsLargestSize), bytes)) {
    case WholeFile::Ok: break;
    // A file that cannot be opened has no valid length.
    case WholeFile::CannotOpen:
    case WholeFile::TooLong: return 2;
    case WholeFile::ShortRead: return 12;
    }
    return trial_load_bytes(trialptr, trialintptr, bytes.data(), bytes.size());
}

int trial_load_bytes(unsigned char* trialptr, unsigned short* trialintptr, const unsigned char* data,
                     std::size_t size) {
    ByteReader in(data, size);
    const long len = in.Size();
    if (len != kBinnedDataBytes && len != kFullDataBytes && !fits_own_size(len)) return 2;
    if ((len > 870000 && frame_binned()) || (len < kFullDataBytes && !frame_binned())) return 2;

    if (len == kBinnedDataBytes || len == kFullDataBytes) {
        for (int row = 0; row < height1; ++row) {
            if (!in.Read(trialptr + static_cast<std::size_t>(row) * width3, static_cast<std::size_t>(width3))) {
                return 12;
            }
        }
        return 0;
    }

    char c[kFitsCard];
    for (int i = 1; i <= 5; ++i) {
        if (!in.Read(c, kFitsCard)) return 12;
        const bool ok = i == 2   ? same(c, 29, "16")
                        : i == 3 ? c[29] == '2'
                        : i == 4 ? same(c, 28, frame_binned() ? "376" : "752")
                        : i == 5 ? same(c, 28, frame_binned() ? "290" : "580")
                                 : true;
        if (!ok) return 12;
    }
    unsigned offset = 32768u;
    for (int i = 6; i <= kFitsCards; ++i) {
        if (!in.Read(c, kFitsCard)) return 12;
        if (i == 36) offset = same(c, 1, kBzeroUnsigned) ? 0u : 32768u;
    }
    if (!read_data(in)) return 12;
    convert_data(trialintptr, offset);
    return 0;
}

void ClearFITSInfo() {
    for (int i = 0; i < kHistoryEntries; ++i) process_info[i][0] = '\0';
    for (char* field : {FITS_Date, FITS_Time, FITS_Obj, FITS_Obs, FITS_Tel}) field[0] = '\0';
    FITS_Com[0] = '\0';
    FITS_His[0] = '\0';
    fits_copy_text(FITS_Ins, sizeof FITS_Ins, "Halvorn CCD");
    fits_copy_text(FITS_Filter, sizeof FITS_Filter, "None");
    FITS_Focallen = 0.0;
    FITS_Aperture = 0.0;
    FITS_Exptime = 0.0;
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    FITS_Aperture, FITS_Com, FITS_Date, FITS_Exptime, FITS_Filter, FITS_Focallen, FITS_His,
    FITS_Ins, FITS_Obj, FITS_Obs, FITS_Pixheight, FITS_Pixwidth, FITS_SBIG, FITS_Src, FITS_Tel,
    FITS_Time};
}  // namespace
