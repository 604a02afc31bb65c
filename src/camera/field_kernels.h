// The per-row arithmetic of the field-variation correction (correct_variation
// in camera/readout.h), written for the vectoriser. Each row function works
// on three consecutive full-width rows: `above`, `row` (an odd row) and
// `below`, with the bias `b` already estimated.
#pragma once

// For columns x0 … x1 of an odd row, with a, m, c the three samples less the
// bias: where 2000 < a < 60000, 2000 < c < 60000, 0.75 < a / c < 1.5 and
// m ≥ 0, ratio[x − x0] = m / ((a + c) × 0.5) in single precision and
// bin[x − x0] = ⌊m / 257⌋; elsewhere bin[x − x0] = −1.
void field_ratio_row(const unsigned short* above, const unsigned short* row, const unsigned short* below, int b,
                     int x0, int x1, float* ratio, int* bin);

// Corrects columns x0 … x1 of an odd row in place: a, m, c the three samples
// less the bias, raised to 0; where the odd sample is darker than the mean of
// its neighbours and F = intercept + slope × ⌊m / 257⌋ is above 0, the sample
// becomes ⌊m / F⌋ + b limited to 0 … 65535.
void field_correct_row(const unsigned short* above, unsigned short* row, const unsigned short* below, int b,
                       int x0, int x1, float intercept, float slope);

// Adds the ratios of one row (as field_ratio_row left them, n of them) to the
// bins: sum[bin] += ratio and count[bin] += 1 for each used sample, every
// bin's additions in the order of the samples, so each sum is rounded exactly
// as a plain loop rounds it.
void field_ratio_sums(const float* ratio, const int* bin, int n, float* sum, long* count);

// Copies, in order, the used samples of one row (as field_ratio_row left them,
// n of them) whose bin has the given parity (0 even, 1 odd) to the front of
// out_ratio and out_bin, and returns how many there are. Both outputs must
// have room for n entries: every sample is written, and only the kept ones
// are stepped past.
int field_pack_parity(const float* ratio, const int* bin, int n, int parity, float* out_ratio, int* out_bin);

// field_ratio_sums of two packed rows at once, the even-bin samples of a row
// and its odd-bin samples (as field_pack_parity left them). Their bins never
// meet, so the two chains of additions run side by side, and every bin gets
// the additions field_ratio_sums gives it on the whole row, in the same order.
void field_ratio_sums_pair(const float* even_ratio, const int* even_bin, int n_even, const float* odd_ratio,
                           const int* odd_bin, int n_odd, float* sum, long* count);

// field_ratio_row and field_pack_parity for both parities in one pass over
// columns x0 … x1 of an odd row: the used samples of even bins go to
// even_ratio / even_bin, those of odd bins to odd_ratio / odd_bin, each in
// column order, with the same ratios and bins to the bit. Each output needs
// room for x1 − x0 + 17 entries. Returns the even count; the odd count goes
// to *n_odd.
int field_ratio_row_packed(const unsigned short* above, const unsigned short* row, const unsigned short* below,
                           int b, int x0, int x1, float* even_ratio, int* even_bin, float* odd_ratio, int* odd_bin,
                           int* n_odd);

// Whether field_ratio_row_packed is one vector pass on this processor (it
// needs AVX-512). Elsewhere it is field_ratio_row and two packs, and one
// chain of field_ratio_sums over the unpacked row is the quicker way.
bool field_ratio_row_packed_is_vectorised();
