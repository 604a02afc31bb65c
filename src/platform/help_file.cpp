/*
 * Finds the user guide's contents page. guide_folders lists candidate folders in search order, and
 * find_guide_page returns the first index.html that is a regular file. When none is found,
 * user_guide_page falls back to the page the first folder would hold.
 */
#include "platform/help_file.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"

// Set by the build: the installed guide relative to the installed program, and
// the guide's folder in the source tree.
#ifndef HVK_GUIDE_FROM_BIN
#define HVK_GUIDE_FROM_BIN "../share/hvk_r4/guide"
#endif
#ifndef HVK_SOURCE_GUIDE
#define HVK_SOURCE_GUIDE ""
#endif

namespace platform {

namespace {
constexpr const char kContentsPage[] = "index.html";
}

std::string program_dir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // The folder comes from the /proc/self/exe link, so on a host without /proc it is empty and
    // the guide beside the program drops out of the search.
    if (ec || exe.empty()) return {};
    return exe.parent_path().string();
}

std::vector<std::string> guide_folders() {
    if (const char* g = std::getenv("HVK_R4_GUIDE"); g && *g) return {g};
    std::vector<std::string> out;
    if (const std::string bin = program_dir(); !bin.empty()) {
        out.push_back((std::filesystem::path(bin) / HVK_GUIDE_FROM_BIN).lexically_normal().string());
    }
    // The default, an empty HVK_SOURCE_GUIDE, adds no folder.
    if (*HVK_SOURCE_GUIDE) out.push_back(HVK_SOURCE_GUIDE);
    out.push_back(data_root() + "/guide");
    return out;
}

std::string find_guide_page(const std::vector<std::string>& folders) {
    for (const auto& f : folders) {
        const auto page = std::filesystem::path(f) / kContentsPage;
        std::error_code ec;
        if (std::filesystem::is_regular_file(page, ec)) return page.string();
    }
    return {};
}

std::string user_guide_page() {
    const auto folders = guide_folders();
    std::string page = find_guide_page(folders);
    // folders is never empty: either the environment value stands alone or the data folder's guide
    // is pushed last.
    if (page.empty()) page = (std::filesystem::path(folders.front()) / kContentsPage).string();
    return page;
}

}  // namespace platform
