#include "settings/settings_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "core/replace_file.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace {
std::vector<SettingsRow> g_rows;
}  // namespace

void install_settings_rows(std::vector<SettingsRow> rows) { g_rows = std::move(rows); }

const std::vector<SettingsRow>& settings_rows() {
    if (g_rows.empty()) {
        std::fputs("hvk_r4: the settings file's rows were never installed\n", stderr);
        std::abort();
    }
    return g_rows;
}

const SettingsField* settings_field(const char* name) {
    for (const auto& f : settings_rows()) {
        if (std::strcmp(f.name, name) == 0) return &f;
    }
    return nullptr;
}

namespace {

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
    for (const SettingsRow& f : settings_rows()) f.codec.put(record + f.offset);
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
    for (const SettingsRow& f : settings_rows()) {
        const int piece = f.size / f.writes;
        for (int k = 0; k < f.writes; ++k) {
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
    for (const SettingsRow& field : settings_rows()) {
        if (static_cast<std::size_t>(field.offset + field.size) > got) return 2;
        switch (field.codec.get(record + field.offset)) {
        case SettingsGot::Ok:
            break;
        case SettingsGot::Invalid:
            // Repair the file from the settings in force: the fields read so
            // far and the unchanged values of this field and all after it.
            return SaveINIFile(fileTitle);
        case SettingsGot::BadFastPar:
            platform::message_box("Failed to read fast_par value", "HVK_R4", platform::Buttons::Ok,
                                  platform::Icon::None);
            return 2;
        }
    }
    set_ut_offset(FITS_Diff);
    return 0;
}
