// Reading the program's image files: a file is opened only when it is a regular
// file, its length is known before anything is read, and every read either
// transfers the whole block or counts as failure.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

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

// The file title: the name without its folder.
std::string file_title(const std::string& path);
// The folder part of a path ("" when it has none).
std::string file_folder(const std::string& path);
// Upper-case copy (ASCII letters).
std::string upper_text(const std::string& s);
