// Auto-save: numbering and its wrap, the mid-exposure UT stamp, the settings
// save after each success, and a failing write.
#include <cctype>
#include <ctime>
#include <string>

#include "files/auto_save.h"
#include "files/fits.h"
#include "file_test_support.h"
#include "settings/settings.h"

namespace {

using namespace files_test;
using AutoSave = FilesTest;

// The calendar instant at which the host's clock reads the given local time.
long local_instant(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Setting tm_isdst to -1 lets mktime decide whether summer time applies, so each case reads as
    // the host's own wall clock.
    t.tm_isdst = -1;
    return static_cast<long>(std::mktime(&t));
}

// Returns FITS header card n, counted from 1, as its 80 bytes; card 1 is bytes 0–79.
std::string card(const Bytes& b, int n) { return std::string(b.begin() + 80 * (n - 1), b.begin() + 80 * n); }

unsigned stored_number() {
    const Bytes ini = read_bytes(files_test::fs::path(std::getenv("HVK_R4_ROOT")) / "autosave" / "HVK_r4.INI");
    // The first two bytes of the settings file are read as a little-endian number, so bytes 2 and
    // 0 give 2. A file shorter than two bytes yields 0xFFFFFFFF, which matches no expected number.
    return ini.size() < 2 ? 0xFFFFFFFFu : static_cast<unsigned>(ini[0] | ini[1] << 8);
}

TEST_F(AutoSave, NumbersFilesOnwardsAndWrapsFrom65530ToOne) {
    Start();
    struct Case {
        unsigned before, after;
    };
    // The number is raised before the file is named. 0 gives IMG1 and 65529 gives IMG65530, while
    // 65530 wraps to 1, as does 65535.
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{65529, 65530}, Case{65530, 1}, Case{65535, 1}}) {
        auto_save_num = c.before;
        ASSERT_EQ(auto_save(*image.fred3), 0) << c.before;
        EXPECT_EQ(auto_save_num, c.after);
        EXPECT_EQ(stored_number(), c.after) << "the settings file keeps the new number";
        const std::string file = Root("autosave/IMG" + std::to_string(c.after) + ".FIT");
        // 224640 bytes is 78 blocks of 2880: 376 × 290 two-byte samples make 218080 bytes, padded
        // to 76 blocks, plus two blocks of header.
        EXPECT_EQ(read_bytes(file).size(), 224640u) << file;
    }
    EXPECT_EQ(auto_save_path(7), "c:\\AUTOSAVE\\IMG7.FIT");
}

TEST_F(AutoSave, StampsTheUtDateAndTimeOfMidExposure) {
    Start();
    struct Case {
        long start, end;
        int diff;
        const char* date;
        const char* time;
    };
    // UT is the local mid-exposure time plus FITS_Diff hours, with half seconds dropped. 21:00:00
    // to 21:00:31 has its middle at 21:00:15, and diff -1 gives 20:00:15. 00:30 with diff -1 falls
    // back to 23:30 the day before, and 01:04:09.5 with diff 5 gives 06:04:09.
    const Case cases[] = {
        {local_instant(2025, 3, 21, 21, 0, 0), local_instant(2025, 3, 21, 21, 0, 31), -1, "2025-03-21", "20:00:15"},
        {local_instant(2025, 3, 22, 0, 30, 0), local_instant(2025, 3, 22, 0, 30, 0), -1, "2025-03-21", "23:30:00"},
        {local_instant(2024, 12, 31, 23, 59, 50), local_instant(2025, 1, 1, 0, 0, 10), 0, "2025-01-01", "00:00:00"},
        {local_instant(2025, 6, 1, 1, 4, 9), local_instant(2025, 6, 1, 1, 4, 10), 5, "2025-06-01", "06:04:09"},
    };
    for (const auto& c : cases) {
        start_exp = c.start;
        end_exp = c.end;
        FITS_Diff = c.diff;
        ASSERT_EQ(auto_save(*image.fred3), 0);
        EXPECT_STREQ(FITS_Date, c.date);
        EXPECT_STREQ(FITS_Time, c.time);
        // Stamping leaves the exposure's start and end as they were.
        EXPECT_EQ(start_exp, c.start);
        EXPECT_EQ(end_exp, c.end);
        const Bytes b = read_bytes(Root("autosave/IMG" + std::to_string(auto_save_num) + ".FIT"));
        ASSERT_EQ(b.size(), 224640u);
        // Card 11 is DATE-OBS and card 12 TIME-OBS. 22 characters cover the key, the quote, ten
        // date characters and the closing quote; 20 characters cover an eight-character time.
        EXPECT_EQ(card(b, 11).substr(0, 22), std::string("DATE-OBS= '") + c.date + "'");
        EXPECT_EQ(card(b, 12).substr(0, 20), std::string("TIME-OBS= '") + c.time + "'");
    }
}

