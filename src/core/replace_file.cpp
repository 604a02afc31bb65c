#include "core/replace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/state_reset.h"
#include "platform/host.h"

namespace {

std::string g_last_failure;

void note_failure(const std::string& path, int err) {
    g_last_failure = path + ": " + (err ? std::strerror(err) : "the write was cut short");
}

// The file a path names once its symbolic links are followed, so that a save
// through a link replaces the link's target and leaves the link in place. A
// dangling link names the file it points to. Empty when the links loop.
std::string follow_links(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(p, ec);
        if (ec) return p;
        p = target.is_absolute() ? target.string() : (std::filesystem::path(p).parent_path() / target).string();
    }
    return {};
}

// Whether the user may change an existing file. The superuser may write any
// file, so for it a file without any write permission counts as marked
// read-only and is not replaced either.
bool may_write(const std::string& path, const struct stat& st) {
    if (::geteuid() == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

const std::string& last_file_failure() { return g_last_failure; }

ReplaceFile::~ReplaceFile() { Abandon(); }

bool ReplaceFile::Open(const std::string& path, bool durable) {
    Abandon();
    durable_ = durable;
    g_last_failure.clear();
    shown_ = path;
    failed_ = false;
    written_ = 0;
    path_ = follow_links(path);
    if (path_.empty()) {
        note_failure(shown_, ELOOP);
        return false;
    }
    // An existing file keeps its permissions and, where the system allows it,
    // its owner; one the user may not change is refused before anything is written.
    struct stat old {};
    has_old_ = ::stat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (has_old_) {
        if (!may_write(path_, old)) {
            note_failure(shown_, EACCES);
            return false;
        }
        old_mode_ = old.st_mode & 07777;
        old_uid_ = old.st_uid;
        old_gid_ = old.st_gid;
    }
    std::filesystem::path p(path_);
    std::string dir = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    std::string tmpl = dir + "/." + p.filename().string() + ".XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        note_failure(shown_, errno);
        return false;
    }
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
        note_failure(shown_, errno);
        ::close(fd);
        ::unlink(tmpl.c_str());
        return false;
    }
    temp_ = tmpl;
    return true;
}

bool ReplaceFile::Write(const void* data, std::size_t n) {
    if (!f_ || failed_) return false;
    if (n == 0) return true;
    errno = 0;
    if (std::fwrite(data, 1, n, f_) != n) {
        note_failure(shown_, errno);
        failed_ = true;
        return false;
    }
    written_ += static_cast<long>(n);
    return true;
}

bool ReplaceFile::Commit() {
    if (!f_) return false;
    errno = 0;
    bool ok = !failed_ && std::fflush(f_) == 0 && (!durable_ || ::fsync(::fileno(f_)) == 0);
    if (ok && has_old_) {
        // Only the superuser may give a file away; anyone else keeps what they can.
        if (::fchown(::fileno(f_), old_uid_, old_gid_) != 0) {
            (void)::fchown(::fileno(f_), static_cast<uid_t>(-1), old_gid_);
        }
        ok = ::fchmod(::fileno(f_), old_mode_) == 0;
    } else if (ok) {
        // mkstemp makes the file private; give a new file the usual permissions.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ok = ::fchmod(::fileno(f_), 0666 & ~mask) == 0;
    }
    int err = ok ? 0 : errno;
    if (std::fclose(f_) != 0 && ok) {
        ok = false;
        err = errno;
    }
    f_ = nullptr;
    // A cache file is unlinked just before the rename: renaming over an
    // existing file makes some file systems (ext4) start writing the new data
    // out at once, which is the wait a cache does without. Should the rename
    // then fail, the cache is missing until the next refresh writes it.
    if (ok && !durable_) ::unlink(path_.c_str());
    if (ok && std::rename(temp_.c_str(), path_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (!failed_) note_failure(shown_, err);
        ::unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    platform::note_file_written(path_, written_);
    return true;
}

void ReplaceFile::Abandon() {
    if (f_) {
        std::fclose(f_);
        f_ = nullptr;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool replace_file(const std::string& path, const void* data, std::size_t n) {
    ReplaceFile f;
    return f.Open(path) && f.Write(data, n) && f.Commit();
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    g_last_failure};
}  // namespace
