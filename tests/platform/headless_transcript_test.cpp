// Transcript lines are valid JSON whatever bytes the texts hold: UTF-8 passes
// through, other bytes are written as their Latin-1 characters.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless_transcript.h"
#include "support/json_check.h"

namespace {

using platform::headless::json_escape;
using platform::headless::JsonLine;

// One byte string and the exact text json_escape must give for it.
struct EscapeCase {
    const char* name;
    std::string text;      // bytes as a program text may hold them
    std::string escaped;   // what the transcript writes between the quotes
};

// gtest prints this name for a failing case instead of the raw bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class TranscriptText : public ::testing::TestWithParam<EscapeCase> {};

// Each case is checked twice: the escape alone, and a whole line built around it, which must pass
// the checker with the number and the bool read back as the text "3" and "true".
TEST_P(TranscriptText, IsWrittenAsValidJson) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(json_escape(c.text), c.escaped);
    const std::string line = JsonLine(1500, "box").add("text", c.text).add("n", 3).add("ok", true).str();
    json_check::Reader r(line);
    ASSERT_EQ(r.Check(), "") << line;
    EXPECT_EQ(r.top["event"], "box");
    EXPECT_EQ(r.top["t"], "1500");
    EXPECT_EQ(r.top["n"], "3");
    EXPECT_EQ(r.top["ok"], "true");
}

// Decoding gives back the bytes of a valid UTF-8 text unchanged, while any other byte becomes its
// Latin-1 character in UTF-8: 0xE9 becomes C3 A9, and overlong C0 AF becomes C3 80, C2 AF.
TEST(TranscriptDecoding, Utf8ReadsBackByteForByteOtherBytesAsLatin1) {
    struct Case {
        std::string text, decoded;
    };
    const Case cases[] = {
        {"a\"b\\c\nd\x01\x7f", "a\"b\\c\nd\x01\x7f"},
        {"Caf\xc3\xa9 \xf0\x9d\x84\x9e", "Caf\xc3\xa9 \xf0\x9d\x84\x9e"},
        {"Caf\xe9 \xb0""C", "Caf\xc3\xa9 \xc2\xb0""C"},
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"\xff", "\xc3\xbf"},
    };
    for (const auto& c : cases) {
        json_check::Reader r(JsonLine(0, "box").add("text", c.text).str());
        ASSERT_EQ(r.Check(), "") << c.text;
        EXPECT_EQ(r.top["text"], c.decoded) << c.text;
    }
}

// Valid sequences up to U+10FFFF, including the first and last of each length, pass through;
// overlongs, encoded surrogates, bytes above F4 8F BF BF and cut sequences are escaped byte by
// byte. In "cut_then_valid" the first C3 has no continuation and is escaped, and the C3 A9 after
// it passes.
INSTANTIATE_TEST_SUITE_P(
    Bytes, TranscriptText,
    ::testing::Values(
        EscapeCase{"ascii", "M42 Orion", "M42 Orion"},
        EscapeCase{"quote_backslash_lines", "a\"b\\c\nd\re\tf", "a\\\"b\\\\c\\nd\\re\\tf"},
        EscapeCase{"controls", std::string("\x01\x1f\x7f", 3), "\\u0001\\u001f\\u007f"},
        EscapeCase{"nul", std::string("a\0b", 3), "a\\u0000b"},
        EscapeCase{"two_byte", "Caf\xc3\xa9", "Caf\xc3\xa9"},
        EscapeCase{"three_byte", "\xe2\x82\xac 5", "\xe2\x82\xac 5"},
        EscapeCase{"four_byte", "\xf0\x9d\x84\x9e", "\xf0\x9d\x84\x9e"},
        EscapeCase{"boundaries", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
                   "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
        EscapeCase{"latin1", "Caf\xe9 \xb0""C", "Caf\\u00e9 \\u00b0C"},
        EscapeCase{"lone_continuation", "\x80\xbf", "\\u0080\\u00bf"},
        EscapeCase{"overlong_two", "\xc0\xaf\xc1\xbf", "\\u00c0\\u00af\\u00c1\\u00bf"},
        EscapeCase{"overlong_three", "\xe0\x80\xaf", "\\u00e0\\u0080\\u00af"},
        EscapeCase{"overlong_four", "\xf0\x8f\xbf\xbf", "\\u00f0\\u008f\\u00bf\\u00bf"},
        EscapeCase{"surrogate", "\xed\xa0\x80", "\\u00ed\\u00a0\\u0080"},
        EscapeCase{"past_10ffff", "\xf4\x90\x80\x80", "\\u00f4\\u0090\\u0080\\u0080"},
        EscapeCase{"never_utf8", "\xf5\xfe\xff", "\\u00f5\\u00fe\\u00ff"},
        EscapeCase{"cut_at_end", "ok\xe2\x82", "ok\\u00e2\\u0082"},
        EscapeCase{"cut_four_at_end", "\xf0\x9f\x98", "\\u00f0\\u009f\\u0098"},
        EscapeCase{"cut_then_ascii", "\xe2\x82" "A\xc3", "\\u00e2\\u0082A\\u00c3"},
        EscapeCase{"cut_then_valid", "\xc3\xc3\xa9", "\\u00c3\xc3\xa9"}),
    [](const auto& test) { return std::string(test.param.name); });

// The checker itself refuses what is not JSON, so a line it passes is valid.
TEST(JsonCheck, RefusesWhatIsNotJson) {
    // Each text breaks one rule: raw non-UTF-8 or control bytes, a lone surrogate escape, an
    // unknown escape, bad numbers, trailing text or comma, a repeated key, an unquoted key, an
    // overlong or surrogate encoding, a bad literal, an unclosed string, a code point past
    // U+10FFFF, and empty input.
    const char* const bad[] = {
        "{\"a\":\"caf\xe9\"}",        "{\"a\":\"\x01\"}",       "{\"a\":\"\\ud800\"}", "{\"a\":\"\\udc00x\"}",
        "{\"a\":\"\\x41\"}",          "{\"a\":01}",             "{\"a\":1.}",          "{\"a\":-}",
        "{\"a\":1} x",                "{\"a\":1,}",             "{\"a\":1,\"a\":2}",   "{a:1}",
        "{\"a\":\"\xc0\xaf\"}",       "{\"a\":\"\xed\xa0\x80\"}", "{\"a\":tru}",       "{\"a\":\"open}",
        "{\"a\":\"\xf4\x90\x80\x80\"}", "",
    };
    // error returns an empty string only for valid JSON, so any other result means the text was
    // refused.
    for (const char* text : bad) EXPECT_NE(json_check::error(text), "") << text;
    // An escaped surrogate pair decodes to one four-byte character, and numbers are read back as
    // their source text rather than reformatted.
    json_check::Reader ok("{\"a\":\"\\ud834\\udd1e \\u00e9\",\"b\":-0.5e+3,\"c\":[null,{}]}");
    ASSERT_EQ(ok.Check(), "");
    EXPECT_EQ(ok.top["a"], "\xf0\x9d\x84\x9e \xc3\xa9");
    EXPECT_EQ(ok.top["b"], "-0.5e+3");
}

}  // namespace
