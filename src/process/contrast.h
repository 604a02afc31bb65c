// The contrast stretches: eight curves in stretch_table, applied to the shown
// plane by contrast_stretch (command 888) with an undo copy and a progress
// window, each followed by its history line.
#pragma once

// The curve builders. Each fills stretch_table from its arguments, sends
// command 888 and, once it has been applied, adds its history line.
// Normal: linear from `b` (0) to `w` (255) on the display scale.
void ContrastNormal(unsigned int b, unsigned int w);
// Power law with exponent `p`.
void ContrastPower(double p);
// Non-linear with strength `m`.
void ContrastOrvek(unsigned int m);
// Takes the background level `background` (the histogram's most populous
// value) off; does nothing at all and answers false while it is ≤ 2.
bool ContrastBackground(int background);
void ContrastSine();
void logstretch();
void antilog();
void ContrastInvert();

// Only the curves, without applying them (the builders above call these).
void fill_normal_curve(unsigned short* curve, unsigned int b, unsigned int w);
void fill_power_curve(unsigned short* curve, double p);
void fill_orvek_curve(unsigned short* curve, unsigned int m);
void fill_background_curve(unsigned short* curve, int background);
void fill_sine_curve(unsigned short* curve);
void fill_log_curve(unsigned short* curve);
void fill_antilog_curve(unsigned short* curve);
void fill_invert_curve(unsigned short* curve);

// Rewrites `count` samples through the curve: s ← table[s / 2] × 2. A
// plane applied in pieces prepares the curve once (process/curve_kernels.h).
void apply_curve(unsigned short* samples, long count, const unsigned short* curve);

// Applies `curve` (32768 entries, index sample / 2) to the shown plane (the
// label band excepted), in 16 progress steps, with its undo copy and the
// display refresh.
void contrast_stretch(const unsigned short* curve);
// Command 888: contrast_stretch with the curve last built in stretch_table.
void CmContrastStretch();

// The Contrast menu's commands without dialogs.
void CmContrastBackGround();
void CmContrastSine();
void CmContrastLog();
void CmContrastAntiLog();
void CmContrastInvert();
