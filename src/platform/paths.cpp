#include "platform/paths.h"

#include <cctype>
#include <cstdlib>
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

std::string map_path(const std::string& p) {
    if (!is_drive_path(p)) return p;
    std::string out = data_root();
    std::string part;
    std::string rest = p.substr(3);
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t sep = rest.find_first_of("\\/", start);
        bool last = sep == std::string::npos;
        part = rest.substr(start, last ? std::string::npos : sep - start);
        if (!part.empty() && part != "." && part != "..") {
            if (!last) {
                for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            out += "/" + part;
        }
        if (last) break;
        start = sep + 1;
    }
    return out;
}

bool make_dirs(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return std::filesystem::is_directory(dir, ec);
}

}  // namespace platform
