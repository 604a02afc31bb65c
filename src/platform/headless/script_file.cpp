/*
 * Reads a script into a string from a named path or, for "-", from standard input. Anything that
 * is not a regular file or a pipe is refused, and so is anything longer than kMaxScriptBytes.
 * read_script_file checks the path's kind, opens it and hands the descriptor to read_bounded,
 * which does the size-limited reading. Both report failure as false with a reason in error.
 */
#include "platform/headless/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::headless {

namespace {

bool readable_kind(mode_t mode) { return S_ISREG(mode) || S_ISFIFO(mode); }

std::string size_text(std::size_t bytes) {
    // Whole mebibytes print as such: 16 << 20 gives "16 MiB", while 1000 gives "1000 bytes".
    if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string kind_name(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

bool read_bounded(int fd, std::size_t limit, std::string& text, std::string& error) {
    text.clear();
    char buf[65536];
    for (;;) {
        // One byte past the limit is enough to know the script is too large.
        const std::size_t want = std::min(sizeof buf, limit + 1 - text.size());
        const ssize_t got = ::read(fd, buf, want);
        if (got < 0) {
            // A read cut short by a signal is retried rather than reported.
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        if (got == 0) return true;
        text.append(buf, static_cast<std::size_t>(got));
        // text never grows past limit + 1 bytes, since each read asks only for what is left up to
        // that, so reaching it means there was more than limit.
        if (text.size() > limit) {
            text.clear();
            error = "larger than " + size_text(limit);
            return false;
        }
    }
}

bool read_script_file(const std::string& path, std::string& text, std::string& error) {
    if (path == "-") return read_bounded(STDIN_FILENO, kMaxScriptBytes, text, error);
    // Look before opening: opening a device may already do something.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!readable_kind(st.st_mode)) {
        error = kind_name(st.st_mode) + ", not a regular file or a pipe";
        return false;
    }
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Checked again on the descriptor, since what the path names may have changed between stat and
    // open.
    bool ok = ::fstat(fd, &st) == 0 && readable_kind(st.st_mode);
    if (!ok) {
        error = "not a regular file or a pipe";
    } else {
        ok = read_bounded(fd, kMaxScriptBytes, text, error);
    }
    ::close(fd);
    return ok;
}

}  // namespace platform::headless
