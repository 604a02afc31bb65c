// The focus assistant: a modeless window beside the camera dialog that shows,
// for every focus frame, the measured star's half-flux diameter, its FWHM
// along the rows and the columns and its peak, the frame itself with the star
// marked, and the history of the sizes as a graph with the best so far
// marked, so that focusing by hand or with the telescope dialog's focuser
// converges. It starts and stops autofocus; during and after an autofocus run
// the graph shows the V-curve, its fit and the best position.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "capture/autofocus.h"
#include "imaging/star_size.h"
#include "platform/dialog.h"
#include "plot/plot.h"

// Each focus-frame row is the sum of this many neighbouring sensor rows, so a
// row stands this many times as tall on the sky as a column is wide.
constexpr int kFocusRowPitch = 2;

// One focus frame's figures, as the assistant keeps them.
struct FocusReading {
    StarSizeStatus status = StarSizeStatus::NoStar;
    double hfd = 0, fwhm_x = 0, fwhm_y = 0;   // pixels
    double peak = 0;                          // camera counts above the sky
    int max_value = -1;                       // the camera dialog's Max Value of the frame (-1: not known)
};

class TFocusAssistant : public platform::TDialog {
public:
    TFocusAssistant();
    static constexpr int kResource = 40;
    // Figures of the last frame.
    static constexpr int kHfd = 101;
    static constexpr int kFwhmX = 102;
    static constexpr int kFwhmY = 103;
    static constexpr int kPeak = 104;
    static constexpr int kBestHfd = 105;
    static constexpr int kStatus = 106;
    // Autofocus.
    static constexpr int kAutofocus = 107;
    static constexpr int kStop = 108;
    static constexpr int kStepMs = 109;
    static constexpr int kPoints = 110;
    static constexpr int kBacklashMs = 111;
    static constexpr int kClear = 112;
    static constexpr int kMaxValue = 113;
    static constexpr int kClose = 2;
    // At most this many frames are kept for the graph (the oldest go first).
    static constexpr std::size_t kHistory = 200;

    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvPaint(platform::DC& dc) override;
    void EvClosed(int result) override;

    // A focus frame (128 × 128 samples, rows two sensor rows apart, after
    // the gain) and what was measured on it: shown, kept for the graph, and
    // written to the transcript as a `focus` event. Both figures come from the
    // camera's own samples: "Peak - sky" is the star's brightest sample less
    // the sky, in camera counts (the measurement divided by the gain);
    // "Max Value" is the camera dialog's figure of the same frame, the
    // brightest sample with a bright one above it, in quarter counts with the
    // sky (-1: not known).
    void AddFrame(const unsigned short* frame, const StarSize& star, int gain, int dialog_max_value = -1);
    // The autofocus run to draw (null: the history again), and its state text.
    void ShowAutofocus(const AutofocusRun* run);
    void SetStatus(const std::string& text);
    // The autofocus settings as typed (kept in range).
    AutofocusSettings Settings() const;

    const std::vector<FocusReading>& History() const { return history_; }
    // The smallest HFD so far and the frame it came from (-1: none yet).
    int BestIndex() const { return best_; }

    // What the graph shows now: the history, or the autofocus run's V-curve.
    plot::Plot GraphPlot() const;
    // Where the frame and the graph are painted, in pixels of the dialog.
    platform::Rect FrameRect() const;
    // Where the frame's picture goes inside FrameRect: as large as fits at
    // the frame's true aspect (a row kFocusRowPitch times a column's width).
    platform::Rect PictureRect() const;
    platform::Rect GraphRect() const;

private:
    void ShowFigures();
    void PaintFrame(platform::DC& dc);
    void PaintGraph(platform::DC& dc);
    std::vector<FocusReading> history_;
    std::size_t first_frame_ = 0;   // frames dropped from the front of the history
    int best_ = -1;
    plot::Reporter reporter_;       // one `plot` report per change of the graph
    bool night_ = false;
    platform::Dib picture_;
    bool has_star_ = false;
    double star_x_ = 0, star_y_ = 0;   // in the frame's samples
    // A copy of the autofocus run's points and fit, kept for the graph.
    std::vector<FocusPoint> curve_points_;
    VCurve curve_;
    bool has_curve_ = false;
    bool curve_done_ = false;
    double curve_final_hfd_ = 0;
};

// The assistant while it is open (null otherwise); Open creates it when needed.
TFocusAssistant* focus_assistant();
TFocusAssistant& open_focus_assistant();
void close_focus_assistant();
// Focus mode opens the assistant beside the camera dialog, so that the
// dialog's Stop, Max Value and focus frame stay in sight; it goes when the
// camera dialog closes (its window belongs to the dialog's).
void open_focus_assistant_from_camera_dialog(const platform::TDialog& camera);
void camera_dialog_closing();

// Measures the star in a focus frame: the region the camera fills (rows 12 …
// 125, columns 5 … 125), rows two sensor rows apart, the picked star when it
// lies in the frame.
StarSize measure_focus_frame(const unsigned short* frame);
