// The main window: what the window itself is (its caption, paint, scroller and
// picture, inherited from the display's window part) and the forwarding of
// commands and enablers through the command table that the subsystems' slices
// make up. The platform's view builds the menus, tool bar and accelerators from
// that table and forwards what the user does.
//
// The handlers live with their subsystems as free functions; the window keeps
// forwarders under the names the window's commands are known by.
#pragma once
#include <string>

#include "core/window.h"
#include "display/display_window.h"
#include "platform/main_view.h"
#include "platform/types.h"

class TNoct_rz4Window : public TDisplayWindow, public platform::MainWindowLogic {
public:
    TNoct_rz4Window();
    ~TNoct_rz4Window() override;

    // Set by the application once the platform has made the view.
    void AttachView(platform::MainView* view);

    // Runs a command synchronously through the command table, as the internal
    // commands (888, 889, 890, 891, 925, 926) are sent.
    void SendCommand(int id);

    // MainWindowLogic.
    void OnCommand(int id) override { SendCommand(id); }
    platform::CommandState QueryCommand(int id) override;
    std::string Hint(int id) override;
    void OnPaint(platform::DC& dc, const platform::Rect& client) override;
    void OnSize(int width, int height) override { EvSize(width, height); }
    void OnLButtonUp(int x, int y) override { EvLButtonUp(x, y); }
    void OnRButtonUp(int x, int y) override { EvRButtonUp(x, y); }
    void OnMouseMove(int x, int y) override { EvMouseMove(x, y); }
    void OnSetFocus() override {}
    // Closing while a run is going on asks first, stops the run and closes the
    // window once the run has ended.
    bool OnClose() override;

    void SetCaption(const char* name) { ::SetCaption(name); }
    void clear_messages(int place);

    // Forwarders under the window's command names.
    void Info();
    void Help_Using();
    void Help_About();
    void CmExit();
    void HV_Control();
    void CmINI();
    void CmFileOpen();
    void CmFileSave();
    void CmTifSave();
    void CmFITSSave();
    void CmSaveAsFits();
    void CmFileDelete();
    void CmEditFITSText();
    void CmViewFITSText();
    void CmDarkFile();
    void CmFlatField();
    void CmPrintSetup();
    void CmPrint();
    void CmPickStar();
    void CmFocusFrame();
    void undo_restore_option();
    void CmFit();
    void CmGeo();
    void CmBig();
    void CmColPal();
    void CmStretchPal();
    void CmCopy();
    void CmMirror();
    void CmHistogram();
    void venetian_enhance();
};

// The main window of the running program (null before start-up).
TNoct_rz4Window* main_window();
