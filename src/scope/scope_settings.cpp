// The telescope link's rows of the settings file.
#include "scope/scope_state.h"
#include "settings/settings_rows.h"

using namespace settings_bytes;

namespace {

// The four direction letters: north/south and east/west, each pair possibly swapped.
bool letters_valid(const unsigned char* p) {
    // Each pair may come in either order, so "nsew", "snew", "nswe" and "snwe" pass. A repeated
    // letter, as in "nnew", fails, and so does a letter from the other pair.
    const bool ns = (p[0] == 'n' && p[1] == 's') || (p[0] == 's' && p[1] == 'n');
    const bool ew = (p[2] == 'e' && p[3] == 'w') || (p[2] == 'w' && p[3] == 'e');
    return ns && ew;
}

}  // namespace

// Built once, on the first call. In each row the last number matches the bytes its lambdas touch:
// two for slewcom through put16, one for telescope and four for the letters.
const std::vector<SettingsRow>& scope_settings_rows() {
    static const std::vector<SettingsRow> rows = {
        // slewcom: '1' … '4' as 1 … 4, anything else as 5
        {"slewcom", 11, 2,
         {[](unsigned char* p) { put16(p, slewcom >= '1' && slewcom <= '4' ? slewcom - '0' : 5); },
          [](const unsigned char* p) {
              // Stored as 1 … 4, with 5 for anything else. On reading, any other value, zero or
              // negative included, becomes '5': a file value of 3 gives '3' and 9 gives '5'.
              const int v = get_s16(p);
              slewcom = v >= 1 && v <= 4 ? static_cast<char>('0' + v) : '5';
              return SettingsGot::Ok;
          }}},
        // telescope: 'l', 'n', 'b' or 'i'
        {"telescope", 26, 1,
         {[](unsigned char* p) { p[0] = static_cast<unsigned char>(telescope); },
          [](const unsigned char* p) {
              // An unknown byte keeps the current telescope and reports the row as Invalid.
              if (p[0] != 'l' && p[0] != 'n' && p[0] != 'b' && p[0] != 'i') return SettingsGot::Invalid;
              telescope = static_cast<char>(p[0]);
              return SettingsGot::Ok;
          }}},
        // n, s, e, w
        {"nsew", 32, 4,
         {[](unsigned char* p) {
              p[0] = static_cast<unsigned char>(north_letter);
              p[1] = static_cast<unsigned char>(south_letter);
              p[2] = static_cast<unsigned char>(east_letter);
              p[3] = static_cast<unsigned char>(west_letter);
          },
          [](const unsigned char* p) {
              // All four letters are checked before any of them is set, so a rejected row leaves
              // the old letters whole.
              if (!letters_valid(p)) return SettingsGot::Invalid;
              north_letter = static_cast<char>(p[0]);
              south_letter = static_cast<char>(p[1]);
              east_letter = static_cast<char>(p[2]);
              west_letter = static_cast<char>(p[3]);
              return SettingsGot::Ok;
          }}},
    };
    return rows;
}
