// Shared set-up of the display tests: a data folder of the test's own and the
// headless platform, so display files land where the test can read them.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/display.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "support/scratch_dir.h"

namespace display_test {

inline std::vector<std::uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_all(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The platform installed and the data folder set for the whole test.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = scratch.path();
        ::setenv("HVK_R4_ROOT", root.c_str(), 1);
        platform::install(&backend);
        init_planes();
    }
    void TearDown() override { platform::install(nullptr); }
    std::string main_file() const { return platform::map_path(kDisplayFile); }
    std::string focus_file() const { return platform::map_path(kFocusDisplayFile); }

    ScratchDir scratch{"hvk_display"};
    std::filesystem::path root;
    platform::headless::HeadlessBackend backend;
};

}  // namespace display_test
