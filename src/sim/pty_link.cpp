/*
 * Opens a raw pseudo-terminal and publishes its device name through a symbolic link, and refuses
 * any path that is not absent or a stale terminal link. ExamineLink() classifies the path twice:
 * before the terminal is made and again just before the link goes in place. Open() sets master_,
 * slave_, device_ and link_ one by one, and on any failure calls Close(), which undoes whichever
 * of them is set.
 */
#include "sim/pty_link.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr const char kPtsPrefix[] = "/dev/pts/";

// The target of the symbolic link at `path`; empty when it is none.
std::string LinkTarget(const std::string& path) {
    char buf[4096];
    // readlink() adds no terminating zero, so the byte count it returns sets the string's length;
    // an error gives an empty target, which ExamineLink() treats as foreign.
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

LinkState ExamineLink(const std::string& path) {
    struct stat st {};
    // lstat() looks at the link itself; any failure other than ENOENT, such as a denied
    // permission, counts as foreign.
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? LinkState::kAbsent : LinkState::kForeign;
    if (!S_ISLNK(st.st_mode)) return LinkState::kForeign;
    const std::string target = LinkTarget(path);
    // sizeof kPtsPrefix - 1 is the prefix length without its terminating zero, so a target of just
    // the prefix, with no number, is foreign.
    if (target.rfind(kPtsPrefix, 0) != 0 || target.size() == sizeof kPtsPrefix - 1) return LinkState::kForeign;
    struct stat dev {};
    // stat() follows the link to the device; a failure there means the device is gone, so the link
    // is stale.
    return stat(target.c_str(), &dev) == 0 ? LinkState::kLive : LinkState::kStale;
}

bool PtyLink::Open(const std::string& path, std::string& error) {
    // A second Open() first drops the previous terminal and its link.
    Close();
    switch (ExamineLink(path)) {
    case LinkState::kAbsent:
    case LinkState::kStale: break;
    case LinkState::kLive:
        error = path + " links to a terminal that is still there (another mount running?); not replaced";
        return false;
    case LinkState::kForeign:
        error = path + " exists and is not a stale link to a terminal; not replaced";
        return false;
    }

    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
        error = Reason("posix_openpt");
        return false;
    }
    const char* name = nullptr;
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || (name = ptsname(master_)) == nullptr) {
        error = Reason("preparing the terminal");
        Close();
        return false;
    }
    device_ = name;
    slave_ = open(device_.c_str(), O_RDWR | O_NOCTTY);
    termios tio {};
    if (slave_ < 0 || tcgetattr(slave_, &tio) != 0) {
        error = Reason("opening the terminal");
        Close();
        return false;
    }
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    if (tcsetattr(slave_, TCSANOW, &tio) != 0) {
        error = Reason("setting the terminal raw");
        Close();
        return false;
    }
    const int flags = fcntl(master_, F_GETFL);
    // Non-blocking, so a read on the master returns at once when nothing is waiting.
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = Reason("fcntl");
        Close();
        return false;
    }

    // A new link under a temporary name, renamed over the path: a stale link
    // is replaced in one step. The path is looked at again just before, so
    // something that appeared there meanwhile is still refused.
    const std::string temporary = path + ".hvk-new-" + std::to_string(getpid());
    // Clears a leftover temporary from an earlier run with the same process id, since symlink()
    // fails on an existing name.
    unlink(temporary.c_str());
    if (symlink(device_.c_str(), temporary.c_str()) != 0) {
        error = Reason(("linking " + path).c_str());
        Close();
        return false;
    }
    const LinkState now = ExamineLink(path);
    // rename() replaces a stale link in one step; if it fails, errno gives the reason, while a
    // path that changed state gets its own message.
    if ((now != LinkState::kAbsent && now != LinkState::kStale) || rename(temporary.c_str(), path.c_str()) != 0) {
        error = now == LinkState::kAbsent || now == LinkState::kStale ? Reason(("linking " + path).c_str())
                                                                       : path + " appeared meanwhile; not replaced";
        unlink(temporary.c_str());
        Close();
        return false;
    }
    link_ = path;
    return true;
}

void PtyLink::Close() {
    // Compared with device_, so a link that something else has since put at the same path stays.
    if (!link_.empty() && LinkTarget(link_) == device_) unlink(link_.c_str());
    link_.clear();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    slave_ = master_ = -1;
    device_.clear();
}

}  // namespace sim
