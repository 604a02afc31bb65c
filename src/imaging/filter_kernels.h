// The arithmetic of the filters, on plain sample arrays: the fixed-kernel
// convolutions, the unsharp mask's box mean and the gradient filter's
// background. The Filters menu's commands (process/filters.h) run them on the
// image planes; the tests and benchmarks run them directly.
#pragma once

// The six kernels, row by row; kernels 0 and 2 use their first nine ints as 3 × 3.
extern const int mask[6][25];

// Convolves rows y_first … y_last, columns rad … width − rad − 1 of `src` with
// kernel `masknum` as written (not flipped), ints 0 … (2rad + 1)² − 1 of it
// row by row: a signed 32-bit sum, divided by `divisor` truncating towards
// zero, above 65280 → 65535, below 0 → 0. Writes those samples of `dst` only.
void convolve_rows(const unsigned short* src, unsigned short* dst, int width, int y_first, int y_last, int rad,
                   int masknum, int divisor);

// Unsharp mask of rows y_first … y_last, columns r … width − r − 2 of `src`
// into `dst`: av = trunc(box sum / (2r + 1)²) over the (2r + 1)² box, then
// s + (s − av) × p, above 65280 → 65535, below 0 → 0. `after_row`, when
// given, is called after each row (the command's progress window).
void unsharp_rows(const unsigned short* src, unsigned short* dst, int width, int y_first, int y_last, int r, int p,
                  void (*after_row)() = nullptr);

// The gradient filter's correction of rows y_first … height − 1, all columns:
// g = ((H − y)(W − x) / divisor)·a + ((H − y)x / divisor)·b + ((W − x)y / divisor)·c
//     + (yx / divisor)·d, in double in this order (H = height, W = width);
// a sample above g loses trunc(g), any other becomes 0.
void gradient_rows(unsigned short* plane, int width, int height, int y_first, double a, double b, double c, double d,
                   double divisor);

// P / divisor correctly rounded, as the gradient filter computes it without
// dividing (exposed for its test).
double gradient_quotient(double p, double divisor);


