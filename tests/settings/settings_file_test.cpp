/*
 * Exercises the loader and writer of the binary settings record against the global settings
 * variables. It covers layout landmarks, the defaults written on a first load, how each field is
 * encoded and decoded, and what becomes of short, long, damaged or unreadable files. Each test
 * sets globals, builds or damages a Record through the SettingsTest fixture's helpers (WriteIni,
 * ReadIni, IniRecord, Boxes), then calls LoadINIFile or SaveINIFile and checks both the globals
 * and the bytes on disk. The return codes seen are 0 for success, 2 for a file that cannot be read
 * in full, and 3 for a save that cannot make its file. A last group checks UT time, which adds the
 * FITS_Diff hours fixed by a load or save to the host's local clock.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <tuple>

#include "camera/commands.h"
#include "core/state.h"
#include "files/auto_save.h"
#include "files/fits.h"
#include "guide/guide_settings.h"
#include "scope/scope_state.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings_support.h"

namespace {

using SettingsFile = SettingsTest;

// The table is walked in its own order. Each field must start where the previous one ended, so the
// record has no gaps or overlaps, and the last field must end exactly at kSettingsRecordSize. The
// landmark offsets below then pin the format, so a field added or resized in the middle shows up
// as a shifted landmark.
TEST(SettingsLayout, FieldsFollowEachOtherAndFillTheRecord) {
    int next = 0;
    for (const SettingsRow& f : settings_rows()) {
        EXPECT_EQ(f.offset, next) << f.name;
        next = f.offset + f.size;
    }
    EXPECT_EQ(next, kSettingsRecordSize);
    // Landmarks of the file format.
    const std::pair<const char*, int> marks[] = {{"fast_par", 4},          {"nsew", 32},
                                                 {"FITS_His", 436},        {"FITS_Aperture", 1156},
                                                 {"auto_save_subdir", 1180}, {"guider_theta", 1294},
                                                 {"Filterbox_Filter_Name", 1299}, {"use_saved_values", 1379},
                                                 {"highres_nonintl", 1393}};
    for (const auto& [name, offset] : marks) EXPECT_EQ(Record::Field(name).offset, offset) << name;
}

// The fixture starts with no settings folder. A load must create it and, finding no file, write a
// full record of the start-up values, which the checks below read back from disk field by field.
TEST_F(SettingsFile, MissingFolderIsMadeAndTheDefaultsWritten) {
    ASSERT_FALSE(std::filesystem::exists(Folder()));
    EXPECT_EQ(LoadINIFile(ini_file), 0);
    ASSERT_EQ(ReadIni().size(), static_cast<std::size_t>(kSettingsRecordSize));
    Record r = IniRecord();
    EXPECT_EQ(r.U16("auto_save_num"), 0u);
    EXPECT_EQ(r.S16("star_mask"), 8);
    EXPECT_EQ(r.S16("slewcom"), 1);
    EXPECT_EQ(r.Byte("default_back"), 'l');
    EXPECT_EQ(r.Byte("focus_delay"), '1');
    EXPECT_EQ(r.Byte("telescope"), 'n');
    EXPECT_EQ(r.Raw("nsew"), "nsew");
    EXPECT_EQ(r.Card("FITS_Ins"), Record::MakeCard("INSTRUME= '", "Halvorn CCD"));
    EXPECT_EQ(r.Card("FITS_Filter"), Record::MakeCard("FILTER  = '", "None"));
    // Index 3 picks the fourth history card; an unused card holds its keyword and 68 spaces.
    EXPECT_EQ(r.Card("FITS_His", 3), Record::MakeCard("HISTORY = '", std::string(68, ' ')));
    EXPECT_EQ(r.Byte("apply_correction"), 'y');
    EXPECT_EQ(r.U16("pause_secs"), 10u);
    // An empty folder text is stored as a NUL followed by space padding, 1 + 99 bytes.
    EXPECT_EQ(r.Raw("auto_save_subdir"), std::string(1, '\0') + std::string(99, ' '));
    EXPECT_EQ(r.S16("guider_slewx"), 6);
    EXPECT_EQ(r.S16("Max_Filters"), 7);
    // The filter names share one field of fixed-width slots; skipping 10 bytes lands on the second
    // slot.
    EXPECT_EQ(std::string(r.Raw("Filterbox_Filter_Name").c_str() + 10), "Filter 2");
    EXPECT_EQ(r.Byte("exp_range"), 's');
    EXPECT_EQ(r.Byte("binned"), 'y');
}

// Several globals are given values the writer does not store as they are, to show what it puts in
// the file; memory keeps the originals.
TEST_F(SettingsFile, WriterEncodesEachFieldAsTheTableSays) {
    auto_save_num = 65535;
    FITS_Diff = -5;
    slewcom = '3';
    guider_slewx = 60;
    guider_slewy = 49;
    guider_backlashx = 55;
    guider_backlashy = 60;
    guider_hystx = 50;
    guider_hysty = -2;
    guider_theta = 12.9f;
    focus_delay = 2;   // only exactly 1 is written as "1"
    FITS_Aperture = 12.5;
    std::strcpy(FITS_Obj, "M 42");
    std::strcpy(auto_save_subdir, "c:\\images");
    ASSERT_EQ(SaveINIFile(ini_file), 0);

    Record r = IniRecord();
    ASSERT_EQ(r.bytes.size(), static_cast<std::size_t>(kSettingsRecordSize));
    EXPECT_EQ(r.U16("auto_save_num"), 65535u);
    EXPECT_EQ(r.S16("FITS_Diff"), -5);
    // slewcom holds a digit character and the file holds its number, so '3' is written as 3.
    EXPECT_EQ(r.S16("slewcom"), 3);
    // Out-of-range guider values are written as a fixed replacement (slew 60 becomes 10, Dec
    // backlash 60 becomes 0), while in-range ones such as 49 and -2 pass through.
    EXPECT_EQ(r.S16("guider_slewx"), 10);
    EXPECT_EQ(r.S16("guider_slewy"), 49);
    EXPECT_EQ(r.S16("guider_backlashx"), 10);
    EXPECT_EQ(r.S16("guider_backlashy"), 0);
    EXPECT_EQ(r.S16("guider_hystx"), 10);
    EXPECT_EQ(r.S16("guider_hysty"), -2);
    // The float angle is stored as a 16-bit integer, so 12.9 is truncated to 12.
    EXPECT_EQ(r.S16("guider_theta"), 12);
    EXPECT_EQ(r.Byte("focus_delay"), '0');
    EXPECT_EQ(r.Double("FITS_Aperture"), 12.5);
    EXPECT_EQ(r.Card("FITS_Obj"), Record::MakeCard("OBJECT  = '", "M 42"));
    // The folder text is followed by its NUL and then spaces to fill 100 bytes: 9 + 1 + 90.
    EXPECT_EQ(r.Raw("auto_save_subdir"), std::string("c:\\images") + '\0' + std::string(90, ' '));
    // The globals themselves keep their values until the next load.
    EXPECT_EQ(guider_slewx, 60);
    EXPECT_EQ(guider_backlashy, 60);
}

// Every changed global is written, reset to its start-up value, then loaded again, so a match
// proves the value came from the file and not from what was left in memory.
TEST_F(SettingsFile, RecordRoundTrip) {
    auto_save_num = 65535;
    FITS_Diff = -5;
    star_mask = 13;
    slewcom = '4';
    default_back = 'g';
    telescope = 'b';
    // Swapping both pairs gives the letter order snwe, which the loader accepts.
    std::swap(north_letter, south_letter);
    std::swap(east_letter, west_letter);
    backlashx = 20;
    guider_theta = -3.7f;
    std::strcpy(FITS_Tel, "C8");
    std::string history(256, 'h');
    std::snprintf(FITS_His, sizeof FITS_His, "%s", history.c_str());
    FITS_Focallen = 80.25;
    std::strcpy(auto_save_subdir, "/srv/astro");
    std::strcpy(Filterbox_Filter_Name[2], "Red");
    Max_Filters = 5;
    ASSERT_EQ(SaveINIFile(ini_file), 0);

    // Back to the start-up values, then load.
    auto_save_num = 0;
    FITS_Diff = 0;
    star_mask = 8;
    slewcom = '1';
    default_back = 'l';
    telescope = 'n';
    north_letter = 'n', south_letter = 's', east_letter = 'e', west_letter = 'w';
    backlashx = 0;
    guider_theta = 0;
    FITS_Tel[0] = FITS_His[0] = auto_save_subdir[0] = 0;
    FITS_Focallen = 0;
    std::strcpy(Filterbox_Filter_Name[2], "Filter 3");
    Max_Filters = 7;
    ASSERT_EQ(LoadINIFile(ini_file), 0);

    EXPECT_EQ(auto_save_num, 65535u);
    EXPECT_EQ(FITS_Diff, -5);
    EXPECT_EQ(star_mask, 13);
    EXPECT_EQ(slewcom, '4');
    EXPECT_EQ(default_back, 'g');
    // back_r and back_b are not in the record; the loader derives them from default_back, here
    // 'g'.
    EXPECT_EQ(back_r, 90);
    EXPECT_EQ(back_b, 90);
    EXPECT_EQ(telescope, 'b');
    EXPECT_EQ(std::string({north_letter, south_letter, east_letter, west_letter}), "snwe");
    EXPECT_EQ(backlashx, 20);
    // The angle went out as the integer -3, truncated toward zero from -3.7, so it comes back as
    // -3.0.
    EXPECT_EQ(guider_theta, -3.0f);
    EXPECT_STREQ(FITS_Tel, "C8");
    // History comes back as four pieces: three of 68 and the fourth cut to 51.
    EXPECT_EQ(std::string(FITS_His), std::string(255, 'h'));
    EXPECT_EQ(FITS_Focallen, 80.25);
    EXPECT_STREQ(auto_save_subdir, "/srv/astro");
    // auto_save_dir is rebuilt from the loaded folder text.
    EXPECT_STREQ(auto_save_dir, "/srv/astro");
    EXPECT_STREQ(Filterbox_Filter_Name[2], "Red");
    EXPECT_EQ(Max_Filters, 5);
}

// Bytes are put straight into a record, bypassing the writer, to check how the loader decodes each
// kind of field, including values the writer would not produce.
TEST_F(SettingsFile, ValuesDecodeAsTheTableSays) {
    Record r = Record::Current();
    r.PutByte("default_back", 'x');
    r.Put16("slewcom", 7);
    r.Put16("guider_theta", -12);
    r.PutByte("fast_par", 'y');
    r.PutByte("focus_delay", '0');
    r.PutByte("FITS_SBIG", 'Y');   // anything but "y" reads as 0
    r.PutByte("Debug_Mode", 'y');
    r.PutDouble("FITS_Aperture", 3.25);
    // A history of short pieces keeps the pieces' padding, as FITS files do.
    r.PutCard("FITS_Com", Record::MakeCard("COMMENT = '", "ab" + std::string(66, ' ')), 0);
    r.PutCard("FITS_Com", Record::MakeCard("COMMENT = '", "cd"), 1);
    r.PutCard("FITS_Com", Record::MakeCard("COMMENT = '", ""), 2);
    r.PutCard("FITS_Com", Record::MakeCard("COMMENT = '", ""), 3);
    // Quotes after the first byte of the folder end its text.
    r.PutRaw("auto_save_subdir", std::string("/data'x") + '\0' + std::string(92, ' '));
    std::string names(80, '\0');
    names.replace(0, 10, "ABCDEFGHIJ");   // no terminator within its 10 bytes
    names.replace(10, 3, "Lum");
    r.PutRaw("Filterbox_Filter_Name", names);
    WriteIni(r.bytes);

    ASSERT_EQ(LoadINIFile(ini_file), 0);
    EXPECT_EQ(default_back, 'x');
    // default_back 'x' yields the colour triple 120, 40, 40, and a stored slewcom of 7 is expected
    // to load as the character '5'.
    EXPECT_EQ(std::tuple(back_r, back_g, back_b), std::tuple(120, 40, 40));
    EXPECT_EQ(slewcom, '5');
    EXPECT_EQ(guider_theta, -12.0f);
    EXPECT_EQ(fast_par, 1);
    EXPECT_EQ(focus_delay, 0);
    EXPECT_EQ(FITS_SBIG, 0);
    EXPECT_EQ(Debug_Mode, 1);
    EXPECT_EQ(FITS_Aperture, 3.25);
    // The first card's 66 spaces of padding stay in the joined text, and the two empty cards add
    // nothing.
    EXPECT_EQ(std::string(FITS_Com), "ab" + std::string(66, ' ') + "cd");
    EXPECT_STREQ(auto_save_subdir, "/data");
    EXPECT_STREQ(auto_save_dir, "/data");
    // The first slot is 10 bytes with no NUL, so only 9 characters are kept, leaving room for the
    // terminator.
    EXPECT_STREQ(Filterbox_Filter_Name[0], "ABCDEFGHI");
    EXPECT_STREQ(Filterbox_Filter_Name[1], "Lum");
}

// A record with an empty folder text resets auto_save_dir to the default folder, whatever it held
// before the load.
TEST_F(SettingsFile, EmptyFolderTextGivesTheDefaultAutoSaveFolder) {
    std::strcpy(auto_save_dir, "/somewhere/else");
    Record r = Record::Current();   // folder text empty
    WriteIni(r.bytes);
    ASSERT_EQ(LoadINIFile(ini_file), 0);
    EXPECT_STREQ(auto_save_subdir, "");
    EXPECT_STREQ(auto_save_dir, "c:\\AUTOSAVE");
}

// Each card is an 11-byte keyword prefix plus 69 text characters, with no closing quote. The
// loader takes the text to the card's end and stops at the size of the target array.
TEST_F(SettingsFile, CardsWithoutClosingQuotesAreCutToTheirArrays) {
    Record r = Record::Current();
    const std::string long_card = "OBJECT  = '" + std::string(69, 'o');
    r.PutCard("FITS_Obj", long_card);
    for (int piece = 0; piece < 4; ++piece) r.PutCard("FITS_His", "HISTORY = '" + std::string(69, 'a' + piece), piece);
    WriteIni(r.bytes);
    ASSERT_EQ(LoadINIFile(ini_file), 0);
    EXPECT_EQ(std::string(FITS_Obj), std::string(69, 'o'));
    // 69 + 69 + 69 + 51 characters do not fit: the text keeps its first 256.
    const std::string expect = std::string(69, 'a') + std::string(69, 'b') + std::string(69, 'c') + std::string(49, 'd');
    EXPECT_EQ(std::string(FITS_His), expect);
}

// The same record is loaded twice, differing only in use_saved_values. The exposure fields in the
// file are taken only when that byte is 'y'; otherwise the globals keep what the test set just
// before loading.
TEST_F(SettingsFile, SavedExposureValuesApplyOnlyWhenAskedFor) {
    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "use_saved_values 1" : "use_saved_values 0");
        Record r = Record::Current();
        r.PutByte("use_saved_values", restore ? 'y' : 'n');
        r.Put16("exp_value", 40000);
        r.Put16("continuous_delay", 30);
        r.PutByte("exp_range", 'm');
        for (const char* flag : {"exposure_delay", "continuous", "auto_save_fits", "darkframe_remove",
                                 "flatfield_remove", "binned21"}) {
            r.PutByte(flag, 'y');
        }
        r.PutByte("binned", 'n');
        WriteIni(r.bytes);

        // These in-memory values differ from the file in every field, so each check shows which
        // source won.
        exp_value = 1, continuous_delay = 0, exp_range = 's';
        exposure_delay = continuous = auto_save_fits = darkframe_remove = flatfield_remove = binned21 = 0;
        binned = 1;
        ASSERT_EQ(LoadINIFile(ini_file), 0);
        EXPECT_EQ(use_saved_values, restore ? 1 : 0);
        EXPECT_EQ(exp_value, restore ? 40000 : 1);
        EXPECT_EQ(continuous_delay, restore ? 30 : 0);
        EXPECT_EQ(exp_range, restore ? 'm' : 's');
        for (int* flag : {&exposure_delay, &continuous, &auto_save_fits, &darkframe_remove, &flatfield_remove,
                          &binned21}) {
            EXPECT_EQ(*flag, restore ? 1 : 0);
        }
        // binned is stored as 'n', so restoring turns it off; highres_intl is expected to be 0 in
        // both runs.
        EXPECT_EQ(binned, restore ? 0 : 1);
        EXPECT_EQ(highres_intl, 0);
    }
}

// A damaged record: one field made invalid, with known values before and after it.
struct InvalidCase {
    // Label for the trace.
    const char* what;
    // Name of the damaged field, used to compare its bytes in the rewritten file with the damaged
    // bytes.
    const char* field;
    // Writes the invalid value into a record built from the start-up globals.
    std::function<void(Record&)> damage;
    std::function<bool()> field_unchanged;   // the invalid value was not taken
};

// For each case the loader must keep the fields before the invalid one and leave that field and
// all later ones at their in-memory values. It must return 0 with no box and replace the file with
// the settings now in force. The accepted ranges show through the cases: backlash 20 loads
// elsewhere, while 21 and -1 are refused, and Max_Filters 9 and 0 are refused.
TEST_F(SettingsFile, InvalidFieldRewritesTheFileFromTheSettingsInForce) {
    const InvalidCase cases[] = {
        {"RA backlash 21", "backlashx", [](Record& r) { r.Put16("backlashx", 21); }, [] { return backlashx == 0; }},
        {"RA backlash -1", "backlashx", [](Record& r) { r.Put16("backlashx", -1); }, [] { return backlashx == 0; }},
        {"Dec backlash 21", "backlashy", [](Record& r) { r.Put16("backlashy", 21); }, [] { return backlashy == 0; }},
        {"ignore-drift byte", "ignore_small", [](Record& r) { r.PutByte("ignore_small", 'y'); },
         [] { return ignore_small == 0; }},
        {"telescope byte", "telescope", [](Record& r) { r.PutByte("telescope", 'x'); },
         [] { return telescope == 'n'; }},
        {"disable-interrupts byte", "disable_interrupts", [](Record& r) { r.PutByte("disable_interrupts", 'n'); },
         [] { return disable_interrupts == 1; }},
        {"east/west letters", "nsew", [](Record& r) { r.PutRaw("nsew", "nsxx"); }, [] { return east_letter == 'e' && west_letter == 'w'; }},
        {"east twice", "nsew", [](Record& r) { r.PutRaw("nsew", "snee"); }, [] { return north_letter == 'n' && east_letter == 'e'; }},
        {"north as east", "nsew", [](Record& r) { r.PutRaw("nsew", "eswn"); }, [] { return north_letter == 'n'; }},
        {"folder without end", "auto_save_subdir", [](Record& r) { r.PutRaw("auto_save_subdir", std::string(100, 'd')); },
         [] { return auto_save_subdir[0] == 0; }},
        {"folder of 80 characters", "auto_save_subdir",
         [](Record& r) { r.PutRaw("auto_save_subdir", std::string(80, 'd') + '\0' + std::string(19, ' ')); },
         [] { return auto_save_subdir[0] == 0 && std::strcmp(auto_save_dir, "c:\\AUTOSAVE") == 0; }},
        {"guider RA backlash 31", "guider_backlashx", [](Record& r) { r.Put16("guider_backlashx", 31); },
         [] { return guider_backlashx == 0; }},
        {"guider Dec backlash -1", "guider_backlashy", [](Record& r) { r.Put16("guider_backlashy", -1); },
         [] { return guider_backlashy == 0; }},
        {"nine filters", "Max_Filters", [](Record& r) { r.Put16("Max_Filters", 9); }, [] { return Max_Filters == 7; }},
        {"no filters", "Max_Filters", [](Record& r) { r.Put16("Max_Filters", 0); }, [] { return Max_Filters == 7; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Start-up values in memory.
        auto_save_num = 0;
        std::strcpy(Filterbox_Filter_Name[0], "Blank");
        backlashx = backlashy = 0;
        ignore_small = 0;
        telescope = 'n';
        disable_interrupts = 1;
        north_letter = 'n', south_letter = 's', east_letter = 'e', west_letter = 'w';
        auto_save_subdir[0] = 0;
        std::strcpy(auto_save_dir, "c:\\AUTOSAVE");
        guider_backlashx = guider_backlashy = 0;
        Max_Filters = 7;

        Record r = Record::Current();
        r.Put16("auto_save_num", 1234);   // before every invalid field
        std::string names = r.Raw("Filterbox_Filter_Name");   // after every invalid field
        // The first filter slot becomes Lum, padded with NULs to 10 bytes. It differs from Blank
        // in memory, so Blank afterwards shows the later fields were not loaded.
        names.replace(0, 10, std::string("Lum") + std::string(7, '\0'));
        r.PutRaw("Filterbox_Filter_Name", names);
        c.damage(r);
        WriteIni(r.bytes);

        EXPECT_EQ(LoadINIFile(ini_file), 0);
        EXPECT_EQ(auto_save_num, 1234u);
        EXPECT_TRUE(c.field_unchanged());
        EXPECT_STREQ(Filterbox_Filter_Name[0], "Blank");

        // The file now holds what is in force: the earlier field as loaded,
        // the invalid one and the later ones as they were in memory.
        Record now = IniRecord();
        ASSERT_EQ(now.bytes.size(), static_cast<std::size_t>(kSettingsRecordSize));
        // The whole rewritten file equals a record built from the current globals.
        EXPECT_EQ(now.bytes, Record::Current().bytes);
        EXPECT_EQ(now.U16("auto_save_num"), 1234u);
        // The damaged field's bytes on disk differ from the damaged bytes, so the invalid value
        // did not survive the rewrite.
        EXPECT_NE(now.Raw(c.field), r.Raw(c.field));
        EXPECT_STREQ(now.Raw("Filterbox_Filter_Name").c_str(), "Blank");
        EXPECT_TRUE(Boxes().empty());
    }
}

// Unlike the invalid fields above, a bad fast_par byte stops the load. FITS_Diff before it is
// taken and star_mask after it is not. One box names the field and the file, and the file is left
// as it was.
TEST_F(SettingsFile, BadFastTransferByteEndsTheLoadWithItsBox) {
    Record r = Record::Current();
    r.Put16("FITS_Diff", 3);
    r.PutByte("fast_par", 'Y');
    r.Put16("star_mask", 15);
    WriteIni(r.bytes);
    EXPECT_EQ(LoadINIFile(ini_file), 2);
    EXPECT_EQ(FITS_Diff, 3);
    EXPECT_EQ(star_mask, 8);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("\"Failed to read fast_par value\""), std::string::npos) << Boxes()[0];
    EXPECT_NE(Boxes()[0].find("\"HVK_R4\""), std::string::npos);
    EXPECT_EQ(ReadIni(), r.bytes);   // not rewritten
    // With the load failed, the UT offset has not been set.
    EXPECT_FALSE(ut_offset_set());
}

TEST_F(SettingsFile, ShortFileLoadsTheFieldsBeforeTheCut) {
    // Cut inside each of a few fields: everything before that field is loaded.
    const char* cut_in[] = {"auto_save_num", "star_mask", "FITS_His", "guider_theta", "highres_nonintl"};
    for (const char* name : cut_in) {
        SCOPED_TRACE(name);
        Record r = Record::Current();
        r.Put16("FITS_Diff", -7);
        r.PutByte("Debug_Mode", 'y');
        r.Put16("star_mask", 11);
        r.Put16("guider_theta", 25);
        const SettingsField& f = Record::Field(name);
        // Bytes are kept up to, but not including, the field's last byte, so the named field is
        // one byte short; for auto_save_num, at offset 0 with 2 bytes, that is a 1-byte file.
        std::vector<unsigned char> cut(r.bytes.begin(), r.bytes.begin() + f.offset + f.size - 1);
        WriteIni(cut);
        FITS_Diff = 0;
        Debug_Mode = 0;
        star_mask = 8;
        guider_theta = 0;
        // A short file returns 2 and is not rewritten.
        EXPECT_EQ(LoadINIFile(ini_file), 2);
        // The field cut short is not taken, not even in part.
        EXPECT_EQ(star_mask, f.offset > Record::Field("star_mask").offset ? 11 : 8);
        EXPECT_EQ(guider_theta, f.offset > Record::Field("guider_theta").offset ? 25.0f : 0.0f);
        // FITS_Diff starts at byte 2, so any cut field starting after byte 2 lies after it and
        // leaves it loaded.
        EXPECT_EQ(FITS_Diff, f.offset > 2 ? -7 : 0);
        EXPECT_EQ(Debug_Mode, f.offset > Record::Field("Debug_Mode").offset ? 1 : 0);
        EXPECT_EQ(ReadIni(), cut);   // left as it was
    }
}

// Bytes past the record's size, here 3606 'q' bytes, are ignored and the load succeeds.
TEST_F(SettingsFile, LongerFileIsReadOnlyAsFarAsTheRecord) {
    Record r = Record::Current();
    r.Put16("star_mask", 11);
    std::vector<unsigned char> longer = r.bytes;
    longer.resize(5000, 'q');
    WriteIni(longer);
    EXPECT_EQ(LoadINIFile(ini_file), 0);
    EXPECT_EQ(star_mask, 11);
}

// Each case puts something unreadable at the settings path, and every load returns 2. A save then
// writes a full record over an empty file, but fails with 3 over a folder or a dangling link and
// leaves it in place.
TEST_F(SettingsFile, UnreadableFilesReportTwoAndSavingOverAFolderFails) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        int save_result;
    };
    const Case cases[] = {
        {"empty file", [](const std::string& p) { std::ofstream(p, std::ios::binary); }, 0},
        {"folder in place of the file", [](const std::string& p) { std::filesystem::create_directories(p + "/x"); },
         3},
        // A save goes through a link to the file it names; a link into a
        // folder that does not exist cannot be written through.
        {"link to nowhere", [](const std::string& p) { ASSERT_EQ(::symlink("/nonexistent/hvk", p.c_str()), 0); }, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a clean path, since the previous case left a file, folder or link
        // there.
        std::filesystem::remove_all(IniPath());
        std::filesystem::create_directories(Folder());
        c.make(IniPath());
        EXPECT_EQ(LoadINIFile(ini_file), 2);
        EXPECT_EQ(SaveINIFile(ini_file), c.save_result);
        if (c.save_result == 3) {
            EXPECT_TRUE(std::filesystem::is_directory(IniPath()) || std::filesystem::is_symlink(IniPath()));
        } else {
            EXPECT_EQ(ReadIni().size(), static_cast<std::size_t>(kSettingsRecordSize));
        }
    }
    // No temporary file is left behind by the failed save.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// Two Windows-form paths that differ in letter case are saved to. The folder must end up with one
// entry under the single name HVK_r4.INI, and loading the fixture's name reads what was saved.
TEST_F(SettingsFile, BothSpellingsNameOneFile) {
    auto_save_num = 17;
    ASSERT_EQ(SaveINIFile("c:\\autosave\\HVK_R4.INI"), 0);
    ASSERT_EQ(SaveINIFile("C:\\AUTOSAVE\\hvk_r4.ini"), 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"HVK_r4.INI"});
    auto_save_num = 0;
    EXPECT_EQ(LoadINIFile(ini_file), 0);
    EXPECT_EQ(auto_save_num, 17u);
}

// A regular file where the folder should be makes the save return 3 and the load return 2. The
// file saved earlier stays unchanged.
TEST_F(SettingsFile, SaveThatCannotMakeItsFileReportsThree) {
    star_mask = 9;
    ASSERT_EQ(SaveINIFile(ini_file), 0);
    const auto before = ReadIni();
    // A plain file stands where the folder should be.
    const std::string blocked = root + "/blocked";
    std::ofstream(blocked) << "x";
    EXPECT_EQ(SaveINIFile((blocked + "/HVK_r4.INI").c_str()), 3);
    EXPECT_EQ(LoadINIFile((blocked + "/HVK_r4.INI").c_str()), 2);
    EXPECT_EQ(ReadIni(), before);
}

// ---- UT time base ----

std::tm gm(std::int64_t t) {
    // Gives a reference breakdown in UTC, whatever TZ says, to compare with ut_time.
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm out{};
    gmtime_r(&tt, &out);
    return out;
}
// Formats a tm as date and time, with tm_year counted from 1900 and tm_mon from 0.
std::string stamp(const std::tm& t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

// In a zone five hours behind UT, ut_time matches gmtime until a save fixes the offset from
// FITS_Diff. After that it is the local clock plus that many hours.
TEST_F(SettingsFile, UtIsTheHostsUtcUntilTheSettingsFixTheOffset) {
    ::setenv("TZ", "EST5", 1);
    ::tzset();
    const std::int64_t t = 1735757400;   // 2025-01-01 18:50:00 UTC
    // With no offset set yet, ut_time is the host's UTC.
    EXPECT_EQ(stamp(ut_time(t)), stamp(gm(t)));
    // A clock five hours behind UT with FITS_Diff 5 gives UT back.
    FITS_Diff = 5;
    ASSERT_EQ(SaveINIFile(ini_file), 0);
    EXPECT_TRUE(ut_offset_set());
    EXPECT_EQ(ut_offset_hours(), 5);
    EXPECT_EQ(stamp(ut_time(t)), stamp(gm(t)));
    // A wrong FITS_Diff shows as a wrong UT: the clock reading plus the hours.
    FITS_Diff = -1;
    ASSERT_EQ(LoadINIFile(ini_file), 0);   // loads 5 again
    EXPECT_EQ(ut_offset_hours(), 5);
    FITS_Diff = 2;
    // Saving fixes the offset at 2: 18:50 UT reads 13:50 on this clock, and adding 2 hours gives
    // 15:50.
    ASSERT_EQ(SaveINIFile(ini_file), 0);
    EXPECT_EQ(stamp(ut_time(t)), "2025-01-01 15:50:00");
}

// With a UTC zone the local clock equals UT, so each result is the timestamp shifted by the offset
// alone, across a day and a year boundary.
TEST_F(SettingsFile, UtOffsetCrossesMidnightAndTheYear) {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    // 21:00:15 local with FITS_Diff -1 is 20:00:15 UT.
    set_ut_offset(-1);
    EXPECT_EQ(stamp(ut_time(1735765215)), "2025-01-01 20:00:15");
    set_ut_offset(-11);
    EXPECT_EQ(stamp(ut_time(1735693200)), "2024-12-31 14:00:00");   // local 01:00 on new year's day
    set_ut_offset(11);
    const std::tm late = ut_time(1735689599 - 3600);                 // local 2024-12-31 22:59:59
    EXPECT_EQ(stamp(late), "2025-01-01 09:59:59");
    // The shifted time falls on the first day of a new year, so yday and wday must describe it
    // rather than the local reading.
    EXPECT_EQ(late.tm_yday, 0);
    EXPECT_EQ(late.tm_wday, 3);   // a Wednesday
}

TEST_F(SettingsFile, UtNowFollowsThePlatformClock) {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    set_ut_offset(0);
    // With zone and offset both zero, ut_now must agree with the platform's calendar clock.
    EXPECT_EQ(stamp(ut_now()), stamp(gm(platform::calendar_now())));
}

}  // namespace
