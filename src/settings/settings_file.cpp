#include "settings/settings_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "camera/commands.h"
#include "core/replace_file.h"
#include "platform/host.h"
#include "platform/paths.h"

using E = SettingsEncoding;

const SettingsField kSettingsFields[] = {
    {"auto_save_num", 0, 2, E::Unsigned16, nullptr},
    {"FITS_Diff", 2, 2, E::Signed16, nullptr},
    {"fast_par", 4, 1, E::YesNo, nullptr},
    {"default_port", 5, 2, E::Signed16, nullptr},
    {"star_mask", 7, 2, E::Signed16, nullptr},
    {"default_speed", 9, 2, E::Signed16, nullptr},
    {"slewcom", 11, 2, E::Signed16, nullptr},
    {"slewdefault", 13, 2, E::Signed16, nullptr},
    {"default_back", 15, 1, E::Char, nullptr},
    {"focus_delay", 16, 1, E::OneZero, nullptr},
    {"slewx", 17, 2, E::Signed16, nullptr},
    {"slewy", 19, 2, E::Signed16, nullptr},
    {"backlashx", 21, 2, E::Signed16, nullptr},
    {"backlashy", 23, 2, E::Signed16, nullptr},
    {"ignore_small", 25, 1, E::OneZero, nullptr},
    {"telescope", 26, 1, E::Char, nullptr},
    {"disable_interrupts", 27, 1, E::OneZero, nullptr},
    {"hystx", 28, 2, E::Signed16, nullptr},
    {"hysty", 30, 2, E::Signed16, nullptr},
    {"nsew", 32, 4, E::Letters, nullptr},
    {"FITS_Obj", 36, 80, E::Card, "OBJECT  = '"},
    {"FITS_Tel", 116, 80, E::Card, "TELESCOP= '"},
    {"FITS_Ins", 196, 80, E::Card, "INSTRUME= '"},
    {"FITS_Obs", 276, 80, E::Card, "OBSERVER= '"},
    {"FITS_Src", 356, 80, E::Card, "ORIGIN  = '"},
    {"FITS_His", 436, 320, E::FourCards, "HISTORY = '"},
    {"FITS_Com", 756, 320, E::FourCards, "COMMENT = '"},
    {"FITS_Filter", 1076, 80, E::Card, "FILTER  = '"},
    {"FITS_Aperture", 1156, 8, E::Double, nullptr},
    {"FITS_Focallen", 1164, 8, E::Double, nullptr},
    {"FITS_SBIG", 1172, 1, E::YesNo, nullptr},
    {"Mk2_fast_par", 1173, 1, E::YesNo, nullptr},
    {"apply_correction", 1174, 1, E::YesNo, nullptr},
    {"Losmandy_pause", 1175, 1, E::YesNo, nullptr},
    {"gotcontrolbox", 1176, 1, E::YesNo, nullptr},
    {"Debug_Mode", 1177, 1, E::YesNo, nullptr},
    {"pause_secs", 1178, 2, E::Unsigned16, nullptr},
    {"auto_save_subdir", 1180, 100, E::Text, nullptr},
    {"guider_slewx", 1280, 2, E::Signed16, nullptr},
    {"guider_slewy", 1282, 2, E::Signed16, nullptr},
    {"guider_backlashx", 1284, 2, E::Signed16, nullptr},
    {"guider_backlashy", 1286, 2, E::Signed16, nullptr},
    {"guider_hystx", 1288, 2, E::Signed16, nullptr},
    {"guider_hysty", 1290, 2, E::Signed16, nullptr},
    {"ignore_backlash", 1292, 1, E::YesNo, nullptr},
    {"filter_wheel", 1293, 1, E::YesNo, nullptr},
    {"guider_theta", 1294, 2, E::Signed16, nullptr},
    {"ignore_RA_angle", 1296, 1, E::YesNo, nullptr},
    {"Max_Filters", 1297, 2, E::Signed16, nullptr},
    {"Filterbox_Filter_Name", 1299, 80, E::Names, nullptr},
    {"use_saved_values", 1379, 1, E::YesNo, nullptr},
    {"exp_value", 1380, 2, E::Unsigned16, nullptr},
    {"continuous_delay", 1382, 2, E::Unsigned16, nullptr},
    {"exp_range", 1384, 1, E::Char, nullptr},
    {"exposure_delay", 1385, 1, E::YesNo, nullptr},
    {"continuous", 1386, 1, E::YesNo, nullptr},
    {"auto_save_fits", 1387, 1, E::YesNo, nullptr},
    {"darkframe_remove", 1388, 1, E::YesNo, nullptr},
    {"flatfield_remove", 1389, 1, E::YesNo, nullptr},
    {"binned", 1390, 1, E::YesNo, nullptr},
    {"binned21", 1391, 1, E::YesNo, nullptr},
    {"highres_intl", 1392, 1, E::YesNo, nullptr},
    {"highres_nonintl", 1393, 1, E::YesNo, nullptr},
};
const std::size_t kSettingsFieldCount = sizeof kSettingsFields / sizeof kSettingsFields[0];

