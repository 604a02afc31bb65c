/*
 * Converts an exposure value and the unit letter of its range into milliseconds, where the unit
 * depends on the letter and on the exposure's units.
 */
#include "camera/exposure_time.h"

#include <climits>

long long exposure_unit_ms(char range, ExposureUnits units) {
    switch (range) {
    case 'q': return units == ExposureUnits::Guider ? 1000 : 1;
    case 'h': return 10;
    case 't': return 100;
    case 'm': return units == ExposureUnits::Main ? 60000 : 1000;
    default: return 1000;
    }
}

int exposure_ms(int value, char range, ExposureUnits units) {
    // Multiplied in 64 bits, so 40000 minutes (2,400,000,000 ms) is cut to INT_MAX rather than
    // wrapping.
    const long long ms = static_cast<long long>(value) * exposure_unit_ms(range, units);
    if (ms > INT_MAX) return INT_MAX;
    if (ms < INT_MIN) return INT_MIN;
    return static_cast<int>(ms);
}
