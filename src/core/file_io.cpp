/*
 * Opens and reads the program's files and splits their paths. InFile accepts only a regular file,
 * records its length when opened and reads whole blocks only; ByteReader applies the same
 * whole-block rule to memory; read_whole_file uses InFile to load a file no longer than a limit.
 */
#include "core/file_io.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>

#include "platform/paths.h"

bool InFile::Open(const std::string& path) {
    Close();
    const std::string host = platform::map_path(path);
    // Checked before opening: opening a pipe or a device could block or never end.
    struct stat before {};
    if (::stat(host.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return false;
    f_ = std::fopen(host.c_str(), "rb");
    if (!f_) return false;
    struct stat st {};
    // Checked again on the open handle, since the file at the path can change between stat and
    // fopen.
    if (::fstat(::fileno(f_), &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return false;
    }
    size_ = static_cast<long>(st.st_size);
    return true;
}

bool InFile::Read(void* data, std::size_t n) {
    if (!f_) return false;
    if (n == 0) return true;
    return std::fread(data, 1, n, f_) == n;
}

void InFile::Close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    size_ = -1;
}

bool ByteReader::Read(void* dst, std::size_t n) {
    // Written as a subtraction so that pos_ + n cannot wrap; pos_ never passes size_. With size 10
    // and pos 8, a read of 3 fails and copies nothing.
    if (n > size_ - pos_) return false;
    if (n == 0) return true;
    std::memcpy(dst, data_ + pos_, n);
    pos_ += n;
    return true;
}

WholeFile read_whole_file(const std::string& path, std::size_t limit, std::vector<unsigned char>& out,
                          long* length) {
    out.clear();
    InFile in;
    const bool opened = in.Open(path);
    // Set before the failure check, so a file that cannot be opened reports the -1 that Close
    // leaves.
    if (length) *length = in.Size();
    if (!opened) return WholeFile::CannotOpen;
    if (in.Size() < 0 || static_cast<unsigned long>(in.Size()) > limit) return WholeFile::TooLong;
    out.resize(static_cast<std::size_t>(in.Size()));
    if (!in.Read(out.data(), out.size())) {
        out.clear();
        return WholeFile::ShortRead;
    }
    return WholeFile::Ok;
}

std::string file_title(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string file_folder(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    if (sep == std::string::npos) return std::string();
    // A path such as "/x" gives "/" rather than an empty folder.
    return sep == 0 ? path.substr(0, 1) : path.substr(0, sep);
}

std::string upper_text(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}