const SettingsField* settings_field(const char* name) {
    for (const auto& f : kSettingsFields) {
        if (std::strcmp(f.name, name) == 0) return &f;
    }
    return nullptr;
}

namespace {

// What reading one field found.
enum class Got { Ok, Invalid, BadFastPar };

// ---- Byte encodings ----
void put16(unsigned char* p, long v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
int get_s16(const unsigned char* p) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8)); }
unsigned get_u16(const unsigned char* p) { return static_cast<unsigned>(p[0] | p[1] << 8); }
unsigned char yn(long v) { return v ? 'y' : 'n'; }
int from_yn(const unsigned char* p) { return p[0] == 'y' ? 1 : 0; }
unsigned char one_zero(int v) { return v == 1 ? '1' : '0'; }
// A strict 1/0 byte: 1 or 0, or -1 when it is neither.
int strict_one_zero(const unsigned char* p) { return p[0] == '1' ? 1 : p[0] == '0' ? 0 : -1; }

void put_double(unsigned char* p, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(bits >> (8 * i));
}
double get_double(const unsigned char* p) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// A text card as the FITS writer builds it: 80 spaces, the keyword text (which
// ends in an opening quote), the value and a closing quote, cut at 80 bytes.
void put_card(unsigned char* p, const char* keyword, const char* value, std::size_t cap) {
    std::string card(keyword);
    card.append(value, strnlen(value, cap));
    card += '\'';
    std::memset(p, ' ', 80);
    std::memcpy(p, card.data(), std::min<std::size_t>(80, card.size()));
}
// A card's value: from column 12 up to the first quote, or to column 80.
std::string card_value(const unsigned char* p) {
    std::string v;
    for (int i = 11; i < 80 && p[i] != '\''; ++i) v += static_cast<char>(p[i]);
    return v;
}
// Stores a text in a fixed array, cut to fit, ending at any zero byte it holds.
template <std::size_t N>
void store_text(char (&dst)[N], const std::string& v) {
    std::size_t len = std::min(strnlen(v.c_str(), v.size()), N - 1);
    std::memcpy(dst, v.data(), len);
    std::memset(dst + len, 0, N - len);
}

// Four cards holding a long text: character k goes to piece k / 68 at k % 68.
void put_four_cards(unsigned char* p, const char* keyword, const char* text, std::size_t cap) {
    char pieces[4][69];
    for (auto& piece : pieces) {
        std::memset(piece, ' ', 68);
        piece[68] = 0;
    }
    const std::size_t len = std::min<std::size_t>(strnlen(text, cap), 4 * 68);
    for (std::size_t k = 0; k < len; ++k) pieces[k / 68][k % 68] = text[k];
    for (int i = 0; i < 4; ++i) put_card(p + 80 * i, keyword, pieces[i], 68);
}
// The pieces joined again, the fourth limited to 51 characters; a damaged
// file's longer pieces are cut where the text's array ends.
template <std::size_t N>
void get_four_cards(const unsigned char* p, char (&dst)[N]) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        std::string v = card_value(p + 80 * i);
        v.resize(strnlen(v.c_str(), v.size()));   // a zero byte ends a piece
        if (i == 3 && v.size() > 51) v.resize(51);
        text += v;
    }
    store_text(dst, text);
}

