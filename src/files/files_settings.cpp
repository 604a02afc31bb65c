// The rows of the settings file that hold the FITS header texts and the
// auto-save settings. The text cards are built and read exactly as the FITS
// writer and reader build and read their cards.
#include <cstdio>
#include <cstring>
#include <string>

#include "files/auto_save.h"
#include "files/fits.h"
#include "settings/settings_rows.h"

using namespace settings_bytes;

namespace {

// The text of a fixed array up to its terminator (or its end).
template <std::size_t N>
std::string text_of(const char (&src)[N]) {
    return std::string(src, strnlen(src, N));
}

// One 80-byte text card holding the global V.
template <auto& V, const char* Keyword>
SettingsCodec text_card_codec() {
    return {[](unsigned char* p) { fits_text_card(reinterpret_cast<char*>(p), Keyword, text_of(V).c_str()); },
            [](const unsigned char* p) {
                const std::string v = fits_card_value(reinterpret_cast<const char*>(p));
                fits_copy_text(V, sizeof V, v);
                return SettingsGot::Ok;
            }};
}

// Four 80-byte cards holding the long text V in pieces, as the FITS file has them.
template <auto& V, const char* Keyword>
SettingsCodec four_cards_codec() {
    return {[](unsigned char* p) {
                const std::string text(V, strnlen(V, sizeof V - 1));
                int i = 0;
                for (const std::string& piece : fits_split_text(text.c_str())) {
                    fits_text_card(reinterpret_cast<char*>(p) + kFitsCard * i++, Keyword, piece.c_str());
                }
            },
            [](const unsigned char* p) {
                const char* c = reinterpret_cast<const char*>(p);
                const char* const cards[4] = {c, c + kFitsCard, c + 2 * kFitsCard, c + 3 * kFitsCard};
                fits_join_text(cards, V, sizeof V);
                return SettingsGot::Ok;
            }};
}

constexpr char kObject[] = "OBJECT  = '";
constexpr char kTelescope[] = "TELESCOP= '";
constexpr char kInstrument[] = "INSTRUME= '";
constexpr char kObserver[] = "OBSERVER= '";
constexpr char kOrigin[] = "ORIGIN  = '";
constexpr char kHistory[] = "HISTORY = '";
constexpr char kComment[] = "COMMENT = '";
constexpr char kFilter[] = "FILTER  = '";

}  // namespace

const std::vector<SettingsRow>& files_settings_rows() {
    static const std::vector<SettingsRow> rows = {
        {"auto_save_num", 0, 2,
         {[](unsigned char* p) { put16(p, auto_save_num); },
          [](const unsigned char* p) {
              auto_save_num = get_u16(p);
              return SettingsGot::Ok;
          }}},
        {"FITS_Obj", 36, 80, text_card_codec<FITS_Obj, kObject>()},
        {"FITS_Tel", 116, 80, text_card_codec<FITS_Tel, kTelescope>()},
        {"FITS_Ins", 196, 80, text_card_codec<FITS_Ins, kInstrument>()},
        {"FITS_Obs", 276, 80, text_card_codec<FITS_Obs, kObserver>()},
        {"FITS_Src", 356, 80, text_card_codec<FITS_Src, kOrigin>()},
        {"FITS_His", 436, 320, four_cards_codec<FITS_His, kHistory>()},
        {"FITS_Com", 756, 320, four_cards_codec<FITS_Com, kComment>()},
        {"FITS_Filter", 1076, 80, text_card_codec<FITS_Filter, kFilter>()},
        {"FITS_Aperture", 1156, 8, double_codec<FITS_Aperture>()},
        {"FITS_Focallen", 1164, 8, double_codec<FITS_Focallen>()},
        {"FITS_SBIG", 1172, 1, yes_no_codec<FITS_SBIG>()},
        // auto_save_subdir: the text, a zero byte, spaces to 100 bytes; the
        // folder auto-saved files go to follows it
        {"auto_save_subdir", 1180, 100,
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
              if (!end) return SettingsGot::Invalid;   // no end to the text: a damaged field
              const std::size_t len = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - field);
              if (len >= sizeof auto_save_subdir) return SettingsGot::Invalid;   // longer than a folder text can be
              std::memcpy(auto_save_subdir, field, len + 1);
              if (len == 0) {
                  std::snprintf(auto_save_dir, sizeof auto_save_dir, "%s", "c:\\AUTOSAVE");
              } else {
                  std::snprintf(auto_save_dir, sizeof auto_save_dir, "%s", auto_save_subdir);
              }
              return SettingsGot::Ok;
          }}},
        {"auto_save_fits", 1387, 1, saved_yes_no_codec<auto_save_fits>()},
    };
    return rows;
}
