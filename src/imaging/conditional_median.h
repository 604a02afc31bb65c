// The conditional median of a 16-bit plane: a sample is replaced by the median
// of its (2r + 1) × (2r + 1) box only where it differs from that median by more
// than `power` times the box's range (maximum − minimum). It removes hot pixels
// and cosmic-ray hits and leaves stars, edges and gentle slopes alone.
#pragma once

// Filters rows first_row + radius … height − radius − 1 and columns
// radius … width − radius − 1 of `src` (rows of `width` samples) into the same
// places of `dst`; nothing else of `dst` is written. `src` and `dst` must not
// overlap. radius is 1, 2 or 3.
//
// The test for a sample s with box median med, minimum lo and maximum hi is
// |med − s| > trunc((hi − lo) × power), the product taken exactly (a 16-bit
// range times a float or double factor is exact in double).
void conditional_median(const unsigned short* src, unsigned short* dst, int width, int height, int first_row,
                        int radius, double power);
