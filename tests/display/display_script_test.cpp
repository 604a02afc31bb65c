// An observer drives the View menu from a script and looks at the display file
// the program leaves in its data folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display_support.h"
#include "support/script_runner.h"

namespace {

using namespace display_test;

struct DisplayRun {
    int code = -1;
    std::string transcript;
    std::vector<std::uint8_t> display_file;
};

// Each run gets its own scratch folder with the data folder "root" inside it; a display file that
// was never written reads back as no bytes, which the size check then rejects.
DisplayRun run_script(const std::string& script) {
    const ScratchDir dir("hvk_display_script");
    const ScriptRun run = run_script_in(dir.path(), dir / "root", script);
    DisplayRun r;
    r.code = run.code;
    for (const auto& l : run.lines) r.transcript += l + "\n";
    r.display_file = read_all((dir / "root" / "hvk_r4.bmp").string());
    return r;
}

struct ScriptCase {
    const char* name;
    const char* script;
    std::size_t size;
    int width, height;
    platform::Color palette128;
};

// Lets gtest name a failing case by its name rather than dumping the struct's bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class DisplayScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(DisplayScript, ViewCommandsLeaveTheirDisplayFile) {
    const ScriptCase& c = GetParam();
    const DisplayRun r = run_script(c.script);
    EXPECT_EQ(r.code, 0) << r.transcript;
    // A "box" event in the transcript would mean a message box was shown during the run.
    EXPECT_EQ(r.transcript.find("\"event\":\"box\""), std::string::npos) << r.transcript;
    ASSERT_EQ(r.display_file.size(), c.size);
    EXPECT_EQ(le32(r.display_file, 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(le32(r.display_file, 22), static_cast<std::uint32_t>(c.height));
    // Palette entry 128 starts at 54 + 512 = 566 and is stored blue, green, red, hence the
    // reversed reads below.
    const std::size_t e = 54 + 4 * 128;
    EXPECT_EQ((platform::Color{r.display_file[e + 2], r.display_file[e + 1], r.display_file[e]}), c.palette128);
}

// Expected sizes are 1078 bytes of headers and palette plus width × height, since 376 and 564 are
// already multiples of four: 564 × 452 + 1078 = 256006.
INSTANTIATE_TEST_SUITE_P(
    ViewMenu, DisplayScript,
    ::testing::Values(
        ScriptCase{"ramp_at_start", "wait 100\n", 110118, 376, 290, {128, 128, 128}},
        ScriptCase{"rz_geometry", "command 303\n", 256006, 564, 452, {128, 128, 128}},
        ScriptCase{"enlarged", "command 303\ncommand 123\n", 246418, 564, 435, {128, 128, 128}},
        ScriptCase{"fit_leaves_enlargement", "command 123\ncommand 301\n", 110118, 376, 290, {128, 128, 128}},
        ScriptCase{"false_colour", "command 118\n", 110118, 376, 290, {128, 64, 64}},
        ScriptCase{"mirror_and_histogram", "command 302\nkey ctrl+h\ndialog 5 click 101\n", 110118, 376, 290,
                   {128, 128, 128}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DisplayScriptFile, MirroredRampStaysARampAndTheHistogramListsItsRows) {
    const DisplayRun r = run_script("command 302\ncommand 6\n");
    EXPECT_EQ(r.code, 0) << r.transcript;
    ASSERT_EQ(r.display_file.size(), 110118u);
    // The ramp runs down the rows, so mirroring left to right keeps every row.
    for (int y : {0, 100, 289}) {
        // Rows are stored bottom-up after the 1078 bytes of headers and palette, so picture row y
        // is file row 289 − y.
        const std::size_t row = 1078 + static_cast<std::size_t>(289 - y) * 376;
        // The ramp value of row y is (y × 225) >> 8: row 289 gives 65025 >> 8 = 254; both the
        // first and the last column must carry it.
        EXPECT_EQ(r.display_file[row], (y * 225) >> 8) << y;
        EXPECT_EQ(r.display_file[row + 375], (y * 225) >> 8) << y;
    }
    EXPECT_NE(r.transcript.find("\"event\":\"dialog-open\",\"id\":5,\"caption\":\"Histogram of Current Image\""),
              std::string::npos)
        << r.transcript;
}

}  // namespace
