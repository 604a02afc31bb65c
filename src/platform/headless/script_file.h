// Reading a script from where the user names it.
#pragma once
#include <cstddef>
#include <string>

namespace platform::headless {

// The largest script the program reads: 16 MiB.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{16} << 20;

// Reads the script at `path`: a regular file or a pipe, or standard input
// for "-" (whatever it is connected to). Anything else (a folder, a device)
// is refused without being read, and so is a script larger than
// kMaxScriptBytes, which is read no further than that. False with the
// reason otherwise.
bool read_script_file(const std::string& path, std::string& text, std::string& error);

// Reads the open descriptor to its end, but no more than limit bytes: false
// with the reason when there is more, or when it cannot be read.
bool read_bounded(int fd, std::size_t limit, std::string& text, std::string& error);

}  // namespace platform::headless
