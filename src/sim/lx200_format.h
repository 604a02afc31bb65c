// The texts of the simulated LX200 handset: coordinates, the site and the
// clock as the handset writes them, and the coordinates it reads.
//
// Precision: the handset answers right ascension and declination in one of
// two formats, switched by ":U#":
//   low   "HH:MM.T"  (tenths of a minute)   "sDD*MM"
//   high  "HH:MM:SS"                        "sDD*MM'SS"
// Input is taken in either format whatever the answers use.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// Parses "HH:MM.T" or "HH:MM:SS" into hours; "sDD*MM", "sDD*MM:SS" or
// "sDD*MM'SS" into degrees ('*', ':' or the handset's own degree sign 0xDF
// after the degrees). Leading and trailing spaces are ignored; anything else
// that does not fit, or a value out of range, is refused.
bool ParseRightAscension(const std::string& text, double& hours);
bool ParseDeclination(const std::string& text, double& degrees);

// Right ascension (hours, any value: taken round 24 h) and declination
// (degrees, -90 ... +90) in the low or high precision format, without '#'.
std::string FormatRightAscension(double hours, bool high_precision);
std::string FormatDeclination(double degrees, bool high_precision);

// Site latitude "sDD*MM"; longitude "sDDD*MM" counted westwards as the
// handset does (a site east of Greenwich has a negative longitude here),
// from a longitude counted eastwards.
std::string FormatLatitude(double degrees);
std::string FormatLongitudeWest(double east_degrees);

// The hours to add to local time to get UTC ("sHH", or "sHH.H" for a zone
// off the whole hour), from the zone's offset (local = UTC + offset).
std::string FormatUtcOffset(double zone_hours);

// Local time "HH:MM:SS" (24-hour, or 12-hour when twelve is set) and date
// "MM/DD/YY" of an instant given as Unix milliseconds, in a zone of
// zone_hours ahead of UTC.
std::string FormatLocalTime(std::int64_t unix_ms, double zone_hours, bool twelve);
std::string FormatLocalDate(std::int64_t unix_ms, double zone_hours);

// Sidereal time "HH:MM:SS" from hours.
std::string FormatSiderealTime(double hours);

// Handset bytes as one line of text: printable ASCII as it is, a backslash
// doubled, every other byte (the acknowledge byte, the 0x7F bars) as \xHH.
std::string PrintableBytes(const std::string& bytes);

// Greenwich mean sidereal time in hours at an instant (Unix milliseconds, UT).
double GreenwichSiderealHours(std::int64_t unix_ms);

}  // namespace sim
