// The settings file's record layout, for the loader, the writer and anyone who
// must find a field in the file: one packed record of 1394 bytes, the fields in
// the order of kSettingsFields, no header and no checksum.
#pragma once
#include <cstddef>
#include <string>

#include "settings/settings.h"

constexpr int kSettingsRecordSize = 1394;

// How a field's bytes encode its value.
enum class SettingsEncoding {
    Unsigned16,   // little-endian, zero-extended on reading
    Signed16,     // little-endian two's complement, sign-extended on reading
    YesNo,        // 'y' for non-zero, 'n' for zero; any other byte reads as 0
    OneZero,      // '1' for a value of 1, '0' otherwise
    Char,         // one character
    Letters,      // the four direction letters n, s, e, w
    Card,         // an 80-byte FITS text card
    FourCards,    // four 80-byte FITS text cards of 68-character pieces
    Double,       // 8-byte IEEE double, little-endian
    Text,         // the auto-save folder: text, a zero byte, spaces
    Names,        // eight zero-terminated 10-byte filter names
};

struct SettingsField {
    const char* name;           // the global (or globals) it holds
    int offset;                 // byte offset in the record
    int size;                   // bytes
    SettingsEncoding encoding;
    const char* keyword;        // card keyword text for Card and FourCards, else null
};

// The fields in file order.
extern const SettingsField kSettingsFields[];
extern const std::size_t kSettingsFieldCount;
// The field of that name, or null.
const SettingsField* settings_field(const char* name);

// Builds the whole record from the current settings.
void build_settings_record(unsigned char (&record)[kSettingsRecordSize]);

// Where the settings file named fileTitle lives on this host: fixed drive-C
// paths are mapped into the data folder, and any spelling of ini_file's name
// that differs only in case names ini_file's own file.
std::string settings_host_path(const char* fileTitle);

// Reads the settings from a record's bytes in memory, as LoadINIFile does from
// the file named fileTitle (it reads the file and calls this): the same checks
// and results; a damaged field makes SaveINIFile(fileTitle) repair that file.
int LoadINIBytes(const unsigned char* record, std::size_t size, const char* fileTitle);
