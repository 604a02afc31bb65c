// The contrast stretches: eight curves in stretch_table, applied to the shown
// plane by contrast_stretch (command 888) with an undo copy and a progress
// window, each followed by its history line.
#pragma once

extern double power_str;   // exponent of the Power-law stretch, 0.1 … 3.0 (1.0)

// The curve builders. Each fills stretch_table, sends command 888 and, once it
// has been applied, adds its history line. ContrastBackground does nothing at
// all while most_pop ≤ 2.
void ContrastNormal();
void ContrastPower();
void ContrastOrvek();
void ContrastBackground();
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

// Command 888: applies stretch_table to the shown plane (the label band
// excepted), in 16 progress steps, with its undo copy and the display refresh.
void contrast_stretch();

// The Contrast menu's commands without dialogs.
void CmContrastBackGround();
void CmContrastSine();
void CmContrastLog();
void CmContrastAntiLog();
void CmContrastInvert();
