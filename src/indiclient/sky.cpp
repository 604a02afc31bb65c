/*
 * Works out where go-to targets lie: a built-in Messier table at J2000, NGC lookups that try that
 * table before an installed catalogue file, Julian days from Unix time, precession between
 * equinoxes, planet places from libnova moved to the equinox of the date, and text for a place.
 * Each function works only on its arguments and the constant table, so calls need no order.
 * planet_of_date passes libnova's J2000 place through precess.
 */
#include "indiclient/sky.h"

#include "indiclient/ngc_catalogue.h"

#include <libnova/jupiter.h>
#include <libnova/mars.h>
#include <libnova/mercury.h>
#include <libnova/neptune.h>
#include <libnova/pluto.h>
#include <libnova/saturn.h>
#include <libnova/uranus.h>
#include <libnova/venus.h>

#include <cmath>
#include <cstdio>

namespace sky {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
// One arcsecond in radians; the precession polynomials are in arcseconds and are scaled by it.
constexpr double kArcsec = kRad / 3600.0;

// Hours and decimal minutes; degrees and minutes with the sign of the whole.
constexpr MessierObject m(int number, int h, double min, char sign, int d, int dmin, int ngc) {
    // The sign comes as a separate character because a declination such as -0° 49' has zero
    // degrees, which an int cannot mark negative. m(2, 21, 33.5, '-', 0, 49, 7089) gives 21.5583 h
    // and -0.8167°.
    const double dec = d + dmin / 60.0;
    return {number, h + min / 60.0, sign == '-' ? -dec : dec, ngc};
}

// The Messier catalogue at equinox J2000.0: right ascension to a tenth of a
// minute, declination to a minute, as the published lists give them.
constexpr std::array<MessierObject, 110> kMessier = {{
    m(1, 5, 34.5, '+', 22, 1, 1952),    m(2, 21, 33.5, '-', 0, 49, 7089),   m(3, 13, 42.2, '+', 28, 23, 5272),
    m(4, 16, 23.6, '-', 26, 32, 6121),  m(5, 15, 18.6, '+', 2, 5, 5904),    m(6, 17, 40.1, '-', 32, 13, 6405),
    m(7, 17, 53.9, '-', 34, 49, 6475),  m(8, 18, 3.8, '-', 24, 23, 6523),   m(9, 17, 19.2, '-', 18, 31, 6333),
    m(10, 16, 57.1, '-', 4, 6, 6254),   m(11, 18, 51.1, '-', 6, 16, 6705),  m(12, 16, 47.2, '-', 1, 57, 6218),
    m(13, 16, 41.7, '+', 36, 28, 6205), m(14, 17, 37.6, '-', 3, 15, 6402),  m(15, 21, 30.0, '+', 12, 10, 7078),
    m(16, 18, 18.8, '-', 13, 47, 6611), m(17, 18, 20.8, '-', 16, 11, 6618), m(18, 18, 19.9, '-', 17, 8, 6613),
    m(19, 17, 2.6, '-', 26, 16, 6273),  m(20, 18, 2.6, '-', 23, 2, 6514),   m(21, 18, 4.2, '-', 22, 30, 6531),
    m(22, 18, 36.4, '-', 23, 54, 6656), m(23, 17, 56.8, '-', 19, 1, 6494),  m(24, 18, 16.9, '-', 18, 29, 0),
    m(25, 18, 31.8, '-', 19, 7, 0),    m(26, 18, 45.2, '-', 9, 24, 6694),  m(27, 19, 59.6, '+', 22, 43, 6853),
    m(28, 18, 24.5, '-', 24, 52, 6626), m(29, 20, 23.9, '+', 38, 32, 6913), m(30, 21, 40.4, '-', 23, 11, 7099),
    m(31, 0, 42.7, '+', 41, 16, 224),   m(32, 0, 42.7, '+', 40, 52, 221),   m(33, 1, 33.9, '+', 30, 39, 598),
    m(34, 2, 42.0, '+', 42, 47, 1039),  m(35, 6, 8.9, '+', 24, 20, 2168),   m(36, 5, 36.1, '+', 34, 8, 1960),
    m(37, 5, 52.4, '+', 32, 33, 2099),  m(38, 5, 28.4, '+', 35, 50, 1912),  m(39, 21, 32.2, '+', 48, 26, 7092),
    m(40, 12, 22.4, '+', 58, 5, 0),     m(41, 6, 46.0, '-', 20, 44, 2287),  m(42, 5, 35.4, '-', 5, 27, 1976),
    m(43, 5, 35.6, '-', 5, 16, 1982),   m(44, 8, 40.4, '+', 19, 41, 2632),  m(45, 3, 47.4, '+', 24, 7, 0),
    m(46, 7, 41.8, '-', 14, 49, 2437),  m(47, 7, 36.6, '-', 14, 30, 2422),  m(48, 8, 13.8, '-', 5, 48, 2548),
    m(49, 12, 29.8, '+', 8, 0, 4472),   m(50, 7, 2.8, '-', 8, 23, 2323),    m(51, 13, 29.9, '+', 47, 12, 5194),
    m(52, 23, 24.2, '+', 61, 35, 7654), m(53, 13, 12.9, '+', 18, 10, 5024), m(54, 18, 55.1, '-', 30, 29, 6715),
    m(55, 19, 40.0, '-', 30, 58, 6809), m(56, 19, 16.6, '+', 30, 11, 6779), m(57, 18, 53.6, '+', 33, 2, 6720),
    m(58, 12, 37.7, '+', 11, 49, 4579), m(59, 12, 42.0, '+', 11, 39, 4621), m(60, 12, 43.7, '+', 11, 33, 4649),
    m(61, 12, 21.9, '+', 4, 28, 4303),  m(62, 17, 1.2, '-', 30, 7, 6266),   m(63, 13, 15.8, '+', 42, 2, 5055),
    m(64, 12, 56.7, '+', 21, 41, 4826), m(65, 11, 18.9, '+', 13, 5, 3623),  m(66, 11, 20.2, '+', 12, 59, 3627),
    m(67, 8, 51.3, '+', 11, 48, 2682),  m(68, 12, 39.5, '-', 26, 45, 4590), m(69, 18, 31.4, '-', 32, 21, 6637),
    m(70, 18, 43.2, '-', 32, 18, 6681), m(71, 19, 53.8, '+', 18, 47, 6838), m(72, 20, 53.5, '-', 12, 32, 6981),
    m(73, 20, 58.9, '-', 12, 38, 6994), m(74, 1, 36.7, '+', 15, 47, 628),   m(75, 20, 6.1, '-', 21, 55, 6864),
    m(76, 1, 42.4, '+', 51, 34, 650),   m(77, 2, 42.7, '-', 0, 1, 1068),    m(78, 5, 46.7, '+', 0, 3, 2068),
    m(79, 5, 24.2, '-', 24, 31, 1904),  m(80, 16, 17.0, '-', 22, 59, 6093), m(81, 9, 55.6, '+', 69, 4, 3031),
    m(82, 9, 55.8, '+', 69, 41, 3034),  m(83, 13, 37.0, '-', 29, 52, 5236), m(84, 12, 25.1, '+', 12, 53, 4374),
    m(85, 12, 25.4, '+', 18, 11, 4382), m(86, 12, 26.2, '+', 12, 57, 4406), m(87, 12, 30.8, '+', 12, 24, 4486),
    m(88, 12, 32.0, '+', 14, 25, 4501), m(89, 12, 35.7, '+', 12, 33, 4552), m(90, 12, 36.8, '+', 13, 10, 4569),
    m(91, 12, 35.4, '+', 14, 30, 4548), m(92, 17, 17.1, '+', 43, 8, 6341),  m(93, 7, 44.6, '-', 23, 52, 2447),
    m(94, 12, 50.9, '+', 41, 7, 4736),  m(95, 10, 44.0, '+', 11, 42, 3351), m(96, 10, 46.8, '+', 11, 49, 3368),
    m(97, 11, 14.8, '+', 55, 1, 3587),  m(98, 12, 13.8, '+', 14, 54, 4192), m(99, 12, 18.8, '+', 14, 25, 4254),
    m(100, 12, 22.9, '+', 15, 49, 4321), m(101, 14, 3.2, '+', 54, 21, 5457), m(102, 15, 6.5, '+', 55, 46, 5866),
    m(103, 1, 33.2, '+', 60, 42, 581),  m(104, 12, 40.0, '-', 11, 37, 4594), m(105, 10, 47.8, '+', 12, 35, 3379),
    m(106, 12, 19.0, '+', 47, 18, 4258), m(107, 16, 32.5, '-', 13, 3, 6171), m(108, 11, 11.5, '+', 55, 40, 3556),
    m(109, 11, 57.6, '+', 53, 23, 3992), m(110, 0, 40.4, '+', 41, 41, 205),
}};

double wrap_hours(double h) {
    // std::fmod keeps the sign of its dividend, so negatives need 24 added: -1.5 becomes 22.5, and
    // 25 becomes 1.
    h = std::fmod(h, 24.0);
    return h < 0 ? h + 24.0 : h;
}

}  // namespace

