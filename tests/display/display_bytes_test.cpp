// The display-file reader reads the bytes of a file in memory as it reads the
// file, and reads nothing that is not a regular file.
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "display_support.h"

namespace {

using namespace display_test;
using DisplayBytes = DisplayTest;

TEST_F(DisplayBytes, BytesOfTheDisplayFileReadAsTheFileDoes) {
    image_prepare();
    std::ifstream in(main_file(), std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1078u);

    platform::Dib from_file, from_bytes;
    ASSERT_TRUE(read_display_bmp(main_file(), from_file));
    ASSERT_TRUE(read_display_bmp_bytes(bytes.data(), bytes.size(), from_bytes));
    EXPECT_EQ(from_bytes.width, 376);
    EXPECT_EQ(from_bytes.height, from_file.height);
    EXPECT_EQ(from_bytes.colors, from_file.colors);
    EXPECT_EQ(from_bytes.palette, from_file.palette);
    EXPECT_EQ(from_bytes.pixels, from_file.pixels);
    // Any cut leaves a row or the colour table short.
    for (std::size_t cut : {std::size_t{0}, std::size_t{53}, std::size_t{1077}, bytes.size() - 1}) {
        platform::Dib dib;
        EXPECT_FALSE(read_display_bmp_bytes(bytes.data(), cut, dib)) << cut;
        EXPECT_TRUE(dib.pixels.empty());
    }
}

TEST_F(DisplayBytes, PipeAtThePathIsNotAPicture) {
    // Opening a pipe with no writer would wait for ever.
    const std::string path = (root / "pipe.bmp").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    platform::Dib dib;
    EXPECT_FALSE(read_display_bmp(path, dib));
}

}  // namespace
