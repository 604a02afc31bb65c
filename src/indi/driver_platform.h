// The platform layer as the INDI driver provides it: the real clock, sleeps
// that block only the calling thread, and message boxes turned into texts the
// driver hands to its clients. There is no window; nothing here pumps events.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dialog.h"

namespace hvk_indi {

class DriverPlatform : public platform::Backend {
public:
    std::uint32_t Now() override;
    void SleepUntil(std::uint32_t t) override;
    std::int64_t CalendarNow() override;
    int Pump(const platform::PressHook&, std::uint32_t) override { return 0; }

    // A box the camera code shows becomes a message kept for the driver; the
    // answer is the box's first button, as a user who only confirms would give.
    int MessageBox(const std::string& text, const std::string& caption, platform::Buttons buttons,
                   platform::Icon icon) override;
    bool FileDialog(platform::FileDialogSpec&, std::string&) override { return false; }
    void Beep() override {}
    void SetCursor(platform::Cursor) override {}
    bool Launch(const std::vector<std::string>&) override { return false; }
    bool ShowHelp(const std::string&) override { return false; }
    bool SetClipboardImage(const platform::Dib&) override { return false; }
    std::unique_ptr<platform::DialogPeer> MakeDialogPeer(platform::TDialog&) override { return nullptr; }
    std::unique_ptr<platform::MainView> MakeMainView(platform::MainWindowLogic&,
                                                     const platform::MainWindowSpec&) override {
        return nullptr;
    }
    int Run() override { return 0; }

    // The messages shown since the last call, oldest first, one line each.
    std::vector<std::string> TakeMessages();

private:
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

// The monotonic clock in milliseconds, the one Now() reads (shared by every
// process on the machine, so a client can compare instants with the driver's).
std::uint32_t monotonic_ms();

}  // namespace hvk_indi