const std::array<MessierObject, 110>& messier_table() { return kMessier; }

std::optional<Equatorial> messier_j2000(int number) {
    if (number < 1 || number > static_cast<int>(kMessier.size())) return std::nullopt;
    // Indexing by number - 1 relies on the table listing M1 first and then each object in Messier
    // order, as each entry's first argument shows.
    const MessierObject& o = kMessier[static_cast<std::size_t>(number - 1)];
    return Equatorial{o.ra_hours, o.dec_degrees};
}

NgcLookup ngc_j2000(int number, const std::string& catalogue) {
    NgcLookup r;
    const std::string ngc = "NGC " + std::to_string(number);
    for (const MessierObject& o : kMessier) {
        // The number > 0 test stops NGC 0 from matching M24, M25, M40 or M45, whose ngc field is
        // 0. A Messier match returns before the range check, so the catalogue file is never opened
        // for these numbers.
        if (o.ngc == number && number > 0) {
            r.found = true;
            r.j2000 = {o.ra_hours, o.dec_degrees};
            r.name = ngc + " (M" + std::to_string(o.number) + ")";
            return r;
        }
    }
    // The range is checked before the catalogue, so a missing file does not hide the plainer
    // reason.
    if (number < 1 || number > 7840) {
        r.message = ngc + " does not exist: the NGC numbers run from 1 to 7840.";
        return r;
    }
    const CatalogueHit hit = ngc_from_catalogue(catalogue, number);
    if (hit.found) {
        r.found = true;
        r.j2000 = hit.j2000;
        r.name = ngc;
        return r;
    }
    // A readable file that lacks the number, or that gives a place out of range, is reported as
    // not in that catalogue. Any failure to read gives the message about the package instead.
    if (hit.readable) {
        r.message = ngc + " is not in the NGC catalogue " + catalogue + ".";
    } else {
        r.message = ngc +
                    " is not known here: only the NGC numbers of Messier objects are, unless Debian's kstars-data "
                    "package (an NGC catalogue) is installed.";
    }
    return r;
}

