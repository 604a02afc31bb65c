// The main window's logic: command handlers (Cm…), enablers (Ce…) and window
// events (Ev…). The platform's view builds the menus, tool bar and accelerators
// from the command table and forwards what the user does.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "platform/main_view.h"
#include "platform/types.h"

extern const char AppName[];   // "HVK_r4_USB"

class TNoct_rz4Window : public platform::MainWindowLogic {
public:
    TNoct_rz4Window();
    ~TNoct_rz4Window() override;

    // Set by the application once the platform has made the view.
    void AttachView(platform::MainView* view);
    platform::MainView* View() const { return view_; }

    // Runs a command synchronously through the command table, as the internal
    // commands (888, 889, 890, 891, 925, 926) are sent.
    void SendCommand(int id);

    // MainWindowLogic.
    void OnCommand(int id) override { SendCommand(id); }
    platform::CommandState QueryCommand(int id) override;
    std::string Hint(int id) override;
    void OnPaint(platform::DC& dc, const platform::Rect& client) override;
    void OnSize(int width, int height) override;
    void OnLButtonUp(int x, int y) override { EvLButtonUp(x, y); }
    void OnRButtonUp(int x, int y) override { EvRButtonUp(x, y); }
    void OnMouseMove(int x, int y) override { EvMouseMove(x, y); }
    void OnSetFocus() override {}

    void SetCaption(const char* name);
    void clear_messages(int place);

    // Commands of this window.
    void Info();
    void Help_Using();
    void Help_About();
    void PaintIt();
    void CmExit();
    void CmFocusFrameReset();

    // Enablers.
    platform::CommandState CePickStar() const;
    platform::CommandState CeTrain() const;
    platform::CommandState CeStart() const;
    platform::CommandState CeControl() const;
    platform::CommandState CeCopy() const;
    platform::CommandState CeFit() const;
    platform::CommandState CeGeo() const;
    platform::CommandState CeBig() const;
    platform::CommandState CeColPal() const;
    platform::CommandState CeStretchPal() const;

    // Mouse on the image.
    void EvLButtonUp(int x, int y);
    void EvRButtonUp(int x, int y);
    void EvMouseMove(int x, int y);

    // Members in the window's own order.
    char FileName[260] = {};
    std::unique_ptr<platform::Dib> Dib;                      // bitmap being displayed
    std::unique_ptr<platform::Dib> Bitmap;                   // display bitmap made from Dib
    std::unique_ptr<std::array<platform::Color, 256>> Palette;
    platform::Color BkgndBrush{192, 192, 192};               // background colour
    long Rop = 0;                                            // plain source copy
    int PixelWidth = 0, PixelHeight = 0;
    unsigned short Colors = 0;
    int Fit = 0;
    int ScrollRangeX = 200, ScrollRangeY = 200;              // the scroller's range

private:
    platform::MainView* view_ = nullptr;
};

// The main window of the running program (null before start-up).
TNoct_rz4Window* main_window();
