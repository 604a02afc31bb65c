// File → "Open Guide Log...": a guide log of this program opened in a window
// of its own, which lists the file's runs with their summary lines and shows
// the chosen run in the guiding graph. A file that is damaged or not a guide
// log is refused with a message, and whatever was open stays as it was.
#pragma once
#include <string>

#include "guide/guide_log_reader.h"
#include "platform/dialog.h"
#include "plot/plot.h"

class TGuideLogDialog : public platform::TDialog {
public:
    TGuideLogDialog();
    static constexpr int kResource = 42;
    static constexpr int kRuns = 4201, kRun = 4202, kShow = 4203, kPrevious = 4204, kNext = 4205, kClose = 4206,
                         kSummary = 4207;
    static constexpr platform::Rect kGraph{0, 0, 400, 190};

    // Takes a read log (with at least one run) and shows its last run.
    void SetLog(const std::string& path, GuideLogRead log);
    int Shown() const { return shown_; }   // 1-based
    const GuideLogRead& Log() const { return log_; }
    // The plot of the run shown.
    plot::Plot RunPlot() const;

    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvPaint(platform::DC& dc) override;

private:
    void Show(int run);
    void Fill();
    std::string name_;
    GuideLogRead log_;
    int shown_ = 0;
    plot::Reporter reporter_;
};

// The message for a file that cannot be shown, or "" when it can.
std::string guide_log_refusal(const std::string& path, const GuideLogRead& log);
// Opens the file in the viewer (the open viewer takes it); a file that cannot
// be shown gets its message box and changes nothing. True when shown.
bool open_guide_log(const std::string& path);
// File → "Open Guide Log...": a file dialog in the data folder's guidelogs.
void CmOpenGuideLog();
// The open viewer, if any.
TGuideLogDialog* guide_log_viewer();
// Closes it.
void close_guide_log_viewer();
