// The main window: the system keeps the logic (MainWindowLogic), the platform
// builds the view from the system's tables and forwards what the user does.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "platform/dc.h"
#include "platform/types.h"

namespace platform {

// Key codes: letters and digits are their upper-case ASCII codes; the others
// follow the usual virtual-key numbering.
enum KeyCode : int {
    KeyBack = 0x08, KeyTab = 0x09, KeyReturn = 0x0D, KeyEscape = 0x1B, KeySpace = 0x20,
    KeyPageUp = 0x21, KeyPageDown = 0x22, KeyEnd = 0x23, KeyHome = 0x24,
    KeyLeft = 0x25, KeyUp = 0x26, KeyRight = 0x27, KeyDown = 0x28,
    KeyInsert = 0x2D, KeyDelete = 0x2E, KeyF1 = 0x70,
};

struct KeyStroke {
    int code = 0;
    bool ctrl = false, alt = false, shift = false;
    bool operator==(const KeyStroke&) const = default;
};

// Parses "ctrl+z", "alt+x", "shift+insert", "esc", "a", "f1", ...
bool parse_key(const std::string& text, KeyStroke& out);
std::string key_name(const KeyStroke& k);

struct MenuItemSpec {
    int id = 0;
    std::string text;        // "\t" separates the shortcut text
    bool separator_after = false;
};

// A pop-up menu, or (when command is non-zero) a command item on the menu bar.
struct MenuSpec {
    std::string title;
    int command = 0;
    std::vector<MenuItemSpec> items;
};

// A tool-bar button or, when separator > 0, a separator of that width in pixels.
struct ToolButtonSpec {
    int bitmap = 0;
    int command = 0;
    int separator = 0;
    const char* const* icon = nullptr;   // 16 rows of 16 characters, see icon_color()
};

struct AcceleratorSpec {
    KeyStroke key;
    int command = 0;
};

struct CommandState {
    bool enabled = true;
    bool checked = false;
};

struct MainWindowSpec {
    std::string caption;
    Rect frame;                               // position and size of the frame
    // The client area the window should open with when the screen allows (a
    // desktop window grows to show this much of the image unscaled); 0 × 0: none.
    int content_width = 0, content_height = 0;
    std::vector<MenuSpec> menus;
    std::vector<ToolButtonSpec> toolbar;
    std::vector<AcceleratorSpec> accelerators;
    Color background{192, 192, 192};
};

// Colour of one character of a tool-bar icon row ('.' or ' ' is transparent).
bool icon_color(char c, Color& out);

class MainWindowLogic {
public:
    virtual ~MainWindowLogic() = default;
    virtual void OnCommand(int id) = 0;
    virtual CommandState QueryCommand(int id) = 0;
    virtual std::string Hint(int id) = 0;
    // Paints the client area; (0, 0) is the top-left of the scrolled content.
    virtual void OnPaint(DC& dc, const Rect& client) = 0;
    virtual void OnSize(int width, int height) = 0;
    virtual void OnLButtonDown(int /*x*/, int /*y*/) {}
    virtual void OnLButtonUp(int x, int y) = 0;
    virtual void OnRButtonUp(int x, int y) = 0;
    virtual void OnMouseMove(int x, int y) = 0;
    virtual void OnKeyDown(const KeyStroke& /*key*/) {}
    virtual void OnSetFocus() {}
    // The window is asked to close (its close box, or the program's Exit):
    // false keeps it open.
    virtual bool OnClose() { return true; }
};

class MainView {
public:
    virtual ~MainView() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string Caption() const = 0;
    virtual void Invalidate() = 0;
    // Size of the scrolled content; 0 × 0 shows the client area without scrolling.
    virtual void SetScrollRange(int width, int height) = 0;
    virtual void SetScrollPos(int x, int y) = 0;
    virtual void GetScrollPos(int& x, int& y) const = 0;
    virtual Rect ClientRect() const = 0;
    virtual void SetToolbar(const std::vector<ToolButtonSpec>& buttons) = 0;
    virtual std::vector<ToolButtonSpec> Toolbar() const = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // Moves the screen pointer to a client point of the window.
    virtual void MovePointer(int x, int y) = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
};

}  // namespace platform
