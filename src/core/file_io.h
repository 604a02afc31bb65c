// Reading the program's image files: a file is opened only when it is a regular
// file, its length is known before anything is read, and every read either
// transfers the whole block or counts as failure.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

class InFile {
public:
    InFile() = default;
    ~InFile() { Close(); }
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    // Opens `path` (a fixed drive-C path is mapped into the data folder). False
    // for a missing or unreadable file and for anything that is not a regular
    // file, such as a folder.
    bool Open(const std::string& path);
    bool IsOpen() const { return f_ != nullptr; }
    // Length in bytes, as found when the file was opened.
    long Size() const { return size_; }
    // Reads exactly n bytes; false on a short or failed read.
    bool Read(void* data, std::size_t n);
    void Close();

private:
    std::FILE* f_ = nullptr;
    long size_ = -1;
};

// Bytes in memory read the way InFile reads a file, so that a loader parses a
// buffer and a file alike: Size() is the whole length, and every read either
// transfers the whole block or counts as failure (and copies nothing).
class ByteReader {
public:
    ByteReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    long Size() const { return static_cast<long>(size_); }
    bool Read(void* dst, std::size_t n);

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// What reading a whole file gave.
enum class WholeFile {
    Ok,           // `out` holds the file
    CannotOpen,   // missing, unreadable, or not a regular file
    TooLong,      // longer than the limit: nothing was read
    ShortRead,    // the file ended or failed before its length was read
};
// Reads the whole of the regular file at `path` (a fixed drive-C path is mapped
// into the data folder) into `out`, but only when it holds at most `limit`
// bytes. `out` is empty unless the result is Ok; `length`, when given, receives
// the file's length as found on opening (-1 when it cannot be opened).
WholeFile read_whole_file(const std::string& path, std::size_t limit, std::vector<unsigned char>& out,
                          long* length = nullptr);

// The file title: the name without its folder.
std::string file_title(const std::string& path);
// The folder part of a path ("" when it has none).
std::string file_folder(const std::string& path);
// Upper-case copy (ASCII letters).
std::string upper_text(const std::string& s);
