// Replacing a file without ever losing the old one: everything is written to a
// temporary file in the same folder, which is renamed over the old file only
// once every write has succeeded. A failed or abandoned write removes the
// temporary file and leaves the old file as it was.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

class ReplaceFile {
public:
    ReplaceFile() = default;
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Starts writing the new contents of `path`; false when the temporary file
    // cannot be created (no folder, no permission, no space).
    bool Open(const std::string& path);
    // One record, block or card: false on a short or failed write.
    bool Write(const void* data, std::size_t n);
    // Flushes, closes and renames over `path`; false (and the old file kept) on failure.
    bool Commit();
    // Drops the new contents; the old file stays.
    void Abandon();
    long Written() const { return written_; }

private:
    std::FILE* f_ = nullptr;
    std::string path_, temp_;
    long written_ = 0;
    bool failed_ = false;
};

// Writes the whole buffer as the new contents of path, replacing it safely.
bool replace_file(const std::string& path, const void* data, std::size_t n);
