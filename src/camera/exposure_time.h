// Exposure lengths: a value and the unit letter of its range ('q' thousandths,
// 'h' hundredths, 't' tenths, 's' seconds, 'm' minutes).
#pragma once

// Which units an exposure knows: a main-camera exposure all five; the focus,
// guide and self-guiding frames up to seconds; the guider camera neither
// thousandths nor minutes. A letter the exposure does not know counts as seconds.
enum class ExposureUnits { Main, UpToSeconds, Guider };

// Milliseconds in one unit of `range`.
long long exposure_unit_ms(char range, ExposureUnits units = ExposureUnits::Main);

// The exposure in milliseconds, cut to what an int holds.
int exposure_ms(int value, char range, ExposureUnits units = ExposureUnits::Main);
