/*
 * Builds contrast curves into the shared stretch_table and applies a curve to the shown plane.
 * Each builder fills the 32768-entry table through its fill_* function, then send_and_note sends
 * the stretch command and adds the history line, and that command's handler, CmContrastStretch,
 * applies whatever the table holds. Entry i serves samples 2i and 2i+1, so a display level d (0 …
 * 255) covers entries 128·d to 128·d+127, and every entry holds an output of 0 … 32767.
 */
#include "process/contrast.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "core/command_ids.h"
#include "core/history.h"
#include "core/messages.h"
#include "core/planes.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "core/window.h"
#include "display/image_change.h"
#include "process/curve_kernels.h"

namespace {

// One entry per pair of sample values, as apply_curve looks up sample / 2.
constexpr int kEntries = 32768;

// Caps at 32767 and truncates toward zero; callers pass only non-negative values.
unsigned short capped(double v) { return v > 32767.0 ? 32767 : static_cast<unsigned short>(static_cast<long>(v)); }

void send_and_note(const std::string& line) {
    send_command(CM_CONTRAST_STRETCH);
    add_process_info(line.c_str());
}

}  // namespace

// ---- Curves ----

void fill_normal_curve(unsigned short* curve, unsigned int b, unsigned int w) {
    // Maps display levels b … w onto the full output. E.g. b = 64, w = 192: B = 8192, W = 24576,
    // entry 16384 gives 8192 × 255/128 ≈ 16320. With w above 255, W passes the table's end, so the
    // top entry stays below 32767 (w = 300, b = 0: about 27852), which darkens the image.
    const double factor = 255.0 / (static_cast<double>(w) - static_cast<double>(b));
    const long B = 128L * b, W = 128L * w;
    for (long i = 0; i < kEntries; ++i) {
        if (i < B)
            curve[i] = 0;
        else if (i < W)
            curve[i] = capped(static_cast<double>(i - B) * factor);
        else
            curve[i] = 32767;
    }
}

// Dividing by 32768^(p−1) makes entry i equal 32768·(i/32768)^p, so both ends stay fixed. E.g. p =
// 2, i = 16384: 16384² / 32768 = 8192.
void fill_power_curve(unsigned short* curve, double p) {
    const double scale = std::pow(32768.0, p - 1);
    for (int i = 0; i < kEntries; ++i) curve[i] = capped(std::pow(static_cast<double>(i), p) / scale);
}

void fill_orvek_curve(unsigned short* curve, unsigned int m) {
    // Single-precision constants, evaluated in extended precision.
    const long double full = 32768.0f, step = 3.0517578125e-05f;
    const long double mm = m;
    for (int i = 0; i < kEntries; ++i) {
        // step is 1/32768, so x runs 0 … just under 1. E.g. m = 25, i = 16384: x = 0.5,
        // 32768·25·0.5 / 13 ≈ 31507; m = 1 gives i itself.
        const long double x = i * step;
        curve[i] = static_cast<unsigned short>(static_cast<long>(full * mm * x / (x * (mm - 1) + 1)));
    }
}

void fill_background_curve(unsigned short* curve, int background) {
    // Cuts levels below background − 2 to black and stretches the rest linearly. E.g. background =
    // 50: B = 6144, factor 255/207, entry 32640 gives exactly 32640, and later ones are capped.
    const long B = 128L * (background - 2);
    const double factor = 255.0 / (257 - background);
    for (long i = 0; i < kEntries; ++i) curve[i] = i < B ? 0 : capped(static_cast<double>(i - B) * factor);
}

void fill_sine_curve(unsigned short* curve) {
    // Centred on entry 16384, where the sine is 0 and the output 16383; the output spans 0 …
    // 32766.
    for (int i = 0; i < kEntries; ++i)
        curve[i] = static_cast<unsigned short>((std::sin((i - 16384) * 9.585889570552147e-05) + 1) * 16383);
}

