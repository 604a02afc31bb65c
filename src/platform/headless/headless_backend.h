// The headless platform: no display, a virtual or real clock, and a script of
// what the user does. Everything the user would have seen goes to a
// transcript, one JSON object per line.
//
// The parts live in files of their own: the clock (headless_clock), the
// transcript lines (headless_transcript), the recording DC (headless_dc), the
// main window (headless_main_view), the dialogs (headless_dialog), the host
// services with their scripted boxes and file dialogs (headless_host) and the
// carrying out of script lines (headless_script_dispatch).
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/plot_event.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_dc.h"
#include "platform/headless/headless_dialog.h"
#include "platform/headless/headless_main_view.h"
#include "platform/headless/headless_transcript.h"
#include "platform/headless/recent_window.h"
#include "platform/headless/script.h"

namespace platform::headless {


class HeadlessBackend : public Backend, public PlotListener, public DialogHost, public MainViewHost {
public:
    struct Options {
        ClockKind clock = ClockKind::Virtual;
        // Where the calendar starts, in milliseconds since 1970 (UT). Fixed
        // here so that tests are reproducible; the program passes the
        // computer's time or the epoch the user pins.
        std::int64_t calendar_start_ms = 1735757400000;   // 2025-01-01 18:50:00 UT
        std::uint32_t clock_start = 0;
        int client_width = 734, client_height = 398;
        // How many of the most recent transcript lines, clipboard images and
        // started programs are kept for Events(), Clipboard() and launched:
        // a bounded window, so a long run holds no more than a short one.
        // The program keeps none; it streams the transcript.
        std::size_t recent_lines = 1000;
    };
    HeadlessBackend();
    explicit HeadlessBackend(Options opt);
    ~HeadlessBackend() override;

    // Script and transcript.
    bool LoadScript(std::string text, std::string& error);
    void SetTranscriptStream(std::ostream* out) { out_ = out; }
    // The most recent transcript lines (Options::recent_lines of them) and
    // the number of lines written in all.
    const RecentWindow<std::string>& RecentLines() const { return transcript_; }
    std::uint64_t LinesWritten() const { return transcript_.total(); }
    // Lines among the recent ones whose event is the one given.
    std::vector<std::string> Events(const std::string& event) const;
    // Called instead of ending the process when the script cannot go on.
    void SetFatalHandler(std::function<void(int line, const std::string& reason)> f) { fatal_ = std::move(f); }

    // Direct drivers for tests written in C++.
    using DialogScript = std::function<void(TDialog&)>;
    // Runs when a modal dialog of that resource opens (after its EvInitDialog).
    void OnDialog(int resource, DialogScript script) { dialog_scripts_[resource] = std::move(script); }
    void PostKey(const KeyStroke& k);
    void PostClick(int x, int y, bool right = false);
    void PostMove(int x, int y);
    void PostCommand(int id);
    void ScheduleLine(std::uint32_t at, const std::string& line);
    // Carries out one script line at the idle main window, as Run() would.
    void DoLine(const std::string& line);
    void AdvanceClock(std::uint32_t ms) { clock_.Advance(ms); }

    HeadlessMainView* View() const { return view_; }
    TDialog* OpenDialog(int resource) const;
    // What the open dialog of that resource drew at its last paint.
    std::vector<std::string> DialogPaint(int resource) const;
    // The pixels the open dialog of that resource showed after its last paint.
    Canvas DialogImage(int resource) const;
    // Where the open dialog of that resource stands on the headless screen
    // (empty when it is not open), and the dialog it was placed beside (0: none).
    Rect DialogFrame(int resource) const;
    int DialogBeside(int resource) const;
    int Beeps() const { return beeps_; }
    Cursor LastCursor() const { return cursor_; }
    // Images put on the clipboard ("WIDTHxHEIGHT") and argument vectors
    // started (joined by blanks), the most recent ones.
    const RecentWindow<std::string>& Clipboard() const { return clipboard_; }
    RecentWindow<std::string> launched;