// ---- Field-by-field conversion, in the order of kSettingsFields ----
struct Codec {
    void (*put)(unsigned char*);
    Got (*get)(const unsigned char*);
};

// A guider calibration value as written: `limit_as` in place of 50 or more.
long guider_limit(short v, long limit_as) { return v >= 50 ? limit_as : v; }

// Exposure settings are restored only when the file asks for it.
bool restore_exposure() { return use_saved_values == 1; }

// The four direction letters: north/south and east/west, each pair possibly swapped.
bool letters_valid(const unsigned char* p) {
    const bool ns = (p[0] == 'n' && p[1] == 's') || (p[0] == 's' && p[1] == 'n');
    const bool ew = (p[2] == 'e' && p[3] == 'w') || (p[2] == 'w' && p[3] == 'e');
    return ns && ew;
}

// The colour of the window's background for a background letter.
void apply_background(char c) {
    if (c == 'l') {
        back_r = back_g = back_b = 192;
    } else if (c == 'g') {
        back_r = back_g = back_b = 90;
    } else {
        back_r = 120;
        back_g = 40;
        back_b = 40;
    }
}

#define YN(var)                                                          \
    Codec {                                                              \
        [](unsigned char* p) { p[0] = yn(var); },                        \
        [](const unsigned char* p) { var = from_yn(p); return Got::Ok; } \
    }
#define YN_SAVED(var)                                                    \
    Codec {                                                              \
        [](unsigned char* p) { p[0] = yn(var); },                        \
        [](const unsigned char* p) {                                     \
            if (restore_exposure()) var = from_yn(p);                    \
            return Got::Ok;                                              \
        }                                                                \
    }
#define S16(var)                                                           \
    Codec {                                                                \
        [](unsigned char* p) { put16(p, var); },                           \
        [](const unsigned char* p) { var = get_s16(p); return Got::Ok; }   \
    }
#define S16_RANGE(var, lo, hi)                                   \
    Codec {                                                      \
        [](unsigned char* p) { put16(p, var); },                 \
        [](const unsigned char* p) {                             \
            const int v = get_s16(p);                            \
            if (v < (lo) || v > (hi)) return Got::Invalid;       \
            var = static_cast<decltype(var)>(v);                 \
            return Got::Ok;                                      \
        }                                                        \
    }
#define GUIDER16(var, limit_as, lo, hi)                                   \
    Codec {                                                               \
        [](unsigned char* p) { put16(p, guider_limit(var, limit_as)); },  \
        [](const unsigned char* p) {                                      \
            const int v = get_s16(p);                                     \
            if (v < (lo) || v > (hi)) return Got::Invalid;                \
            var = static_cast<short>(v);                                  \
            return Got::Ok;                                               \
        }                                                                 \
    }
#define CARD(var, keyword)                                                          \
    Codec {                                                                         \
        [](unsigned char* p) { put_card(p, keyword, var, sizeof var); },            \
        [](const unsigned char* p) { store_text(var, card_value(p)); return Got::Ok; } \
    }
#define FOUR_CARDS(var, keyword)                                                   \
    Codec {                                                                        \
        [](unsigned char* p) { put_four_cards(p, keyword, var, sizeof var - 1); }, \
        [](const unsigned char* p) { get_four_cards(p, var); return Got::Ok; }     \
    }
