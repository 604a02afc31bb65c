// The udev rule printed for the user's camera ids.
#include <gtest/gtest.h>

#include <string>

#include "platform/usb/udev_rule.h"

namespace {

struct RuleCase {
    const char* ids;
    const char* rule;   // null: refused
};

class UdevRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(UdevRule, MatchesTheDeviceOrRefusesTheIds) {
    const RuleCase& c = GetParam();
    // The rule starts as "untouched" so a refused case can show that udev_rule leaves its output
    // alone on failure.
    std::string rule = "untouched";
    const bool ok = platform::usb::udev_rule(c.ids, rule);
    if (c.rule) {
        ASSERT_TRUE(ok) << c.ids;
        EXPECT_EQ(rule, c.rule);
    } else {
        EXPECT_FALSE(ok) << c.ids;
        EXPECT_EQ(rule, "untouched");
    }
}

// Each id must be exactly four hex digits, with a single colon between the two. Capitals are taken
// and written in lower case. Spaces, a 0x prefix and a quote are refused, so nothing can end the
// rule's quoted values early.
INSTANTIATE_TEST_SUITE_P(
    Ids, UdevRule,
    ::testing::Values(
        RuleCase{"1a2b:3c4d",
                 R"(SUBSYSTEM=="usb", ATTR{idVendor}=="1a2b", ATTR{idProduct}=="3c4d", MODE="0660", GROUP="plugdev")"},
        RuleCase{"1A2B:3C4D",
                 R"(SUBSYSTEM=="usb", ATTR{idVendor}=="1a2b", ATTR{idProduct}=="3c4d", MODE="0660", GROUP="plugdev")"},
        RuleCase{"0000:ffff",
                 R"(SUBSYSTEM=="usb", ATTR{idVendor}=="0000", ATTR{idProduct}=="ffff", MODE="0660", GROUP="plugdev")"},
        RuleCase{"1a2:3c4d", nullptr}, RuleCase{"1a2b:3c4d5", nullptr}, RuleCase{"1a2g:3c4d", nullptr},
        RuleCase{"1a2b3c4d", nullptr}, RuleCase{"1a2b:", nullptr}, RuleCase{":3c4d", nullptr},
        RuleCase{"1a2b:3c4d:5e6f", nullptr}, RuleCase{"", nullptr}, RuleCase{" 1a2b:3c4d", nullptr},
        RuleCase{"0x1a:3c4d", nullptr}, RuleCase{"1a2b:3c4\"", nullptr}));

}  // namespace
