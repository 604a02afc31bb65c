// Plain value types shared by the platform layer and the system.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Color&) const = default;
};

// An 8-bit indexed bitmap with its colour table: what the main window and the
// dialogs show, and what goes to the clipboard. Rows are stored top row first.
struct Dib {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;   // width * height indices, top row first
    std::array<Color, 256> palette{};   // colour of each index
    int colors = 256;                   // number of palette entries in use
    bool valid() const { return width > 0 && height > 0 && pixels.size() == std::size_t(width) * height; }
};

// Results of message boxes and dialogs, numbered as the system expects them.
enum DialogResult : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Information, Warning, Error, Question };
enum class Cursor { Arrow, Wait, Cross, UpArrow };

// Kinds of user input that a stopping pump treats as a request to stop.
enum class Press { Key, LeftButton, RightButton };

// One entry of a file dialog's filter list, e.g. {"FITS files (*.fit)", "*.fit;*.fts"}.
struct FileFilter {
    std::string name;
    std::string patterns;
};

struct FileDialogSpec {
    bool save = false;                  // save dialog rather than open dialog
    std::string title;
    std::vector<FileFilter> filters;
    int filter_index = 1;               // 1-based, as the system remembers it; updated on return
    std::string initial_dir;
    std::string initial_name;
    std::string default_ext;            // without the dot
};

const char* cursor_name(Cursor c);
const char* buttons_name(Buttons b);
const char* result_name(int result);

}  // namespace platform
