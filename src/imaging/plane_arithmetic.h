// Arithmetic of two planes, sample by sample or row by row.
#pragma once
#include "imaging/plane_span.h"

// The first `count` samples: image := image − trial where trial is below
// image, else 0.
void subtract_samples(unsigned short* image, const unsigned short* trial, long count);
// The first `count` samples: image := (image + trial) / 2, truncated.
void average_samples(unsigned short* image, const unsigned short* trial, long count);
// Copies the even rows 0, 2, 4, … of `from` into `to` (both of to's width and
// height; `from` at least as large).
void copy_even_rows(MutablePlaneSpan to, PlaneSpan from);
