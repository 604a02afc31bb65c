// Runs the program in script mode, as an observer automating it would, and
// collects its transcript.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct ScriptRun {
    int code = -1;                   // the program's exit code
    std::vector<std::string> lines;  // the transcript (and anything printed on stderr)
    bool has(const std::string& needle) const {
        for (const auto& l : lines) {
            if (l.find(needle) != std::string::npos) return true;
        }
        return false;
    }
};

// The arguments every test run starts with: the simulated camera on the
// virtual clock, the calendar pinned at 2025-01-01 18:50:00 UT. The extra
// arguments of a run come after them, so they may choose otherwise.
inline const char* const kScriptTestArgs = "--camera sim --epoch 2025-01-01T18:50:00";

// Runs the program in script mode with exactly the arguments given after
// --headless (the data folder `root`) and returns what it printed.
inline ScriptRun run_program(const std::filesystem::path& root, const std::string& args) {
    const std::string cmd = "HVK_R4_ROOT='" + root.string() + "' '" + HVK_R4_BINARY + "' --headless " + args + " 2>&1";
    ScriptRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::string line;
    while (fgets(buf, sizeof buf, p)) {
        line += buf;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            r.lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) r.lines.push_back(line);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Writes the script into `dir` and runs it with `args` in place of the usual
// test arguments.
inline ScriptRun run_script_with(const std::filesystem::path& dir, const std::filesystem::path& root,
                                 const std::string& script, const std::string& args) {
    std::filesystem::create_directories(dir);
    const auto path = dir / "script.txt";
    std::ofstream(path, std::ios::binary) << script;
    return run_program(root, "--script '" + path.string() + "' " + args);
}

// Writes the script into `dir`, runs the program with the data folder
// `root`, the usual test arguments and the extra ones, and returns what it
// printed.
inline ScriptRun run_script_in(const std::filesystem::path& dir, const std::filesystem::path& root,
                               const std::string& script, const std::string& extra_args = "") {
    return run_script_with(dir, root, script, std::string(kScriptTestArgs) + " " + extra_args);
}
