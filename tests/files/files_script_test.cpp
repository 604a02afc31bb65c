// The observer's round trip in script mode: open a raw frame, save it as FITS,
// as TIFF and as a raw file, and compare what was written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "support/script_runner.h"

namespace {

namespace fs = std::filesystem;
using files_test::Bytes;
using files_test::read_bytes;
using files_test::sample_at;

ScriptRun run_script(const fs::path& dir, const std::string& script) {
    return run_script_in(dir, dir / "root", script);
}

TEST(FilesScript, OpenRawThenSaveAsFitsTiffAndRaw) {
    const ScratchDir scratch("hvk_files_script");
    const fs::path dir = scratch.path();
    // A binned frame of 376 by 290 samples in two little-endian bytes each: 109040 samples, or
    // 218080 bytes. That is the size the raw copy must report below.
    const Bytes raw = files_test::raw_bytes(376, 290, 21);
    files_test::write_bytes((dir / "~frame").string(), raw);
    const std::string d = dir.string();

    // Each command line is followed by the file name its dialog receives. The M57 typed into the
    // dialog is expected back as the OBJECT text of ring.FIT.
    const ScriptRun r = run_script(dir, "command 24332\nfile " + d + "/~frame\n"
                                  "command 24335\ndialog 14 type 101 M57\ndialog 14 click 1\nfile " + d + "/ring\n"
                                  "command 24334\nfile " + d + "/ring\n"
                                  "key ctrl+s\nfile " + d + "/~copy\n");
    ASSERT_EQ(r.code, 0);

    EXPECT_EQ(read_bytes(d + "/~copy"), raw) << "the raw file comes back unchanged";

    // The 5760 header bytes and 218080 data bytes make 223840 bytes. Rounding up to whole
    // 2880-byte blocks gives 78 blocks, or 224640 bytes.
    const Bytes fits = read_bytes(d + "/ring.FIT");
    ASSERT_EQ(fits.size(), 224640u);
    // Bytes 400 to 415 are the first 16 columns of card 6, the OBJECT card.
    EXPECT_EQ(std::string(fits.begin() + 400, fits.begin() + 416), "OBJECT  = 'M57' ");
    long wrong = 0;
    for (long i = 0; i < 376L * 290; ++i) {
        // The signed format stores each sample plus 32768, modulo 65536, high byte first. Sample 0
        // becomes 0x8000 and 65535 becomes 0x7FFF.
        const unsigned stored = (sample_at(i, 21) + 32768u) & 0xFFFFu;
        wrong += fits[5760 + 2 * i] != (stored >> 8) || fits[5761 + 2 * i] != (stored & 0xFF);
    }
    EXPECT_EQ(wrong, 0);

    const Bytes tif = read_bytes(d + "/ring.TIF");
    // 109040 one-byte pixels after 246 header bytes. Each pixel is the sample's high byte, which
    // is raw[2i+1] in the little-endian raw file.
    ASSERT_EQ(tif.size(), 109286u);
    for (long i = 0; i < 376L * 290; ++i) ASSERT_EQ(tif[246 + i], raw[2 * i + 1]) << i;

    int written = 0;
    for (const auto& l : r.lines) {
        // Three matches are expected, one for each file name paired with its expected size in a
        // file-written event.
        for (const char* name : {"ring.FIT\",\"size\":224640", "ring.TIF\",\"size\":109286", "~copy\",\"size\":218080"}) {
            written += l.find("\"event\":\"file-written\"") != std::string::npos && l.find(name) != std::string::npos;
        }
    }
    EXPECT_EQ(written, 3);
    bool captioned = false;
    // The caption names the opened file in capitals.
    for (const auto& l : r.lines) captioned |= l.find("HVK_r4_USB - ~FRAME") != std::string::npos;
    EXPECT_TRUE(captioned);
}

}  // namespace
