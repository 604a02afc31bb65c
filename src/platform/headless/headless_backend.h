// The headless platform: no display, a virtual clock, and a script of what the
// user does. Everything the user would have seen goes to a transcript, one JSON
// object per line.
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
#include "platform/headless/script.h"

namespace platform::headless {

// A DC that records what is drawn, one text line per primitive.
class RecordingDC : public DC {
public:
    void SelectPen(Color c, int width) override;
    void SelectBrush(Color c) override;
    void SetTextColor(Color c) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(const Rect& r) override;
    void FillRect(const Rect& r, Color c) override;
    void DrawText(const std::string& text, const Rect& r, TextAlign align) override;
    void DrawDib(int x, int y, const Dib& dib) override;
    void StretchDib(const Rect& dest, const Dib& dib) override;
    std::vector<std::string> ops;
private:
    Color pen_{}, brush_{255, 255, 255}, text_{};
    int x_ = 0, y_ = 0;
};

std::string color_text(Color c);

// Builds one transcript line.
class JsonLine {
public:
    JsonLine(std::uint32_t t, const char* event);
    JsonLine& add(const char* key, const std::string& value);
    JsonLine& add(const char* key, const char* value) { return add(key, std::string(value)); }
    JsonLine& add(const char* key, long value);
    JsonLine& add(const char* key, int value) { return add(key, static_cast<long>(value)); }
    JsonLine& add(const char* key, bool value);
    std::string str() const { return s_ + "}"; }
private:
    std::string s_;
};
std::string json_escape(const std::string& s);

class HeadlessDialogPeer;
class HeadlessMainView;

class HeadlessBackend : public Backend {
public:
    struct Options {
        std::int64_t calendar_start = 1735757400;   // 2025-01-01 18:50:00 UT
        std::uint32_t clock_start = 0;
        int client_width = 734, client_height = 398;
    };
    HeadlessBackend();
    explicit HeadlessBackend(Options opt);
    ~HeadlessBackend() override;

    // Script and transcript.
    bool LoadScript(const std::string& text, std::string& error);
    void SetTranscriptStream(std::ostream* out) { out_ = out; }
    const std::vector<std::string>& Transcript() const { return transcript_; }
    // Lines of the transcript whose event is the one given.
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
    void AdvanceClock(std::uint32_t ms) { now_ += ms; }

    HeadlessMainView* View() const { return view_; }
    TDialog* OpenDialog(int resource) const;
    // What the open dialog of that resource drew at its last paint.
    std::vector<std::string> DialogPaint(int resource) const;
    int Beeps() const { return beeps_; }
    Cursor LastCursor() const { return cursor_; }
    const std::vector<std::string>& Clipboard() const { return clipboard_; }
    std::vector<std::string> launched;   // argument vectors started, joined by blanks

    // Backend.
    std::uint32_t Now() override { return now_; }
    void SleepUntil(std::uint32_t t) override;
    std::int64_t CalendarNow() override;
    int Pump(const PressHook& hook, std::uint32_t idle_ms) override;
    int MessageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override;
    bool FileDialog(FileDialogSpec& spec, std::string& path) override;
    void Beep() override;
    void SetCursor(Cursor c) override;
    bool Launch(const std::vector<std::string>& argv) override;
    bool ShowHelp(const std::string& path) override;
    void NightVision(bool on) override { Emit(JsonLine(now_, "night-vision").add("on", on)); }
    bool SetClipboardImage(const Dib& dib) override;
    void Progress(const std::string& caption, int position) override;
    void FileWritten(const std::string& path, long size) override;
    bool Print(const std::string& bitmap_path) override;
    bool PrintSetup() override;
    std::unique_ptr<DialogPeer> MakeDialogPeer(TDialog& dialog) override;
    std::unique_ptr<MainView> MakeMainView(MainWindowLogic& logic, const MainWindowSpec& spec) override;
    int Run() override;

