// Reading scripts: every line is checked when the script is read, numbers
// included, and a script that cannot be taken as a whole is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/script.h"

namespace {

using platform::headless::Script;

struct LineCase {
    const char* line;
    const char* reason;   // nullptr when the line is good; else a part of the reason
};

// Lets gtest name a failing case by its script line.
void PrintTo(const LineCase& c, std::ostream* os) { *os << "'" << c.line << "'"; }

class ScriptLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ScriptLines, AreCheckedWhenTheScriptIsRead) {
    const LineCase& c = GetParam();
    Script s;
    int bad = 0;
    std::string why;
    // Two lines of nothing first, so the bad line is the third.
    const bool ok = s.Parse(std::string("# header\n\n") + c.line + "\n", bad, why);
    if (!c.reason) {
        EXPECT_TRUE(ok) << why;
        return;
    }
    ASSERT_FALSE(ok);
    EXPECT_EQ(bad, 3);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    // A refused parse leaves the script empty.
    EXPECT_TRUE(s.Empty());
}

// The cases test the edges of each range: times to 2147483647, ids to 65535, points from -32768 to
// 32767. 4294972296 is 2^32 + 5000, so a value cut to 32 bits would pass as 5000; the line must be
// refused instead.
INSTANTIATE_TEST_SUITE_P(
    Every, ScriptLines,
    ::testing::Values(
        // Times: whole milliseconds up to 2^31 - 1, never cut to 32 bits.
        LineCase{"wait 0", nullptr}, LineCase{"wait 2147483647", nullptr},
        LineCase{"wait 2147483648", "from 0 to 2147483647, not '2147483648'"},
        LineCase{"wait 3000000000", "not '3000000000'"}, LineCase{"wait abc", "not 'abc'"},
        LineCase{"wait -5", "not '-5'"}, LineCase{"wait +5", "not '+5'"}, LineCase{"wait 5x", "not '5x'"},
        LineCase{"wait 99999999999999999999999", "not '99999999999999999999999'"},
        LineCase{"wait", "wait MS"}, LineCase{"wait 1 2", "wait MS"},
        LineCase{"at 2147483647 key a", nullptr}, LineCase{"at 4294972296 key a", "not '4294972296'"},
        LineCase{"at -1 key a", "not '-1'"}, LineCase{"at 100", "a line"},
        LineCase{"at 100 wait abc", "not 'abc'"}, LineCase{"at 100 click 1 x", "not 'x'"},
        LineCase{"at 100 at 200 key a", "cannot be carried out at a set time"},
        LineCase{"at 100 box OK", "cannot be carried out at a set time"},
        LineCase{"at 100 file /tmp/x", "cannot be carried out at a set time"},
        // Ids and points.
        LineCase{"command 12", nullptr}, LineCase{"command 65535", nullptr},
        LineCase{"command 65536", "not '65536'"}, LineCase{"command -1", "not '-1'"},
        LineCase{"command 12x", "not '12x'"}, LineCase{"command", "command ID"}, LineCase{"command 1 2", "command ID"},
        LineCase{"click 10 20", nullptr}, LineCase{"click -32768 32767 right", nullptr},
        LineCase{"click 32768 0", "not '32768'"}, LineCase{"click 0 -32769", "not '-32769'"},
        LineCase{"click a 2", "not 'a'"}, LineCase{"click 1 2 middle", "left or right"},
        LineCase{"move 1 2", nullptr}, LineCase{"move 1", "move X Y"}, LineCase{"move 1 99999", "not '99999'"},
        LineCase{"key ctrl+z", nullptr}, LineCase{"key nosuchkey", "unknown key 'nosuchkey'"},
        LineCase{"box YES", nullptr}, LineCase{"box MAYBE", "box OK|CANCEL"}, LineCase{"box", "box OK|CANCEL"},
        LineCase{"file /tmp/some image.fit", nullptr}, LineCase{"file", "file PATH"},
        // Dialog lines.
        LineCase{"dialog 7 click 704", nullptr}, LineCase{"dialog 70000 click 1", "not '70000'"},
        LineCase{"dialog 7 click 1e3", "not '1e3'"}, LineCase{"dialog 7 click", "click CTRL"},
        LineCase{"dialog 7 type 105", nullptr}, LineCase{"dialog 7 type 105 M 42 in Orion", nullptr},
        LineCase{"dialog 7 type x 5", "not 'x'"}, LineCase{"dialog 7 scroll 104 linedown", nullptr},
        LineCase{"dialog 7 scroll 104 thumb -3", nullptr},
        LineCase{"dialog 7 scroll 104 thumb 40000", "not '40000'"},
        LineCase{"dialog 7 scroll 104 thumb", "needs a position"},
        LineCase{"dialog 7 scroll 104 sideways", "unknown scroll code 'sideways'"},
        LineCase{"dialog 7 read 105", nullptr}, LineCase{"dialog 7 read", "read CTRL"},
        LineCase{"dialog 7 close OK", nullptr}, LineCase{"dialog 7 close 3", nullptr},
        LineCase{"dialog 7 close maybe", "not 'maybe'"}, LineCase{"dialog 7 close -1", "not '-1'"},
        LineCase{"dialog 7 wave", "unknown dialog action 'wave'"}, LineCase{"dialog 7", "an id and an action"},
        LineCase{"jump 3", "unknown line 'jump 3'"}));

TEST(Script, IsTakenWholeOrNotAtAll) {
    Script s;
    int bad = 0;
    std::string why;
    ASSERT_FALSE(s.Parse("command 17\nat 50 key a\nwait abc\ncommand 113\n", bad, why));
    EXPECT_EQ(bad, 3);
    EXPECT_TRUE(s.Empty());
    std::uint32_t next = 0;
    // NextScheduled returning false shows the timed lines are gone as well as the plain ones.
    EXPECT_FALSE(s.NextScheduled(next)) << "no timed line of a refused script stays";
}

TEST(Script, TimedLinesRunInTimeOrderThenInOrderOfAppearance) {
    Script s;
    int bad = 0;
    std::string why;
    ASSERT_TRUE(s.Parse("at 300 key a\nat 100 key b\nat 300 key c\n", bad, why)) << why;
    // A second Parse adds to the lines already held rather than replacing them.
    ASSERT_TRUE(s.Parse("at 300 key d\nat 200 key e\n", bad, why)) << why;
    std::string order;
    // TakeDue(1000) is past every time here, so all five come back. words[1] is the key, so each
    // line comes back without its "at" prefix. Times 100 b, 200 e, then the three at 300 in the
    // order read (a, c, d) give "beacd".
    for (const auto& l : s.TakeDue(1000)) order += l.words[1];
    EXPECT_EQ(order, "beacd");
}

TEST(Script, NumbersAreReadWhole) {
    // Word 0 is "at", so the time is word 1 and the click point is words 3 and 4.
    const auto l = platform::headless::make_line("at 2147483647 click -32768 32767");
    EXPECT_EQ(l.number_at(1), 2147483647);
    EXPECT_EQ(l.int_at(3), -32768);
    EXPECT_EQ(l.int_at(4), 32767);
    long long v = 0;
    EXPECT_FALSE(platform::headless::parse_number("-5", 0, 10, v)) << "a sign only where negatives belong";
    EXPECT_FALSE(platform::headless::parse_number("", 0, 10, v));
    EXPECT_FALSE(platform::headless::parse_number("-", -10, 10, v));
    EXPECT_TRUE(platform::headless::parse_number("-0010", -10, 10, v));
    EXPECT_EQ(v, -10);
}

}  // namespace