TEST_F(AutoSave, TwoQuickSavesGiveConsecutiveNumbersWithTheSameStamp) {
    Start();
    start_exp = local_instant(2025, 2, 2, 22, 10, 0);
    end_exp = start_exp + 60;
    eightbit = 1;   // auto-save is always 16-bit
    backend.DoLine("key ctrl+q");
    backend.DoLine("key ctrl+q");
    const Bytes one = read_bytes(Root("autosave/IMG1.FIT"));
    const Bytes two = read_bytes(Root("autosave/IMG2.FIT"));
    ASSERT_EQ(one.size(), 224640u);
    ASSERT_EQ(two.size(), 224640u);
    // The two files share cards 2, 11 and 12 because start_exp and end_exp do not change between
    // the presses. Card 2 holds the bit depth, so "16 /" shows the quick save ignored eightbit.
    EXPECT_EQ(card(one, 2), card(two, 2));
    EXPECT_NE(card(one, 2).find("16 /"), std::string::npos);
    EXPECT_EQ(card(one, 11), card(two, 11));
    EXPECT_EQ(card(one, 12), card(two, 12));
    // Two presses from a fresh start give IMG1 and IMG2, and the settings file keeps 2.
    EXPECT_EQ(stored_number(), 2u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AutoSave, FailingWriteShowsMessage49AndKeepsTheNumberAdvanced) {
    Start();
    // A plain file named blocker makes the folder blocker/sub impossible to create, so the write
    // fails.
    write_bytes(Path("blocker"), Bytes{1});
    fits_copy_text(auto_save_dir, sizeof auto_save_dir, Path("blocker") + "/sub");
    auto_save_num = 41;
    backend.DoLine("command 24336");
    EXPECT_TRUE(ShowedBox("Unable to create file, check disk space"));
    // The number is raised before the write, so it stays at 42 in memory although no file was
    // made.
    EXPECT_EQ(auto_save_num, 42u);
    EXPECT_NE(stored_number(), 42u) << "the settings are not saved after a failed write";
}

// Folders of the data folder are one folder whatever the case they are named
// in: the folder made before a save is the one the file goes to, and no
// second spelling of it appears beside it.
TEST_F(AutoSave, FolderNamedInAnyCaseIsMadeAndWrittenAsOneLowerCaseFolder) {
    Start();
    struct Case {
        const char* dir;
        const char* file;   // where IMG1.FIT lands, under the data folder
    };
    // The drive prefix is dropped and every folder name is lowered, so c:\Nights\M42 becomes
    // nights/m42 under the data folder.
    for (const Case c : {Case{"c:\\Images", "images/IMG1.FIT"}, Case{"c:\\AUTOSAVE", "autosave/IMG1.FIT"},
                         Case{"c:\\Nights\\M42", "nights/m42/IMG1.FIT"}}) {
        SCOPED_TRACE(c.dir);
        fits_copy_text(auto_save_dir, sizeof auto_save_dir, c.dir);
        // Reset so every case writes IMG1.
        auto_save_num = 0;
        EXPECT_EQ(auto_save(*image.fred3), 0);
        EXPECT_EQ(read_bytes(Root(c.file)).size(), 224640u);
        // Walks the whole data folder after each case. Any folder with an upper-case letter fails
        // the check, including a second spelling beside a lower-case one.
        for (const auto& e : files_test::fs::recursive_directory_iterator(Root(""))) {
            if (!e.is_directory()) continue;
            const std::string name = e.path().filename().string();
            for (const char ch : name) {
                EXPECT_FALSE(std::isupper(static_cast<unsigned char>(ch))) << e.path();
            }
        }
    }
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
