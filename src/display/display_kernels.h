// The per-row arithmetic of the RZ resampling (display/display.cpp), written
// for the vectoriser.
#pragma once

// out[j] = top[j] + (bottom[j] − top[j]) × fy in single precision, truncated
// to a byte (255 from 256 up), for j = 0 … n − 1.
void blend_rows(const float* top, const float* bottom, float fy, unsigned char* out, int n);