    // Used by the peers.
    void Emit(const JsonLine& line);
    void DialogOpened(HeadlessDialogPeer* peer);
    void DialogClosed(HeadlessDialogPeer* peer);
    void ViewClosed() { view_closed_ = true; }
    [[noreturn]] void Fatal(int line, const std::string& reason);
    const Options& options() const { return opt_; }
    // Runs the modal loop of a dialog until it closes.
    void ModalLoop(HeadlessDialogPeer& peer);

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
    void PaintIfNeeded();
    // Applies a "dialog ..." line; returns false when no open dialog takes it.
    bool ApplyDialogLine(const ScriptLine& l, bool modal_only_id, int modal_id);
    bool DoUserLine(const ScriptLine& l);      // at the idle main window
    void DoEventLine(const ScriptLine& l, const PressHook& hook);  // an 'at' line inside a pump
    void IdleUntil(std::uint32_t t);
    HeadlessDialogPeer* FindOpen(int resource) const;

    Options opt_;
    std::uint32_t now_ = 0;
    Script script_;
    std::deque<Event> queue_;
    std::ostream* out_ = nullptr;
    std::vector<std::string> transcript_;
    std::function<void(int, const std::string&)> fatal_;
    std::map<int, DialogScript> dialog_scripts_;
    std::vector<HeadlessDialogPeer*> open_;   // open dialogs, innermost last
    HeadlessMainView* view_ = nullptr;
    MainWindowLogic* logic_ = nullptr;
    bool view_closed_ = false;
    int beeps_ = 0;
    Cursor cursor_ = Cursor::Arrow;
    std::vector<std::string> clipboard_;
    int pump_depth_ = 0;
};

class HeadlessMainView : public MainView {
public:
    HeadlessMainView(HeadlessBackend& b, MainWindowLogic& logic, const MainWindowSpec& spec);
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
    HeadlessBackend& b_;
    MainWindowSpec spec_;
    std::string caption_;
    std::vector<ToolButtonSpec> toolbar_;
    bool dirty_ = true;
    std::vector<std::string> last_paint_;
};

class HeadlessDialogPeer : public DialogPeer {
public:
    HeadlessDialogPeer(HeadlessBackend& b, TDialog& d);
    ~HeadlessDialogPeer() override;
    int Execute() override;
    bool Create() override;
    void Destroy() override;
    void EndModal(int result) override;
    void SetText(int id, const std::string& text) override;
    std::string GetText(int id) const override;
    void SetChecked(int id, bool on) override;
    bool IsChecked(int id) const override;
    void SetScrollRange(int id, int min, int max) override;
    void SetScrollPos(int id, int pos) override;
    int GetScrollPos(int id) const override;
    void Enable(int id, bool on) override;
    bool IsEnabled(int id) const override;
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    std::string Caption() const override { return caption_; }
    void Invalidate() override;
    // The classic 8-point dialog font: 6 × 13 pixels per character.
    Rect MapDialogRect(const Rect& r) const override {
        return Rect{r.left * 3 / 2, r.top * 13 / 8, r.right * 3 / 2, r.bottom * 13 / 8};
    }

    struct Control {
        ControlKind kind = ControlKind::StaticText;
        std::string text;
        bool checked = false;
        bool enabled = true;
        int min = 0, max = 100, pos = 0;
        int group = 0;   // radio group number
    };
    Control* Find(int id);
    const Control* Find(int id) const;
    // What a user does to a control; false when it cannot be done, with a reason.
    bool UserClick(int id, std::string& why);
    bool UserType(int id, const std::string& text, std::string& why);
    bool UserScroll(int id, ScrollCode code, int pos, bool has_pos, std::string& why);
    void Close(int result);

    TDialog& dialog;
    bool open = false;
    bool modal = false;
    int result = IDCANCEL;
    std::vector<std::string> last_paint;

private:
    HeadlessBackend& b_;
    std::map<int, Control> controls_;
    std::string caption_;
};

}  // namespace platform::headless
