// The rows of the settings file's record. Each row names a field, where it sits
// in the packed record, how many bytes it takes and how its bytes map onto the
// globals (put when writing, get with its validity check when reading).
//
// The globals live with the subsystems that own them, so each subsystem
// contributes the rows of its own variables as a slice; the slices are
// gathered above every owner (ui/settings_table.h), sorted by offset and
// checked to tile the record exactly, and the table is installed into the
// settings file. Subsystems below this folder (core, camera) have their rows
// in settings_own_rows().
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// Bytes in the settings record.
constexpr int kSettingsRecordSize = 1394;

// What reading one field found.
enum class SettingsGot {
    Ok,          // stored
    Invalid,     // not stored: the file is rewritten from the settings in force
    BadFastPar,  // the fast-transfer byte is neither 'y' nor 'n': the load ends
};

// How a field's bytes encode its value.
struct SettingsCodec {
    void (*put)(unsigned char* bytes);               // writes the field from the globals
    SettingsGot (*get)(const unsigned char* bytes);  // checks the field and stores it in the globals
};

struct SettingsRow {
    const char* name;       // the global (or globals) it holds
    int offset;             // byte offset in the record
    int size;               // bytes
    SettingsCodec codec;
    int writes = 1;         // pieces the field is written in, of size / writes bytes each
};
// The name the file's readers and tests know a row by.
using SettingsField = SettingsRow;

// The slice of settings/, core/ and camera/ variables; each higher owner
// declares its own slice in its own header.
const std::vector<SettingsRow>& settings_own_rows();

// What is wrong with a table of rows sorted by offset: a gap, an overlap, a
// row of no bytes, a name used twice, or a total other than the record size.
// Empty when the rows tile the record exactly.
std::string settings_table_problem(const std::vector<SettingsRow>& rows);
// The slices joined and sorted by offset. A table that does not tile the
// record is a fault of the program: it is reported on stderr and the process
// ends, so no settings file is ever read or written through it.
std::vector<SettingsRow> gather_settings_rows(const std::vector<const std::vector<SettingsRow>*>& slices);

// ---- Byte encodings shared by the slices ----
namespace settings_bytes {

// 16 bits, least significant byte first (the low 16 bits of v).
inline void put16(unsigned char* p, long v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
inline int get_s16(const unsigned char* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}
inline unsigned get_u16(const unsigned char* p) { return static_cast<unsigned>(p[0] | p[1] << 8); }
// y/n: 'y' for non-zero; on reading 'y' gives 1 and any other byte 0.
inline unsigned char yn(long v) { return v ? 'y' : 'n'; }
inline int from_yn(const unsigned char* p) { return p[0] == 'y' ? 1 : 0; }
// 1/0: '1' for a value of exactly 1, '0' otherwise.
inline unsigned char one_zero(int v) { return v == 1 ? '1' : '0'; }

}  // namespace settings_bytes

// ---- Codecs of the common encodings, for a global V ----

// y/n byte.
template <auto& V>
SettingsCodec yes_no_codec() {
    using namespace settings_bytes;
    return {[](unsigned char* p) { p[0] = yn(V); },
            [](const unsigned char* p) {
                V = from_yn(p);
                return SettingsGot::Ok;
            }};
}

// Signed 16 bits, any value taken.
template <auto& V>
SettingsCodec s16_codec() {
    using namespace settings_bytes;
    return {[](unsigned char* p) { put16(p, V); },
            [](const unsigned char* p) {
                V = static_cast<std::remove_reference_t<decltype(V)>>(get_s16(p));
                return SettingsGot::Ok;
            }};
}

// Signed 16 bits, invalid outside Lo … Hi.
template <auto& V, int Lo, int Hi>
SettingsCodec s16_range_codec() {
    using namespace settings_bytes;
    return {[](unsigned char* p) { put16(p, V); },
            [](const unsigned char* p) {
                const int v = get_s16(p);
                if (v < Lo || v > Hi) return SettingsGot::Invalid;
                V = static_cast<std::remove_reference_t<decltype(V)>>(v);
                return SettingsGot::Ok;
            }};
}

// Strict 1/0 byte: '1' or '0', any other byte invalid.
template <auto& V>
SettingsCodec strict_one_zero_codec() {
    using namespace settings_bytes;
    return {[](unsigned char* p) { p[0] = one_zero(V); },
            [](const unsigned char* p) {
                if (p[0] != '1' && p[0] != '0') return SettingsGot::Invalid;
                V = p[0] == '1' ? 1 : 0;
                return SettingsGot::Ok;
            }};
}

// 8-byte IEEE double, least significant byte first.
void settings_put_double(unsigned char* p, double v);
double settings_get_double(const unsigned char* p);
template <auto& V>
SettingsCodec double_codec() {
    return {[](unsigned char* p) { settings_put_double(p, V); },
            [](const unsigned char* p) {
                V = settings_get_double(p);
                return SettingsGot::Ok;
            }};
}

// The exposure settings of the camera dialog are restored only when the
// record's use_saved_values byte, read just before them, asked for it.
bool settings_restore_exposure();

// y/n byte taken only when the exposure settings are restored.
template <auto& V>
SettingsCodec saved_yes_no_codec() {
    using namespace settings_bytes;
    return {[](unsigned char* p) { p[0] = yn(V); },
            [](const unsigned char* p) {
                if (settings_restore_exposure()) V = from_yn(p);
                return SettingsGot::Ok;
            }};
}
