// The headless main window: keeps what a window would show (caption, scroll
// position, tool bar, status text) and records what the system paints.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/main_view.h"

namespace platform::headless {

class JsonLine;

// What the headless main window needs of the platform that runs it: the
// transcript, the clock, the client area's size and word that it has closed.
class MainViewHost {
public:
    virtual void Emit(const JsonLine& line) = 0;
    virtual std::uint32_t HostNow() = 0;
    virtual Rect ClientArea() const = 0;
    virtual void ViewClosed() = 0;

protected:
    ~MainViewHost() = default;
};

class HeadlessMainView : public MainView {
public:
    HeadlessMainView(MainViewHost& b, MainWindowLogic& logic, const MainWindowSpec& spec);
    void SetCaption(const std::string& caption) override;
    std::string Caption() const override { return caption_; }
    void Invalidate() override { dirty_ = true; }
    void SetScrollRange(int width, int height) override;
    void SetScrollPos(int x, int y) override;
    void GetScrollPos(int& x, int& y) const override;
    Rect ClientRect() const override;
    void SetToolbar(const std::vector<ToolButtonSpec>& buttons) override { toolbar_ = buttons; }
    std::vector<ToolButtonSpec> Toolbar() const override { return toolbar_; }
    void SetStatusText(const std::string& text) override { status_ = text; }
    void MovePointer(int x, int y) override;
    void Show() override { dirty_ = true; }
    void Close() override;

    void Paint();
    bool dirty() const { return dirty_; }
    const MainWindowSpec& spec() const { return spec_; }
    const std::vector<std::string>& LastPaint() const { return last_paint_; }
    int pointer_x = 0, pointer_y = 0;
    int scroll_w = 0, scroll_h = 0, scroll_x = 0, scroll_y = 0;
    std::string status_;
    MainWindowLogic& logic;

private:
    MainViewHost& b_;
    MainWindowSpec spec_;
    std::string caption_;
    std::vector<ToolButtonSpec> toolbar_;
    bool dirty_ = true;
    std::vector<std::string> last_paint_;
};

}  // namespace platform::headless
