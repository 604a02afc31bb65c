// Whole runs of the program compared byte for byte with stored transcripts.
//
// Each script in tests/data/transcripts (NAME.script) is run in script mode
// on the simulated camera, on the virtual clock, with the calendar pinned and
// every serial exchange traced. What the run printed, its exit code and the
// guide logs it wrote and the size and fingerprint of every file it left
// (pictures, display bitmaps, settings), with the scratch folder's path written as $DIR, must
// equal NAME.golden byte for byte. These runs pin down what an observer sees
// over exposure series, stopped continuous runs, focus mode, training and
// guiding over both telescope links, the guider camera, processing, analysis
// and go-to, so a change that is meant to leave behaviour alone can show it
// did.
//
// A change that alters a run on purpose regenerates the stored transcripts
// in one explicit step:
//
//     HVK_UPDATE_TRANSCRIPTS=1 ./hvk_tests --gtest_filter='*GoldenTranscript.*'
//
// which writes every NAME.golden anew (the test then checks only that it
// could write them); review the difference with git before committing it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDir = fs::path(HVK_TEST_DATA) / "transcripts";

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// FNV-1a over a file's bytes: enough to tell two versions of a picture apart.
std::string fingerprint(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Every file the run left in the data and working folders, sorted, with its
// size and fingerprint: the pictures, bitmaps and settings as they ended up.
std::string files_written(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file() && e.path().filename() != "transcript.txt")
            names.push_back(fs::relative(e.path(), dir).string());
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const auto& name : names) {
        const std::string bytes = read_all(dir / name);
        text += "# file " + name + " " + std::to_string(bytes.size()) + " " + fingerprint(bytes) + "\n";
    }
    return text;
}

// Runs NAME.script in a scratch folder (the data folder `root` and the working
// folder `work` inside it) and returns the transcript as stored: the program's
// output, its exit code, every guide log written, then every file left.
std::string run_transcript(const std::string& name) {
    const ScratchDir dir("hvk_golden");
    const fs::path root = dir / "root";
    const fs::path work = dir / "work";
    fs::create_directories(work);
    const fs::path out = dir / "transcript.txt";
    const std::string cmd = "cd '" + work.string() + "' && HVK_R4_ROOT='" + root.string() + "' '" +
                            HVK_R4_BINARY + "' --headless --script '" + (kDir / (name + ".script")).string() +
                            "' --camera sim --clock virtual --epoch 2025-01-01T18:50:00 --trace serial > '" +
                            out.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    std::string text = read_all(out);
    text += "# exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n";
    std::vector<fs::path> logs;
    if (fs::exists(root / "guidelogs")) {
        for (const auto& e : fs::directory_iterator(root / "guidelogs")) logs.push_back(e.path());
    }
    std::sort(logs.begin(), logs.end());
    for (const auto& log : logs) text += "# guide log " + log.filename().string() + "\n" + read_all(log);
    text += files_written(dir.path());
    replace_all(text, dir.str(), "$DIR");
    return text;
}

// The first line where two transcripts part, for the failure message.
std::string first_difference(const std::string& want, const std::string& got) {
    std::istringstream a(want), b(got);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ha = static_cast<bool>(std::getline(a, la));
        const bool hb = static_cast<bool>(std::getline(b, lb));
        if (!ha && !hb) return "they differ only in line ends";
        if (!ha || !hb || la != lb) {
            return "line " + std::to_string(line) + ":\n  stored: " + (ha ? la : "<end>") +
                   "\n  now:    " + (hb ? lb : "<end>");
        }
    }
}

class GoldenTranscript : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenTranscript, RunMatchesItsStoredTranscript) {
    const std::string name = GetParam();
    const fs::path golden = kDir / (name + ".golden");
    const std::string got = run_transcript(name);
    const char* update = std::getenv("HVK_UPDATE_TRANSCRIPTS");
    if (update && std::string(update) == "1") {
        std::ofstream(golden, std::ios::binary) << got;
        EXPECT_EQ(read_all(golden), got) << "could not write " << golden;
        return;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; see the top of this file";
    const std::string want = read_all(golden);
    EXPECT_TRUE(want == got) << name << ": the run differs from its stored transcript at "
                             << first_difference(want, got);
}

// The runs, one script each under tests/data/transcripts.
INSTANTIATE_TEST_SUITE_P(Runs, GoldenTranscript,
                         ::testing::Values("exposure_series", "continuous_stopped", "focus_mode", "guiding_lx200",
                                           "guiding_relay", "guider_camera", "processing", "analysis",
                                           "goto_lx200"),
                         [](const ::testing::TestParamInfo<const char*>& run) { return std::string(run.param); });

// The stored transcripts are not empty shells: each run got as far as its
// last line and ended normally.
TEST(GoldenTranscriptFiles, EveryStoredRunEndedNormally) {
    for (const char* name : {"exposure_series", "continuous_stopped", "focus_mode", "guiding_lx200", "guiding_relay",
                             "guider_camera", "processing", "analysis", "goto_lx200"}) {
        SCOPED_TRACE(name);
        const std::string text = read_all(kDir / (std::string(name) + ".golden"));
        EXPECT_NE(text.find("# exit 0\n"), std::string::npos);
        EXPECT_EQ(text.find("\"event\":\"error\""), std::string::npos);
    }
}

}  // namespace