#define DOUBLE(var)                                                          \
    Codec {                                                                  \
        [](unsigned char* p) { put_double(p, var); },                        \
        [](const unsigned char* p) { var = get_double(p); return Got::Ok; }  \
    }
#define STRICT10(var)                                           \
    Codec {                                                     \
        [](unsigned char* p) { p[0] = one_zero(var); },         \
        [](const unsigned char* p) {                            \
            const int v = strict_one_zero(p);                   \
            if (v < 0) return Got::Invalid;                     \
            var = v;                                            \
            return Got::Ok;                                     \
        }                                                       \
    }

const Codec kCodecs[] = {
    // auto_save_num
    {[](unsigned char* p) { put16(p, auto_save_num); },
     [](const unsigned char* p) { auto_save_num = get_u16(p); return Got::Ok; }},
    S16(FITS_Diff),
    // fast_par: a byte other than 'y' or 'n' ends the load
    {[](unsigned char* p) { p[0] = yn(fast_par); },
     [](const unsigned char* p) {
         if (p[0] != 'y' && p[0] != 'n') return Got::BadFastPar;
         fast_par = from_yn(p);
         return Got::Ok;
     }},
    S16(default_port),
    S16(star_mask),
    S16(default_speed),
    // slewcom: '1' … '4' as 1 … 4, anything else as 5
    {[](unsigned char* p) { put16(p, slewcom >= '1' && slewcom <= '4' ? slewcom - '0' : 5); },
     [](const unsigned char* p) {
         const int v = get_s16(p);
         slewcom = v >= 1 && v <= 4 ? static_cast<char>('0' + v) : '5';
         return Got::Ok;
     }},
    S16(slewdefault),
    // default_back, with the background colour it stands for
    {[](unsigned char* p) { p[0] = static_cast<unsigned char>(default_back); },
     [](const unsigned char* p) {
         default_back = static_cast<char>(p[0]);
         apply_background(default_back);
         return Got::Ok;
     }},
    // focus_delay: '1' gives 1, any other byte 0
    {[](unsigned char* p) { p[0] = one_zero(focus_delay); },
     [](const unsigned char* p) { focus_delay = p[0] == '1' ? 1 : 0; return Got::Ok; }},
    S16(slewx),
    S16(slewy),
    S16_RANGE(backlashx, 0, 20),
    S16_RANGE(backlashy, 0, 20),
    STRICT10(ignore_small),
    // telescope: 'l', 'n' or 'b'
    {[](unsigned char* p) { p[0] = static_cast<unsigned char>(telescope); },
     [](const unsigned char* p) {
         if (p[0] != 'l' && p[0] != 'n' && p[0] != 'b') return Got::Invalid;
         telescope = static_cast<char>(p[0]);
         return Got::Ok;
     }},
    STRICT10(disable_interrupts),
    S16(hystx),
    S16(hysty),
    // n, s, e, w
    {[](unsigned char* p) {
         p[0] = static_cast<unsigned char>(n);
         p[1] = static_cast<unsigned char>(s);
         p[2] = static_cast<unsigned char>(e);
         p[3] = static_cast<unsigned char>(w);
     },
     [](const unsigned char* p) {
         if (!letters_valid(p)) return Got::Invalid;
         n = static_cast<char>(p[0]);
         s = static_cast<char>(p[1]);
         e = static_cast<char>(p[2]);
         w = static_cast<char>(p[3]);
         return Got::Ok;
     }},
    CARD(FITS_Obj, "OBJECT  = '"),
    CARD(FITS_Tel, "TELESCOP= '"),
    CARD(FITS_Ins, "INSTRUME= '"),
    CARD(FITS_Obs, "OBSERVER= '"),
    CARD(FITS_Src, "ORIGIN  = '"),
    FOUR_CARDS(FITS_His, "HISTORY = '"),
    FOUR_CARDS(FITS_Com, "COMMENT = '"),
    CARD(FITS_Filter, "FILTER  = '"),
    DOUBLE(FITS_Aperture),
    DOUBLE(FITS_Focallen),
    YN(FITS_SBIG),
    YN(Mk2_fast_par),
    YN(apply_correction),
    YN(Losmandy_pause),
    YN(gotcontrolbox),
    YN(Debug_Mode),
    {[](unsigned char* p) { put16(p, pause_secs); },
     [](const unsigned char* p) { pause_secs = static_cast<int>(get_u16(p)); return Got::Ok; }},
    // auto_save_subdir: the text, a zero byte, spaces to 100 bytes
    {[](unsigned char* p) {
         std::memset(p, ' ', 100);
         const std::size_t len = strnlen(auto_save_subdir, sizeof auto_save_subdir - 1);
         std::memcpy(p, auto_save_subdir, len);
         p[len] = 0;
     },
     [](const unsigned char* p) {
         unsigned char field[100];
         std::memcpy(field, p, 100);
         for (int i = 1; i < 100; ++i) {
             if (field[i] == '\'') field[i] = 0;
         }
         const void* end = std::memchr(field, 0, 100);
         if (!end) return Got::Invalid;   // no end to the text: a damaged field
         const std::size_t len = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - field);
         if (len >= sizeof auto_save_subdir) return Got::Invalid;   // longer than a folder text can be
         std::memcpy(auto_save_subdir, field, len + 1);
         if (len == 0) {
             std::snprintf(auto_save_dir, sizeof auto_save_dir, "%s", "c:\\AUTOSAVE");
         } else {
             std::snprintf(auto_save_dir, sizeof auto_save_dir, "%s", auto_save_subdir);
         }
         return Got::Ok;
     }},
    GUIDER16(guider_slewx, 10, -32768, 32767),
    GUIDER16(guider_slewy, 10, -32768, 32767),
    GUIDER16(guider_backlashx, 10, 0, 30),
    GUIDER16(guider_backlashy, 0, 0, 30),
    GUIDER16(guider_hystx, 10, -32768, 32767),
    GUIDER16(guider_hysty, 10, -32768, 32767),
    YN(ignore_backlash),
    YN(filter_wheel),
    // guider_theta: truncated toward zero to a whole number
    {[](unsigned char* p) {
         const double t = std::isfinite(guider_theta) ? std::trunc(guider_theta) : 0.0;
         put16(p, static_cast<long>(std::clamp(t, -32768.0, 32767.0)));
     },
     [](const unsigned char* p) { guider_theta = static_cast<float>(get_s16(p)); return Got::Ok; }},
    YN(ignore_RA_angle),
    // Max_Filters: a wheel has 1 … 8 positions, and no more names are kept
    S16_RANGE(Max_Filters, 1, 8),
    // Filterbox_Filter_Name: eight zero-terminated names of 10 bytes
    {[](unsigned char* p) {
         std::memset(p, 0, 80);
         for (int i = 0; i < 8; ++i) {
             std::memcpy(p + 10 * i, Filterbox_Filter_Name[i], strnlen(Filterbox_Filter_Name[i], 9));
         }
     },
     [](const unsigned char* p) {
         for (int i = 0; i < 8; ++i) {
             const std::size_t len = strnlen(reinterpret_cast<const char*>(p + 10 * i), 9);
             std::memset(Filterbox_Filter_Name[i], 0, 10);
             std::memcpy(Filterbox_Filter_Name[i], p + 10 * i, len);
         }
         return Got::Ok;
     }},
    YN(use_saved_values),
    {[](unsigned char* p) { put16(p, exp_value); },
     [](const unsigned char* p) {
         if (restore_exposure()) exp_value = static_cast<int>(get_u16(p));
         return Got::Ok;
     }},
    {[](unsigned char* p) { put16(p, continuous_delay); },
     [](const unsigned char* p) {
         if (restore_exposure()) continuous_delay = static_cast<int>(get_u16(p));
         return Got::Ok;
     }},
    {[](unsigned char* p) { p[0] = static_cast<unsigned char>(exp_range); },
     [](const unsigned char* p) {
         if (restore_exposure()) exp_range = static_cast<char>(p[0]);
         return Got::Ok;
     }},
    YN_SAVED(exposure_delay),
    YN_SAVED(continuous),
    YN_SAVED(auto_save_fits),
    YN_SAVED(darkframe_remove),
    YN_SAVED(flatfield_remove),
    YN_SAVED(binned),
    YN_SAVED(binned21),
    YN_SAVED(highres_intl),
    YN_SAVED(highres_nonintl),
};
static_assert(sizeof kCodecs / sizeof kCodecs[0] == sizeof kSettingsFields / sizeof kSettingsFields[0],
              "one conversion per field");

