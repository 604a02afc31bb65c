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

    // Command handlers of the other subsystems. Each is defined in its
    // subsystem's own source file and entered in the command table once built.
    // Files.
    void CmFileOpen();
    void CmFileSave();
    void CmTifSave();
    void CmFITSSave();
    void CmSaveAsFits();
    void CmFileDelete();
    void CmEditFITSText();
    void CmViewFITSText();
    void CmPrintSetup();
    void CmPrint();
    // Calibration files, comparison image, merging.
    void CmDarkFile();
    void CmFlatField();
    void CmFileComparison();
    void Subtract_Image();
    void Flat_Image();
    void Add_Image();
    void Average_Image();
    // Settings.
    void CmINI();
    // Camera, guiding, telescope.
    void HV_Control();
    void HV_Guider_Control();
    void CmPickStar();
    void CmFocusFrame();
    void CmTrainGuide();
    void CmStartGuide();
    void CmControl();
    void GuideTelescope();
    void Guider_Start_Standalone();
    // Undo.
    void undo_restore_option();
    // Display.
    void image_prepare();
    void CmCopy();
    void CmFit();
    void CmGeo();
    void CmBig();
    void CmColPal();
    void CmStretchPal();
    void CmMirror();
    // The display pipeline's steps and the window events it handles.
    void write_bitmap();
    bool LoadBitmapFile(const char* name);
    void SetupFromDib(std::unique_ptr<platform::Dib> dib);
    bool UpdatePalette(bool alwaysRepaint);
    void AdjustScroller();
    void EvSize(int width, int height);
    void Paint(platform::DC& dc, bool erase, const platform::Rect& rect);
    void EvEraseBkgnd(platform::DC& dc, const platform::Rect& rect);
    void EvSetFocus();
    void EvPaletteChanged(bool caused_by_this_window);
    // Contrast.
    void CmStretchMax();
    void CmMaxStretchOn();
    void CmMaxStretchOff();
    void contrast_stretch();
    void CmContrastNormal();
    void CmContrastPower();
    void CmContrastSine();
    void CmContrastBackGround();
    void CmContrastOrvek();
    void CmContrastLog();
    void CmContrastAntiLog();
    void CmContrastInvert();
    // Filters.
    void unsharp_enhance();
    void highlow_enhance();
    void highhigh_enhance();
    void smoothsharp_enhance();
    void median_enhance();
    void gaussian_enhance();
    void lowpass_enhance();
    void basrelief_enhance();
    void gradient_enhance();
    void venetian_enhance();
    // Analysis.
    void CmPhotometry();
    void blink_comparison();
    void BlinkOriginal();
    void BlinkComparison();
    void Cm3D();
    void CmRowInt();
    void label_image();
    void CmHistogram();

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
