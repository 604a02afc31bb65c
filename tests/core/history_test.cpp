/*
 * Tests add_process_info against the global process_info table. Each line goes into the first
 * empty entry, cut to 39 characters, and is dropped when the history is full. SetUp zeroes the
 * whole table before each test, because it is state shared across tests.
 */
#include "core/history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/state.h"

namespace {

class History : public ::testing::Test {
protected:
    void SetUp() override { std::memset(process_info, 0, sizeof process_info); }
};

TEST_F(History, FillsTheFirstEmptyEntry) {
    add_process_info("Gaussian Filter");
    add_process_info("Log Stretch");
    EXPECT_STREQ(process_info[0], "Gaussian Filter");
    EXPECT_STREQ(process_info[1], "Log Stretch");
    // A gap left by Undo is filled before the entries after it.
    process_info[0][0] = '\0';
    add_process_info("Invert Image to Negative");
    EXPECT_STREQ(process_info[0], "Invert Image to Negative");
    EXPECT_STREQ(process_info[1], "Log Stretch");
    EXPECT_STREQ(process_info[2], "");
}

TEST_F(History, CutsLongLinesTo39Characters) {
    const std::string line(60, 'x');
    add_process_info(line.c_str());
    // 39 characters are kept, plus the terminating zero.
    EXPECT_EQ(std::string(process_info[0]), line.substr(0, 39));
    EXPECT_STREQ(process_info[1], "");
}

TEST_F(History, FullHistoryDropsTheLine) {
    for (int i = 0; i < 15; ++i) add_process_info(("step " + std::to_string(i)).c_str());
    // After 15 lines, entry 15 is still empty, yet the 16th line changes none of the 17 rows
    // compared. So the history counts as full at 15 entries.
    char before[17][40];
    std::memcpy(before, process_info, sizeof before);
    add_process_info("one too many");
    EXPECT_EQ(std::memcmp(before, process_info, sizeof before), 0);
    EXPECT_STREQ(process_info[14], "step 14");
    EXPECT_STREQ(process_info[15], "");
}

}  // namespace