void fill_log_curve(unsigned short* curve) {
    // Entry 0 gives 0; no cap is applied.
    for (int i = 0; i < kEntries; ++i) curve[i] = static_cast<unsigned short>(std::log(i + 1.0) * 3151);
}

void fill_antilog_curve(unsigned short* curve) {
    for (int i = 0; i < kEntries; ++i) {
        // Entry 0 gives 0; larger values are capped at 32767.
        const long double v = std::pow(2.71828L, i * 0.00031735956839098697L) - 1;
        curve[i] = v > 32767 ? 32767 : static_cast<unsigned short>(static_cast<long>(v));
    }
}

void fill_invert_curve(unsigned short* curve) {
    // Entry 0 becomes 32767 and entry 32767 becomes 0.
    for (int i = 0; i < kEntries; ++i) curve[i] = static_cast<unsigned short>(32767 - i);
}

// ---- Builders ----

void ContrastNormal(unsigned int b, unsigned int w) {
    fill_normal_curve(stretch_table, b, w);
    send_and_note("Normal Stretch : max " + std::to_string(w) + " ,min " + std::to_string(b));
}

void ContrastPower(double p) {
    fill_power_curve(stretch_table, p);
    char line[40];
    std::snprintf(line, sizeof line, "Power Stretch : %1.1f", p);
    send_and_note(line);
}

void ContrastOrvek(unsigned int m) {
    fill_orvek_curve(stretch_table, m);
    send_and_note("Non-Linear Stretch : power " + std::to_string(m));
}

bool ContrastBackground(int background) {
    // At 2 or below the table, the command and the history are all left as they were.
    if (background <= 2) return false;
    fill_background_curve(stretch_table, background);
    send_and_note("Background Removed : min " + std::to_string(background - 2));
    return true;
}

void ContrastSine() {
    fill_sine_curve(stretch_table);
    send_and_note("Sine Stretch");
}

void logstretch() {
    fill_log_curve(stretch_table);
    send_and_note("Log Stretch");
}

void antilog() {
    fill_antilog_curve(stretch_table);
    send_and_note("Anti-Log Stretch");
}

void ContrastInvert() {
    fill_invert_curve(stretch_table);
    send_and_note("Invert Image to Negative");
}

void CmContrastBackGround() {
    // The black limit follows the background taken off, on the sample scale.
    if (ContrastBackground(most_pop)) black = static_cast<unsigned int>(128 * (most_pop - 2));
}
void CmContrastSine() { ContrastSine(); }
void CmContrastLog() { logstretch(); }
void CmContrastAntiLog() { antilog(); }
void CmContrastInvert() { ContrastInvert(); }

// ---- Applying the curve ----


void apply_curve(unsigned short* samples, long count, const unsigned short* curve) {
    // Prepares the curve on every call, so code applying one curve to many pieces builds its own
    // SampleCurve once, as contrast_stretch does.
    SampleCurve(curve).apply(samples, count);
}

void contrast_stretch(const unsigned short* curve_table) {
    show_wait_cursor();
    change_image(nullptr, [curve_table](unsigned short* plane, unsigned short*) {
        std::snprintf(progress_caption, sizeof progress_caption, "%s", "CONTRAST STRETCH");
        auto dialog = std::make_unique<TProgressDialog>();
        dialog->Create();
        const SampleCurve curve(curve_table);
        // The first width1_10 samples are skipped when has_label_band finds the label band in
        // them.
        if (!has_label_band(plane)) curve.apply(plane, width1_10);
        // After that first row the plane is covered in 16 equal pieces, their size set by binned.
        const long chunk = binned ? 6580 : 26790;
        unsigned short* next = plane + width1_10;
        // progress rises by 16 per piece, reaching 256 after the sixteenth.
        progress = 0;
        for (int k = 0; k < 16; ++k) {
            dialog->ProgressUpdate();
            curve.apply(next, chunk);
            next += chunk;
            progress += 16;
        }
        dialog->Destroy();
    });
    restore_cursor();
}

void CmContrastStretch() { contrast_stretch(stretch_table); }

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
   };
}  // namespace
