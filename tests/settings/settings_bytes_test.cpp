// The settings loader reads a record in memory as it reads the file, and the
// file entry reads only regular files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "camera/commands.h"
#include "files/auto_save.h"
#include "files/fits.h"
#include "guide/guide_settings.h"
#include "scope/scope_state.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings_support.h"

namespace {

using SettingsBytes = SettingsTest;

TEST_F(SettingsBytes, RecordInMemoryLoadsAndADamagedOneRepairsTheNamedFile) {
    backlashx = 3;
    Max_Filters = 4;
    Record good = Record::Current();
    backlashx = 0;
    Max_Filters = 7;

    ASSERT_EQ(LoadINIBytes(good.bytes.data(), good.bytes.size(), ini_file), 0);
    EXPECT_EQ(backlashx, 3);
    EXPECT_EQ(Max_Filters, 4);
    EXPECT_FALSE(std::filesystem::exists(IniPath())) << "a sound record writes nothing";

    // Cut inside the settings: the fields before the cut are taken, then 2.
    Record r = good;
    r.Put16("star_mask", 17);
    EXPECT_EQ(LoadINIBytes(r.bytes.data(), static_cast<std::size_t>(Record::Field("hystx").offset), ini_file), 2);
    EXPECT_EQ(star_mask, 17);
    EXPECT_FALSE(std::filesystem::exists(IniPath()));

    // A damaged field: the file named is rewritten from the settings in force.
    r = good;
    r.Put16("Max_Filters", 9);
    ASSERT_EQ(LoadINIBytes(r.bytes.data(), r.bytes.size(), ini_file), 0);
    EXPECT_EQ(Max_Filters, 4);
    ASSERT_EQ(ReadIni().size(), static_cast<std::size_t>(kSettingsRecordSize));
    EXPECT_EQ(IniRecord().S16("Max_Filters"), 4);
}

TEST_F(SettingsBytes, PipeInPlaceOfTheFileIsNotRead) {
    // Opening a pipe with no writer would wait for ever.
    std::filesystem::create_directories(Folder());
    ASSERT_EQ(::mkfifo(IniPath().c_str(), 0600), 0);
    EXPECT_EQ(LoadINIFile(ini_file), 2);
    struct stat st {};
    ASSERT_EQ(::stat(IniPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
