// The histogram of display values in `table` and the background level
// most_pop that the gamma palette, the background stretch and photometry use.
#pragma once
#include "core/state.h"

// Counts the display values of the shown part of the plane into table and sets
// most_pop to the mean of the three most populated values.
void build_histogram(const unsigned short* plane);
void build_histogram(PlaneView plane);
// Counts a fixed band (samples 10240 … 25599) and sets most_pop to the most
// populated value: the quick background level of the stretch palette.
void find_most_pop(const unsigned short* plane);
void find_most_pop(PlaneView plane);

