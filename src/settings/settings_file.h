// The settings file's record layout, for the loader, the writer and anyone who
// must find a field in the file: one packed record of 1394 bytes, the fields
// one after another as the gathered rows place them, no header and no checksum.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "settings/settings_rows.h"

// The table of every subsystem's rows, sorted by offset and checked to tile
// the record (gather_settings_rows). The owners' slices are gathered above
// them all, where the command slices are gathered, and installed here once
// before the settings file is read or written.
void install_settings_rows(std::vector<SettingsRow> rows);
// The installed table. Reading or writing settings before a table was
// installed is a fault of the program: it is reported and the process ends.
const std::vector<SettingsRow>& settings_rows();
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
