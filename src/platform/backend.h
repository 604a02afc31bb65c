// The interface each platform implements (Qt for the desktop, headless for
// tests and scripts). The system never sees it: it calls the free functions of
// host.h, which forward to the installed backend.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/main_view.h"
#include "platform/types.h"

namespace platform {

class DialogPeer;
class TDialog;

using PressHook = std::function<void(Press)>;

class Backend {
public:
    virtual ~Backend() = default;

    // Clock.
    virtual std::uint32_t Now() = 0;                 // milliseconds, monotonic
    virtual void SleepUntil(std::uint32_t t) = 0;    // blocks until Now() >= t
    virtual std::int64_t CalendarNow() = 0;          // seconds since 1970

    // Dispatches every event waiting. A key-down or mouse-button-down pulled by
    // this call (not by a loop nested in a dispatched event) first runs hook.
    // When nothing was waiting it idles up to idle_ms or until an event comes.
    // Returns the number of events dispatched.
    virtual int Pump(const PressHook& hook, std::uint32_t idle_ms) = 0;

    // Host services.
    virtual int MessageBox(const std::string& text, const std::string& caption, Buttons buttons,
                           Icon icon) = 0;
    virtual bool FileDialog(FileDialogSpec& spec, std::string& path) = 0;
    virtual void Beep() = 0;
    virtual void SetCursor(Cursor c) = 0;
    virtual bool Launch(const std::vector<std::string>& argv) = 0;
    virtual bool ShowHelp(const std::string& path) = 0;
    virtual bool SetClipboardImage(const Dib& dib) = 0;
    virtual void Progress(const std::string& /*caption*/, int /*position*/) {}
    virtual void FileWritten(const std::string& /*path*/, long /*size*/) {}
    virtual bool Print(const std::string& /*bitmap_path*/) { return false; }
    virtual bool PrintSetup() { return false; }
    // Turns the program's windows red on black, or back to their own colours.
    virtual void NightVision(bool /*on*/) {}

    // Windows.
    virtual std::unique_ptr<DialogPeer> MakeDialogPeer(TDialog& dialog) = 0;
    virtual std::unique_ptr<MainView> MakeMainView(MainWindowLogic& logic, const MainWindowSpec& spec) = 0;
    // Runs the program's main loop until the main window closes; returns the exit code.
    virtual int Run() = 0;
};

// Installs the backend every free function of host.h uses (not owned).
void install(Backend* backend);
Backend& backend();
bool installed();

}  // namespace platform
