/*
 * Holds the settings file's own slice of rows, plus the byte helpers and the checks that build the
 * full table. Each row names a field, its offset and size in the record, and a codec: put writes a
 * variable into the record's bytes, get reads it back. gather_settings_rows merges every
 * subsystem's slice, sorts it by offset and ends the process if the rows do not tile the record
 * exactly. The loader reads rows in offset order, so use_saved_values (1379) is set before the
 * exposure fields after it, whose getters depend on it.
 */
#include "settings/settings_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "camera/commands.h"
#include "core/state.h"
#include "settings/settings.h"

using namespace settings_bytes;

namespace {

// ---- Settings rows that are only kept: read from the file and written back ----
int Mk2_fast_par = 0;    // Mk 2 variant of the fast-transfer option (default 0)
int default_port = 0;    // port selection 0 … 3 (default 0)
int default_speed = 1;   // speed selection 1 … 3 (default 1)
int gotcontrolbox = 0;   // a control box is present (default 0)

}  // namespace

// Stores the double's bit pattern lowest byte first, whatever the host's byte order: for 1.0 (bits
// 0x3FF0000000000000), p[7] is 0x3F, p[6] is 0xF0 and the rest are 0.
void settings_put_double(unsigned char* p, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// Reverses settings_put_double; memcpy moves the bits without reading one type through a pointer
// to another.
double settings_get_double(const unsigned char* p) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Only exactly 1 counts; any other value, 2 included, leaves the exposure settings as they are.
bool settings_restore_exposure() { return use_saved_values == 1; }

namespace {

// The colour of the window's background for a background letter.
void apply_background(char c) {
    // Every letter other than 'l' and 'g' gives the red background, 'r' and unknown bytes alike.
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

// Unsigned 16 bits into an int, taken only when the exposure settings are restored.
template <auto& V>
SettingsCodec saved_u16_codec() {
    // Put always writes the current value, so when nothing is restored a save writes back what is
    // in use, not what the file held.
    return {[](unsigned char* p) { put16(p, V); },
            [](const unsigned char* p) {
                if (settings_restore_exposure()) V = static_cast<int>(get_u16(p));
                return SettingsGot::Ok;
            }};
}

}  // namespace

const std::vector<SettingsRow>& settings_own_rows() {
    static const std::vector<SettingsRow> rows = {
        {"FITS_Diff", 2, 2, s16_codec<FITS_Diff>()},
        // fast_par: a byte other than 'y' or 'n' ends the load
        {"fast_par", 4, 1,
         {[](unsigned char* p) { p[0] = yn(fast_par); },
          [](const unsigned char* p) {
              // BadFastPar makes the loader report the failure and return 2, with the fields at
              // lower offsets already set.
              if (p[0] != 'y' && p[0] != 'n') return SettingsGot::BadFastPar;
              fast_par = from_yn(p);
              return SettingsGot::Ok;
          }}},
        {"default_port", 5, 2, s16_codec<default_port>()},
        {"star_mask", 7, 2, s16_codec<star_mask>()},
        {"default_speed", 9, 2, s16_codec<default_speed>()},
        // default_back, with the background colour it stands for
        {"default_back", 15, 1,
         {[](unsigned char* p) { p[0] = static_cast<unsigned char>(default_back); },
          [](const unsigned char* p) {
              // Any byte is taken as it is; an unknown letter shows red and is written back
              // unchanged on the next save.
              default_back = static_cast<char>(p[0]);
              apply_background(default_back);
              return SettingsGot::Ok;
          }}},
        // focus_delay: '1' gives 1, any other byte 0
        {"focus_delay", 16, 1,
         {[](unsigned char* p) { p[0] = one_zero(focus_delay); },
          [](const unsigned char* p) {
              // No byte counts as invalid here, so this field never triggers a rewrite of the
              // file.
              focus_delay = p[0] == '1' ? 1 : 0;
              return SettingsGot::Ok;
          }}},
        {"disable_interrupts", 27, 1, strict_one_zero_codec<disable_interrupts>()},
        {"Mk2_fast_par", 1173, 1, yes_no_codec<Mk2_fast_par>()},
        {"apply_correction", 1174, 1, yes_no_codec<apply_correction>()},
        {"gotcontrolbox", 1176, 1, yes_no_codec<gotcontrolbox>()},
        {"Debug_Mode", 1177, 1, yes_no_codec<Debug_Mode>()},
        {"pause_secs", 1178, 2,
         {[](unsigned char* p) { put16(p, pause_secs); },
          [](const unsigned char* p) {
              // Read unsigned, so pause_secs is 0 … 65535 after a load.
              pause_secs = static_cast<int>(get_u16(p));
              return SettingsGot::Ok;
          }}},
        {"filter_wheel", 1293, 1, yes_no_codec<filter_wheel>()},
        // Max_Filters: a wheel has 1 … 8 positions, and no more names are kept
        {"Max_Filters", 1297, 2, s16_range_codec<Max_Filters, 1, 8>()},
        // Filterbox_Filter_Name: eight zero-terminated names of 10 bytes, one write each
        {"Filterbox_Filter_Name", 1299, 80,
         {[](unsigned char* p) {
              // Ten bytes per name with at most 9 copied, so the tenth byte stays zero; a longer
              // name is cut to 9 characters. With 8 writes, SaveINIFile writes 80 / 8 = 10 bytes
              // at a time.
              std::memset(p, 0, 80);
              for (int i = 0; i < 8; ++i) {
                  std::memcpy(p + 10 * i, Filterbox_Filter_Name[i], strnlen(Filterbox_Filter_Name[i], 9));
              }
          },
          [](const unsigned char* p) {
              for (int i = 0; i < 8; ++i) {
                  // Capping at 9 leaves each name zero-terminated in memory even when the file's
                  // ten bytes hold no zero; the tenth byte is ignored.
                  const std::size_t len = strnlen(reinterpret_cast<const char*>(p + 10 * i), 9);
                  std::memset(Filterbox_Filter_Name[i], 0, 10);
                  std::memcpy(Filterbox_Filter_Name[i], p + 10 * i, len);
              }
              return SettingsGot::Ok;
          }},
         8},
        {"use_saved_values", 1379, 1, yes_no_codec<use_saved_values>()},
        {"exp_value", 1380, 2, saved_u16_codec<exp_value>()},
        {"continuous_delay", 1382, 2, saved_u16_codec<continuous_delay>()},
        {"exp_range", 1384, 1,
         {[](unsigned char* p) { p[0] = static_cast<unsigned char>(exp_range); },
          [](const unsigned char* p) {
              // The byte is stored as it is, with no check of its value.
              if (settings_restore_exposure()) exp_range = static_cast<char>(p[0]);
              return SettingsGot::Ok;
          }}},
        {"exposure_delay", 1385, 1, saved_yes_no_codec<exposure_delay>()},
        {"continuous", 1386, 1, saved_yes_no_codec<continuous>()},
        {"darkframe_remove", 1388, 1, saved_yes_no_codec<darkframe_remove>()},
        {"flatfield_remove", 1389, 1, saved_yes_no_codec<flatfield_remove>()},
        {"binned", 1390, 1, saved_yes_no_codec<binned>()},
        {"binned21", 1391, 1, saved_yes_no_codec<binned21>()},
        {"highres_intl", 1392, 1, saved_yes_no_codec<highres_intl>()},
        {"highres_nonintl", 1393, 1, saved_yes_no_codec<highres_nonintl>()},
    };
    return rows;
}

// Returns an empty string when the rows tile the record, otherwise the first problem found. The
// rows must already be sorted by offset. For each row, a repeated name is reported first, then bad
// sizes, then a gap or overlap: a row at offset 7 after one ending at 9 gives "overlap at byte 9:
// field … starts at byte 7".
std::string settings_table_problem(const std::vector<SettingsRow>& rows) {
    char buf[160];
    int next = 0;
    std::set<std::string> names;
    for (const SettingsRow& r : rows) {
        if (!names.insert(r.name).second) {
            std::snprintf(buf, sizeof buf, "field %s appears twice", r.name);
            return buf;
        }
        // The size must split into equal writes: 80 bytes in 8 writes passes, 80 in 3 does not.
        if (r.size <= 0 || r.writes <= 0 || r.size % r.writes != 0) {
            std::snprintf(buf, sizeof buf, "field %s has %d bytes in %d writes", r.name, r.size, r.writes);
            return buf;
        }
        if (r.offset != next) {
            std::snprintf(buf, sizeof buf, "%s at byte %d: field %s starts at byte %d",
                          r.offset > next ? "gap" : "overlap", next, r.name, r.offset);
            return buf;
        }
        next = r.offset + r.size;
    }
    // The last row must end exactly at kSettingsRecordSize, so no bytes are left unwritten after
    // it.
    if (next != kSettingsRecordSize) {
        std::snprintf(buf, sizeof buf, "the fields end at byte %d, the record at byte %d", next, kSettingsRecordSize);
        return buf;
    }
    return {};
}

std::vector<SettingsRow> gather_settings_rows(const std::vector<const std::vector<SettingsRow>*>& slices) {
    std::vector<SettingsRow> rows;
    for (const auto* slice : slices) rows.insert(rows.end(), slice->begin(), slice->end());
    // stable_sort keeps rows with equal offsets in slice order, so the overlap report names the
    // later slice's row.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SettingsRow& a, const SettingsRow& b) { return a.offset < b.offset; });
    const std::string problem = settings_table_problem(rows);
    if (!problem.empty()) {
        std::fprintf(stderr, "The settings file's table is broken: %s\n", problem.c_str());
        std::abort();
    }
    return rows;
}