// 2440587.5 is the Julian day at the Unix epoch. 946728000 seconds is 10957.5 days, which gives
// 2451545.0, equal to kJ2000.
double julian_day(std::int64_t unix_seconds) { return 2440587.5 + static_cast<double>(unix_seconds) / 86400.0; }

Equatorial precess(const Equatorial& place, double from_jd, double to_jd) {
    // T is Julian centuries of 36525 days from J2000 to the starting equinox, and t is centuries
    // from the start to the end.
    const double T = (from_jd - kJ2000) / 36525.0;
    const double t = (to_jd - from_jd) / 36525.0;
    const double base = 2306.2181 + 1.39656 * T - 0.000139 * T * T;
    // zeta, z and theta are the three rotation angles, computed in arcseconds and converted to
    // radians. When from_jd equals to_jd all three are zero, and the place comes back unchanged.
    const double zeta = (base * t + (0.30188 - 0.000344 * T) * t * t + 0.017998 * t * t * t) * kArcsec;
    const double z = (base * t + (1.09468 + 0.000066 * T) * t * t + 0.018203 * t * t * t) * kArcsec;
    const double theta = ((2004.3109 - 0.85330 * T - 0.000217 * T * T) * t - (0.42665 + 0.000217 * T) * t * t -
                          0.041833 * t * t * t) *
                         kArcsec;
    const double a0 = place.ra_hours * 15.0 * kRad, d0 = place.dec_degrees * kRad;
    // A, B and C are the rotated unit vector. RA is atan2(A, B) plus z, wrapped into 0 to 24
    // hours, and C is the sine of the new declination.
    const double A = std::cos(d0) * std::sin(a0 + zeta);
    const double B = std::cos(theta) * std::cos(d0) * std::cos(a0 + zeta) - std::sin(theta) * std::sin(d0);
    const double C = std::sin(theta) * std::cos(d0) * std::cos(a0 + zeta) + std::cos(theta) * std::sin(d0);
    Equatorial out;
    out.ra_hours = wrap_hours((std::atan2(A, B) + z) / kRad / 15.0);
    // Near a pole the arc sine loses precision; the length of (A, B) does not.
    out.dec_degrees = std::fabs(C) > 0.99 ? std::copysign(std::acos(std::hypot(A, B)), C) / kRad : std::asin(C) / kRad;
    return out;
}

