// The settings record's table: the slices of the owning subsystems gathered,
// sorted by offset and checked to tile the record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "settings/settings_rows.h"
#include "files/auto_save.h"
#include "guide/guide_settings.h"
#include "scope/scope_state.h"

namespace {

// A codec that writes nothing and reads every field as Ok, enough for tables where only the layout
// is under test.
void put_nothing(unsigned char*) {}
SettingsGot get_nothing(const unsigned char*) { return SettingsGot::Ok; }
constexpr SettingsCodec kNoCodec{put_nothing, get_nothing};

// A table that tiles the record: two small fields and one for the rest.
std::vector<SettingsRow> good_rows() {
    // Field b is 80 bytes in 8 writes, 10 bytes each, and c runs from byte 82 to the record's end.
    return {{"a", 0, 2, kNoCodec}, {"b", 2, 80, kNoCodec, 8}, {"c", 82, kSettingsRecordSize - 82, kNoCodec}};
}

// Every row of each owning slice must be found by name in the gathered table, with the same
// offset, size and codec functions. The equal total shows that no row was added or dropped.
TEST(SettingsRows, GatheredTableHoldsEverySliceRowOnceInOffsetOrder) {
    const std::vector<const std::vector<SettingsRow>*> slices = {&settings_own_rows(), &files_settings_rows(),
                                                                 &guide_settings_rows(), &scope_settings_rows()};
    std::size_t total = 0;
    for (const auto* slice : slices) {
        EXPECT_FALSE(slice->empty());
        total += slice->size();
        for (const SettingsRow& row : *slice) {
            const SettingsRow* found = settings_field(row.name);
            ASSERT_NE(found, nullptr) << row.name;
            EXPECT_EQ(found->offset, row.offset) << row.name;
            EXPECT_EQ(found->size, row.size) << row.name;
            EXPECT_EQ(found->codec.put, row.codec.put) << row.name;
            EXPECT_EQ(found->codec.get, row.codec.get) << row.name;
        }
    }
    const std::vector<SettingsRow>& rows = settings_rows();
    EXPECT_EQ(rows.size(), total);
    // An empty problem text means the table tiles the record.
    EXPECT_EQ(settings_table_problem(rows), "");
    // Strictly increasing offsets also rule out two rows at one offset.
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].offset, rows[i].offset) << rows[i].name;
    // The filter names are written one name at a time.
    EXPECT_EQ(settings_field("Filterbox_Filter_Name")->writes, 8);
}

// Each case damages a fresh copy of the good table and expects the problem to be named. Byte
// positions count from where the previous field ended, so a gap or an overlap is reported at byte
// 2.
TEST(SettingsRows, ProblemsOfABrokenTableAreNamed) {
    struct Case {
        const char* what;
        std::function<void(std::vector<SettingsRow>&)> damage;
        const char* problem;   // empty: the table is sound
    };
    const Case cases[] = {
        {"sound", [](std::vector<SettingsRow>&) {}, ""},
        {"gap", [](std::vector<SettingsRow>& r) { r[1] = {"b", 3, 79, kNoCodec}; }, "gap at byte 2: field b starts at byte 3"},
        {"overlap", [](std::vector<SettingsRow>& r) { r[1] = {"b", 1, 81, kNoCodec}; },
         "overlap at byte 2: field b starts at byte 1"},
        {"short record", [](std::vector<SettingsRow>& r) { r[2].size -= 1; },
         "the fields end at byte 1393, the record at byte 1394"},
        {"long record", [](std::vector<SettingsRow>& r) { r[2].size += 1; },
         "the fields end at byte 1395, the record at byte 1394"},
        {"name twice", [](std::vector<SettingsRow>& r) { r[2].name = "a"; }, "field a appears twice"},
        {"empty field", [](std::vector<SettingsRow>& r) { r.insert(r.begin() + 1, {"z", 2, 0, kNoCodec}); },
         "field z has 0 bytes in 1 writes"},
        {"uneven writes", [](std::vector<SettingsRow>& r) { r[1].writes = 3; }, "field b has 80 bytes in 3 writes"},
        {"no rows", [](std::vector<SettingsRow>& r) { r.clear(); }, "the fields end at byte 0, the record at byte 1394"},
    };
    for (const Case& c : cases) {
        std::vector<SettingsRow> rows = good_rows();
        c.damage(rows);
        EXPECT_EQ(settings_table_problem(rows), c.problem) << c.what;
    }
}

// Slices are passed with the late one first and the early one's rows reversed; the gathered table
// still comes out as a, b, c.
TEST(SettingsRows, SlicesAreSortedByOffsetWhenGathered) {
    const std::vector<SettingsRow> all = good_rows();
    const std::vector<SettingsRow> late = {all[2]};
    const std::vector<SettingsRow> early = {all[1], all[0]};
    const std::vector<SettingsRow> rows = gather_settings_rows({&late, &early});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_STREQ(rows[0].name, "a");
    EXPECT_STREQ(rows[1].name, "b");
    EXPECT_STREQ(rows[2].name, "c");
}

// A table that does not tile, or that names a field twice across slices, makes gathering abort
// with the problem text.
TEST(SettingsRowsDeathTest, ABrokenTableStopsTheProgramBeforeAnyFileIsTouched) {
    const std::vector<SettingsRow> all = good_rows();
    const std::vector<SettingsRow> without_b = {all[0], all[2]};
    EXPECT_DEATH(gather_settings_rows({&without_b}), "settings file's table is broken: gap at byte 2");
    const std::vector<SettingsRow> twice = {all[1]};
    EXPECT_DEATH(gather_settings_rows({&all, &twice}), "settings file's table is broken: field b appears twice");
}

}  // namespace
