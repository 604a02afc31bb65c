// Replacing a file without ever losing the old one: everything is written to a
// temporary file in the same folder, which is renamed over the old file only
// once every write has succeeded. A failed or abandoned write removes the
// temporary file and leaves the old file as it was. A save through a symbolic
// link replaces the file it points to; an existing file keeps its permissions
// and is refused when the user may not change it.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

class ReplaceFile {
public:
    ReplaceFile() = default;
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Starts writing the new contents of `path`; false when the file may not be
    // changed or the temporary file cannot be created (no folder, no
    // permission, no space). A durable file (the user's images and settings)
    // is forced to the disk before the rename; a cache that the program
    // rebuilds whenever it is needed (the display files) is not, which saves
    // the wait for the disk on every refresh.
    bool Open(const std::string& path, bool durable = true);
    // One record, block or card: false on a short or failed write.
    bool Write(const void* data, std::size_t n);
    // Flushes, closes and renames over `path`; false (and the old file kept) on failure.
    bool Commit();
    // Drops the new contents; the old file stays.
    void Abandon();
    long Written() const { return written_; }

private:
    std::FILE* f_ = nullptr;
    std::string shown_;   // the path as given, named in failure reasons
    std::string path_;    // the file replaced: the path with its links followed
    std::string temp_;
    long written_ = 0;
    bool failed_ = false;
    bool has_old_ = false;
    bool durable_ = true;
    mode_t old_mode_ = 0;
    uid_t old_uid_ = 0;
    gid_t old_gid_ = 0;
};

// Why the last create or write of a file failed, as "path: reason" (for
// example "/home/ann/night/M31.FIT: Permission denied"); empty when the last
// one succeeded or failed for no reason the system gave.
const std::string& last_file_failure();

// Writes the whole buffer as the new contents of path, replacing it safely.
bool replace_file(const std::string& path, const void* data, std::size_t n);
