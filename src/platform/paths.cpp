/*
 * Places the program's fixed drive-C paths inside a per-user data folder chosen from the
 * environment, and creates and tests that folder. map_path and map_folder both go through
 * map_drive_path. They differ only in whether the last part is folded to lower case.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

std::string data_root() {
    if (const char* r = std::getenv("HVK_R4_ROOT"); r && *r) return r;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/hvk_r4";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/hvk_r4";
    return "./hvk_r4";
}

bool is_drive_path(const std::string& p) {
    return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
           (p[2] == '\\' || p[2] == '/');
}

namespace {

// Every folder of the data folder is named in lower case; the last part of a
// path keeps its case only when it names a file.
std::string map_drive_path(const std::string& p, bool last_is_folder) {
    if (!is_drive_path(p)) return p;
    std::string out = data_root();
    std::string part;
    // The drive letter is dropped, so "d:\x" maps the same as "c:\x".
    std::string rest = p.substr(3);
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t sep = rest.find_first_of("\\/", start);
        bool last = sep == std::string::npos;
        part = rest.substr(start, last ? std::string::npos : sep - start);
        // Empty, "." and ".." parts are dropped, so the result stays under data_root. For example,
        // "c:\A\\..\B" gives <root>/a/B.
        if (!part.empty() && part != "." && part != "..") {
            // A trailing separator leaves an empty last part, so in "c:\A\" the A counts as a
            // folder and is lower-cased even through map_path.
            if (!last || last_is_folder) {
                for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            out += "/" + part;
        }
        if (last) break;
        start = sep + 1;
    }
    return out;
}

}  // namespace

std::string map_path(const std::string& p) { return map_drive_path(p, false); }

std::string map_folder(const std::string& p) { return map_drive_path(p, true); }

std::string data_folder_failure() {
    const std::string root = data_root();
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) return root + ": " + ec.message();
    if (!std::filesystem::is_directory(root, ec)) return root + ": " + std::strerror(ENOTDIR);
    // A real file is created and removed, since a folder can exist and still refuse new files.
    std::string probe = root + "/.hvk_r4_probe.XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return root + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

bool make_dirs(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Success means the folder exists afterwards, so one that was already there counts even if
    // creation reported an error.
    return std::filesystem::is_directory(dir, ec);
}

}  // namespace platform