// The folder the settings file lives in.
std::string folder_of(const std::string& path) {
    std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

bool same_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string settings_host_path(const char* fileTitle) {
    const std::string mapped = platform::map_path(fileTitle ? fileTitle : ini_file);
    const std::string own = platform::map_path(ini_file);
    return same_ignoring_case(mapped, own) ? own : mapped;
}

void build_settings_record(unsigned char (&record)[kSettingsRecordSize]) {
    std::memset(record, 0, sizeof record);
    for (std::size_t i = 0; i < kSettingsFieldCount; ++i) kCodecs[i].put(record + kSettingsFields[i].offset);
}

int SaveINIFile(const char* fileTitle) {
    const std::string path = settings_host_path(fileTitle);
    platform::make_dirs(folder_of(path));   // the outcome shows when the file is opened

    unsigned char record[kSettingsRecordSize];
    build_settings_record(record);

    // Every field with one write (the filter names with one per name), through
    // a temporary file: a failed save leaves the previous settings file whole.
    ReplaceFile file;
    if (!file.Open(path)) return 3;
    for (std::size_t i = 0; i < kSettingsFieldCount; ++i) {
        const SettingsField& f = kSettingsFields[i];
        const int pieces = f.encoding == E::Names ? 8 : 1;
        const int piece = f.size / pieces;
        for (int k = 0; k < pieces; ++k) {
            if (!file.Write(record + f.offset + k * piece, static_cast<std::size_t>(piece))) return 3;
        }
    }
    if (!file.Commit()) return 3;
    set_ut_offset(FITS_Diff);
    return 0;
}

int LoadINIFile(const char* fileTitle) {
    const std::string path = settings_host_path(fileTitle);
    const std::string folder = folder_of(path);

    // A folder made now cannot hold a settings file yet: write the current settings.
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec) && platform::make_dirs(folder)) return SaveINIFile(fileTitle);

    // Only the record's bytes are read, so nothing a file holds reaches past
    // them; anything but a regular file (a folder, a pipe) is not read at all.
    unsigned char record[kSettingsRecordSize];
    std::FILE* f = std::filesystem::is_regular_file(path, ec) ? std::fopen(path.c_str(), "rb") : nullptr;
    if (!f) return 2;
    const std::size_t got = std::fread(record, 1, sizeof record, f);
    std::fclose(f);
    return LoadINIBytes(record, got, fileTitle);
}

int LoadINIBytes(const unsigned char* record, std::size_t got, const char* fileTitle) {
    for (std::size_t i = 0; i < kSettingsFieldCount; ++i) {
        const SettingsField& field = kSettingsFields[i];
        if (static_cast<std::size_t>(field.offset + field.size) > got) return 2;
        switch (kCodecs[i].get(record + field.offset)) {
        case Got::Ok:
            break;
        case Got::Invalid:
            // Repair the file from the settings in force: the fields read so
            // far and the unchanged values of this field and all after it.
            return SaveINIFile(fileTitle);
        case Got::BadFastPar:
            platform::message_box("Failed to read fast_par value", "HVK_R4", platform::Buttons::Ok,
                                  platform::Icon::None);
            return 2;
        }
    }
    set_ut_offset(FITS_Diff);
    return 0;
}
