// Where go-to targets are in the sky: the Messier catalogue (J2000), the NGC
// numbers the program knows, precession between equinoxes and the planets'
// places for a moment. Pure functions over values; no state, no mount.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "indiclient/equatorial.h"

namespace sky {

// One Messier object: its J2000 place and its NGC number (0 when it has none:
// M24, M25, M40, M45).
struct MessierObject {
    int number;
    double ra_hours;
    double dec_degrees;
    int ngc;
};

constexpr double kJ2000 = 2451545.0;   // Julian day of the J2000.0 equinox

// All 110 objects, M1 first.
const std::array<MessierObject, 110>& messier_table();

// The J2000 place of Messier `number`; nothing outside 1 … 110.
std::optional<Equatorial> messier_j2000(int number);

// An NGC number looked up: its J2000 place, or the reason it has none.
struct NgcLookup {
    bool found = false;
    Equatorial j2000;
    std::string name;      // "NGC 224 (M31)"
    std::string message;   // why an unknown number cannot be used
};
// The program knows the NGC numbers that Messier objects carry; the others it
// looks up in the NGC catalogue file at `catalogue` when one is installed there
// (see ngc_catalogue.h).
NgcLookup ngc_j2000(int number, const std::string& catalogue);

// The Julian day of a moment in seconds since 1970-01-01 00:00 UT.
double julian_day(std::int64_t unix_seconds);

// A mean place moved from the equinox of Julian day `from_jd` to that of
// `to_jd` (the IAU 1976 precession angles).
Equatorial precess(const Equatorial& place, double from_jd, double to_jd);

// A planet by its place from the Sun (1 Mercury … 9 Pluto; 3, the Earth, has
// none) at Julian day `jd`, as right ascension and declination of that date.
std::optional<Equatorial> planet_of_date(int place, double jd);
// "Mercury" … "Pluto"; empty for any other number.
std::string planet_name(int place);

// "RA 00h 42.7m  Dec +41° 16'" style text of a place.
std::string place_text(const Equatorial& p);

}  // namespace sky