    // How much the backend holds now, store by store: none of it may grow
    // with the length of a run.
    struct Held {
        std::size_t lines = 0, clipboard = 0, launched = 0;   // the recent windows
        std::size_t queued_events = 0, scheduled_lines = 0, open_dialogs = 0;
        std::size_t paint_ops = 0;   // recorded at the last paints of the window and the open dialogs
    };
    Held Holding() const;

    // Backend.
    std::uint32_t Now() override { return clock_.Now(); }
    void SleepUntil(std::uint32_t t) override;
    std::int64_t CalendarNow() override { return clock_.CalendarNow(); }
    int Pump(const PressHook& hook, std::uint32_t idle_ms) override;
    int MessageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override;
    bool FileDialog(FileDialogSpec& spec, std::string& path) override;
    void Beep() override;
    void SetCursor(Cursor c) override;
    bool Launch(const std::vector<std::string>& argv) override;
    bool ShowHelp(const std::string& path) override;
    void NightVision(bool on) override { Emit(JsonLine(Now(), "night-vision").add("on", on)); }
    bool SetClipboardImage(const Dib& dib) override;
    void Progress(const std::string& caption, int position) override;
    void FileWritten(const std::string& path, long size) override;
    // PlotListener: one `plot` line per drawn plot.
    void Plot(const PlotSummary& summary) override;
    bool Print(const std::string& bitmap_path) override;
    bool PrintSetup() override;
    std::unique_ptr<DialogPeer> MakeDialogPeer(TDialog& dialog) override;
    std::unique_ptr<MainView> MakeMainView(MainWindowLogic& logic, const MainWindowSpec& spec) override;
    int Run() override;

    // Used by the peers.
    void Emit(const JsonLine& line) override;
    void DialogOpened(HeadlessDialogPeer* peer) override;
    void DialogClosed(HeadlessDialogPeer* peer) override;
    void ViewClosed() override { view_closed_ = true; }
    std::uint32_t HostNow() override { return Now(); }
    Rect ClientArea() const override { return Rect{0, 0, opt_.client_width, opt_.client_height}; }
    bool ViewWasClosed() const { return view_closed_; }
    [[noreturn]] void Fatal(int line, const std::string& reason);
    const Options& options() const { return opt_; }
    // Runs the modal loop of a dialog until it closes.
    void ModalLoop(HeadlessDialogPeer& peer) override;

private:
    struct Event {
        enum Kind { Key, Click, Move, Line } kind = Key;
        KeyStroke key;
        int x = 0, y = 0;
        bool right = false;
        ScriptLine line;
    };
    void QueueDue();
    void Dispatch(const Event& e, const PressHook& hook);
    // Runs the accelerator of a key, if it has one (a greyed command does nothing).
    bool Accelerate(const KeyStroke& k);
    void PaintIfNeeded();
    // Applies a "dialog ..." line; returns false when no open dialog takes it.
    bool ApplyDialogLine(const ScriptLine& l, bool modal_only_id, int modal_id);
    bool DoUserLine(const ScriptLine& l);      // at the idle main window
    void DoEventLine(const ScriptLine& l, const PressHook& hook);  // an 'at' line inside a pump
    void IdleUntil(std::uint32_t t);
    HeadlessDialogPeer* FindOpen(int resource) const;

    Options opt_;
    Clock clock_;
    Script script_;
    std::deque<Event> queue_;
    std::ostream* out_ = nullptr;
    RecentWindow<std::string> transcript_;
    std::function<void(int, const std::string&)> fatal_;
    std::map<int, DialogScript> dialog_scripts_;
    std::vector<HeadlessDialogPeer*> open_;   // open dialogs, innermost last
    HeadlessMainView* view_ = nullptr;
    MainWindowLogic* logic_ = nullptr;
    bool view_closed_ = false;
    int beeps_ = 0;
    Cursor cursor_ = Cursor::Arrow;
    RecentWindow<std::string> clipboard_;
    int pump_depth_ = 0;
};


}  // namespace platform::headless
