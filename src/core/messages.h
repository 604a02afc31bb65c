// Numbered messages, the progress window, the stopping message pump and the
// interruptible one-second wait.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dialog.h"

// Shows message `number` in a modal box captioned "HVK_R4" with one OK button.
// Number 50 shows `details` (its first 498 characters); numbers outside 1 … 59
// show an empty box. Returns the box's result.
int messages(int number, const char* details = nullptr);
// Message `number` for a file that could not be created or written, with a
// second paragraph naming the file and the system's reason when the failure
// left one (see last_file_failure).
int file_messages(int number);
// The text message `number` shows (details only used for 50).
const char* message_text(int number);

// The modeless progress window (resource 6, "Filter Progress").
class TProgressDialog : public platform::TDialog {
public:
    TProgressDialog();
    void EvInitDialog() override;
    // Moves the bar to `progress` and, when `changecaption` is set, takes over `progress_caption`.
    void ProgressUpdate();
    static constexpr int kResource = 6;
    static constexpr int kBar = 101;
};

// The progress window of a long run, made and destroyed as its steps need it.
class RunProgress {
public:
    // Sets the caption (shown at once when the window is up).
    void Caption(const std::string& text);
    // Makes the window when it is not up, and moves its bar to `progress`.
    void Show();
    // Moves the bar when the window is up.
    void Update();
    void Destroy() { dialog_.reset(); }

private:
    std::unique_ptr<TProgressDialog> dialog_;
};

// The stopping message pump: dispatches everything waiting; a key or mouse
// button pressed meanwhile first runs the stop actions. `place` is ignored.
void clear_messages(int place = 0);
// The stop actions, in their order; the pump runs them for each press.
void stop_actions();
// Set by the exposure run while it runs: its own part of the stop actions
// (its continuous and series exposures end).
extern void (*run_stop_hook)();

// Waits `seconds` seconds while pumping; returns 1 when a key or mouse button
// cut it short (after one beep), 0 otherwise.
int one_sec_delay(int seconds);

// The millisecond clock.
std::uint32_t timeGetTime();

// The self-guiding information window, while one is open (the stop actions close it).
extern platform::TDialog* info_window;

// Saves the current cursor in hcurSave and shows the wait cursor; the second restores it.
void show_wait_cursor();
void restore_cursor();

// Resets the focus frame to its default centre.
void focus_frame_reset();
