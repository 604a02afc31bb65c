// The parser of the headless platform's scripts: any bytes, read as a script.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/headless/script.h"
#include "fuzz_support.h"

using platform::headless::Script;
using platform::headless::ScriptLine;

namespace {

// A parsed line is a piece of the script: its words are the blank-separated
// words of its text, and the text after any number of them is the text's end.
void check_line(const ScriptLine& line, int last_number) {
    FUZZ_CHECK(line.number >= 1 && line.number <= last_number);
    FUZZ_CHECK(!line.words.empty());
    FUZZ_CHECK(line.words == platform::headless::split_words(line.text));
    for (std::size_t k = 0; k <= line.words.size() + 1; ++k) {
        const std::string rest = line.rest_after(k);
        FUZZ_CHECK(rest.size() <= line.text.size());
        FUZZ_CHECK(line.text.compare(line.text.size() - rest.size(), rest.size(), rest) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int last_number = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;

    Script script;
    int bad_line = 0;
    std::string reason;
    if (!script.Parse(text, bad_line, reason)) {
        FUZZ_CHECK(bad_line >= 1 && bad_line <= last_number);
        FUZZ_CHECK(!reason.empty());
        return 0;
    }
    // The lines come in the order they stand.
    int previous = 0;
    while (!script.Empty()) {
        const ScriptLine line = script.Take();
        check_line(line, last_number);
        FUZZ_CHECK(line.number > previous);
        previous = line.number;
    }
    // The scheduled lines come in time order.
    std::uint32_t t = 0, before = 0;
    while (script.NextScheduled(t)) {
        FUZZ_CHECK(t >= before);
        before = t;
        const auto due = script.TakeDue(t);
        FUZZ_CHECK(!due.empty());
        for (const auto& line : due) check_line(line, last_number);
    }
    return 0;
}
