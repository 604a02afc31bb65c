#include "core/replace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/host.h"

ReplaceFile::~ReplaceFile() { Abandon(); }

bool ReplaceFile::Open(const std::string& path) {
    Abandon();
    path_ = path;
    failed_ = false;
    written_ = 0;
    std::filesystem::path p(path);
    std::string dir = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    std::string tmpl = dir + "/." + p.filename().string() + ".XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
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
    if (std::fwrite(data, 1, n, f_) != n) {
        failed_ = true;
        return false;
    }
    written_ += static_cast<long>(n);
    return true;
}

bool ReplaceFile::Commit() {
    if (!f_) return false;
    bool ok = !failed_ && std::fflush(f_) == 0 && ::fsync(::fileno(f_)) == 0;
    ok = std::fclose(f_) == 0 && ok;
    f_ = nullptr;
    // mkstemp makes the file private; give it the usual permissions.
    if (ok) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ok = ::chmod(temp_.c_str(), 0666 & ~mask) == 0;
    }
    if (ok) ok = std::rename(temp_.c_str(), path_.c_str()) == 0;
    if (!ok) {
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