std::optional<Equatorial> planet_of_date(int place, double jd) {
    ln_equ_posn p{};
    // Place 3 and any number outside 1 to 9 fall through to nullopt.
    switch (place) {
    case 1: ln_get_mercury_equ_coords(jd, &p); break;
    case 2: ln_get_venus_equ_coords(jd, &p); break;
    case 4: ln_get_mars_equ_coords(jd, &p); break;
    case 5: ln_get_jupiter_equ_coords(jd, &p); break;
    case 6: ln_get_saturn_equ_coords(jd, &p); break;
    case 7: ln_get_uranus_equ_coords(jd, &p); break;
    case 8: ln_get_neptune_equ_coords(jd, &p); break;
    case 9: ln_get_pluto_equ_coords(jd, &p); break;
    default: return std::nullopt;
    }
    // The library gives geometric places (light time allowed for) at the
    // equinox J2000; the mount wants them at the equinox of the date.
    return precess({wrap_hours(p.ra / 15.0), p.dec}, kJ2000, jd);
}

std::string planet_name(int place) {
    static const char* const names[] = {"", "Mercury", "Venus", "", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune",
                                        "Pluto"};
    // Slots 0 and 3 hold empty names so that the place number indexes the array directly;
    // planet_name(3) is therefore empty.
    return place >= 1 && place <= 9 ? names[place] : "";
}

std::string place_text(const Equatorial& p) {
    // RA is rounded to whole tenths of a minute before it is split, and the modulo turns a value
    // rounded up to 24h into 00h. For example, 0.71167 h gives 427 tenths, printed as 00h 42.7m.
    const long tenths = std::lround(wrap_hours(p.ra_hours) * 600.0) % (24 * 600);
    const long minutes = std::lround(std::fabs(p.dec_degrees) * 60.0);
    // The minus sign appears only when the rounded minutes are nonzero, so -0.001° prints as +00
    // deg 00'. 41.2667° gives 2476 minutes, printed as 41 deg 16'.
    const char sign = p.dec_degrees < 0 && minutes > 0 ? '-' : '+';
    char text[80];
    std::snprintf(text, sizeof text, "RA %02ldh %02ld.%ldm  Dec %c%02ld deg %02ld'", tenths / 600, tenths / 10 % 60,
                  tenths % 10, sign, minutes / 60, minutes % 60);
    return text;
}

}  // namespace sky
