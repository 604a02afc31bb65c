// A headless program with a private data folder and a private folder for the
// files a test writes, plus helpers to make planes and read files back.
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

#include "core/state.h"
#include "support/headless_fixture.h"
#include "support/scratch_dir.h"

namespace files_test {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

inline Bytes read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Sets the geometry as the camera's binned or full readout does.
inline void set_geometry(bool is_binned) {
    binned = is_binned ? 1 : 0;
    binned21 = is_binned ? 0 : 1;
    highres_intl = 0;
    highres_nonintl = 0;
    RZ_binned();
}

// A reproducible sample for index i that covers the whole range, with the
// extremes and the values around the signed offset among them.
inline unsigned short sample_at(long i, unsigned seed = 1) {
    switch (i % 97) {
    case 0: return 0;
    case 1: return 65535;
    case 2: return 32768;
    case 3: return 32767;
    case 4: return 255;
    case 5: return 256;
    default: break;
    }
    std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u + seed * 40503u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return static_cast<unsigned short>(x & 0xFFFFu);
}

// Fills the current geometry's frame of a plane.
inline void fill_plane(unsigned short* plane, unsigned seed = 1) {
    for (long i = 0; i < static_cast<long>(width1) * height1; ++i) plane[i] = sample_at(i, seed);
}

// A raw file's bytes for the pattern: little-endian samples, row by row.
inline Bytes raw_bytes(int w, int h, unsigned seed = 1) {
    Bytes b;
    for (long i = 0; i < static_cast<long>(w) * h; ++i) {
        const unsigned short v = sample_at(i, seed);
        b.push_back(static_cast<unsigned char>(v & 0xFF));
        b.push_back(static_cast<unsigned char>(v >> 8));
    }
    return b;
}

class FilesTest : public HeadlessApp {
protected:
    void SetUp() override {
        dir = scratch.path();
        scratch.MakeDataRoot();
        HeadlessApp::SetUp();
        init_planes();
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string Root(const std::string& name) const { return (dir / "root" / name).string(); }
    // The boxes shown so far, by their text.
    std::vector<std::string> Boxes() const { return backend.Events("box"); }
    // A box whose text is `text`, alone or followed by a second paragraph (the
    // file and the reason of a failed write).
    bool ShowedBox(const std::string& text) const {
        for (const auto& b : Boxes()) {
            if (b.find("\"text\":\"" + text + "\"") != std::string::npos) return true;
            if (b.find("\"text\":\"" + text + "\\n\\n") != std::string::npos) return true;
        }
        return false;
    }
    // A box showing `text` with the second paragraph "path: reason".
    bool ShowedBoxWithReason(const std::string& text, const std::string& path, const std::string& reason) const {
        for (const auto& b : Boxes()) {
            if (b.find("\"text\":\"" + text + "\\n\\n" + path + ": " + reason + "\"") != std::string::npos) return true;
        }
        return false;
    }

    ScratchDir scratch{"hvk_files"};
    fs::path dir;
};

}  // namespace files_test
