/*
 * Holds a fixed table of catalogue positions and the spherical trigonometry the simulated mount
 * needs to look at them. Catalogue() builds the table once, on its first call, as a function-local
 * static, so pointers from FindObject() stay valid for the rest of the program. SiderealHours()
 * turns elapsed time into local sidereal time, which AltitudeDeg() combines with a latitude.
 */
#include "sim/sky_catalogue.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr double kRad = 3.141592653589793 / 180.0;

// Hours and minutes to hours: Hm(5, 34.5) is 5.575.
constexpr double Hm(double h, double m) { return h + m / 60.0; }
// The minutes take the sign of the degrees, so Dm(-5, 23) is -5.3833 rather than -4.6167.
constexpr double Dm(double d, double m) { return d < 0 ? d - m / 60.0 : d + m / 60.0; }

}  // namespace

const std::vector<CatalogueObject>& Catalogue() {
    static const std::vector<CatalogueObject> objects = {
        {'M', 1, "M1 Crab Nebula", Hm(5, 34.5), Dm(22, 1)},
        {'M', 13, "M13 Hercules Cluster", Hm(16, 41.7), Dm(36, 28)},
        {'M', 27, "M27 Dumbbell Nebula", Hm(19, 59.6), Dm(22, 43)},
        {'M', 31, "M31 Andromeda Galaxy", Hm(0, 42.7), Dm(41, 16)},
        {'M', 33, "M33 Triangulum Galaxy", Hm(1, 33.9), Dm(30, 39)},
        {'M', 42, "M42 Orion Nebula", Hm(5, 35.3), Dm(-5, 23)},
        {'M', 45, "M45 Pleiades", Hm(3, 47.0), Dm(24, 7)},
        {'M', 51, "M51 Whirlpool Galaxy", Hm(13, 29.9), Dm(47, 12)},
        {'M', 57, "M57 Ring Nebula", Hm(18, 53.6), Dm(33, 2)},
        {'M', 81, "M81 Galaxy in Ursa Major", Hm(9, 55.6), Dm(69, 4)},
        {'M', 101, "M101 Pinwheel Galaxy", Hm(14, 3.2), Dm(54, 21)},
        {'M', 104, "M104 Sombrero Galaxy", Hm(12, 40.0), Dm(-11, 37)},
        {'C', 224, "NGC224 Andromeda Galaxy", Hm(0, 42.7), Dm(41, 16)},
        {'C', 253, "NGC253 Sculptor Galaxy", Hm(0, 47.6), Dm(-25, 17)},
        {'C', 869, "NGC869 Double Cluster", Hm(2, 19.0), Dm(57, 9)},
        {'C', 891, "NGC891 Edge-on Galaxy", Hm(2, 22.6), Dm(42, 21)},
        {'C', 4565, "NGC4565 Needle Galaxy", Hm(12, 36.3), Dm(25, 59)},
        {'C', 6543, "NGC6543 Cat's Eye Nebula", Hm(17, 58.6), Dm(66, 38)},
        {'C', 7000, "NGC7000 North America Neb", Hm(20, 59.3), Dm(44, 31)},
        {'C', 7331, "NGC7331 Galaxy in Pegasus", Hm(22, 37.1), Dm(34, 25)},
        {'S', 1, "Sirius MAG -1.4", Hm(6, 45.1), Dm(-16, 43)},
        {'S', 2, "Canopus MAG -0.7", Hm(6, 24.0), Dm(-52, 42)},
        {'S', 3, "Arcturus MAG -0.1", Hm(14, 15.7), Dm(19, 11)},
        {'S', 4, "Vega MAG 0.0", Hm(18, 36.9), Dm(38, 47)},
        {'S', 5, "Capella MAG 0.1", Hm(5, 16.7), Dm(46, 0)},
        {'S', 6, "Rigel MAG 0.1", Hm(5, 14.5), Dm(-8, 12)},
        {'S', 7, "Betelgeuse MAG 0.5", Hm(5, 55.2), Dm(7, 24)},
        {'S', 8, "Altair MAG 0.8", Hm(19, 50.8), Dm(8, 52)},
        {'S', 9, "Aldebaran MAG 0.9", Hm(4, 35.9), Dm(16, 31)},
        {'S', 10, "Deneb MAG 1.3", Hm(20, 41.4), Dm(45, 17)},
        {'S', 11, "Polaris MAG 2.0", Hm(2, 31.8), Dm(89, 16)},
        {'S', 901, "Mercury", Hm(17, 30.0), Dm(-24, 0)},
        {'S', 902, "Venus", Hm(20, 0.0), Dm(-20, 0)},
        {'S', 903, "Moon", Hm(10, 0.0), Dm(12, 0)},
        {'S', 904, "Mars", Hm(7, 30.0), Dm(24, 0)},
        {'S', 905, "Jupiter", Hm(4, 50.0), Dm(21, 50)},
        {'S', 906, "Saturn", Hm(23, 10.0), Dm(-6, 0)},
        {'S', 907, "Uranus", Hm(3, 25.0), Dm(18, 0)},
        {'S', 908, "Neptune", Hm(23, 55.0), Dm(-2, 0)},
        {'S', 909, "Pluto", Hm(20, 20.0), Dm(-23, 0)},
    };
    return objects;
}

const CatalogueObject* FindObject(char list, int number) {
    // Linear scan returning the first match; M31 and NGC224 share a place but differ in list, so
    // each is found.
    for (const CatalogueObject& o : Catalogue()) {
        if (o.list == list && o.number == number) return &o;
    }
    return nullptr;
}

double SiderealHours(double start_lst_hours, double elapsed_ms) {
    // A sidereal day is 0.99727 solar days: sidereal time gains about 3m56s a day.
    const double h = std::fmod(start_lst_hours + elapsed_ms / 3600000.0 * 1.0027379093, 24.0);
    // fmod keeps the sign of its first argument, so a negative start gives a negative result;
    // adding 24 brings it into [0, 24).
    return h < 0.0 ? h + 24.0 : h;
}

double AltitudeDeg(const Pointing& p, double latitude_deg, double lst_hours) {
    // Hour angle: sidereal time minus right ascension, at 15 degrees per hour.
    const double hour_angle = (lst_hours - p.ra_hours) * 15.0 * kRad;
    const double lat = latitude_deg * kRad, dec = p.dec_deg * kRad;
    // Sine of the altitude; on the meridian the cosine term is 1, so latitude 50 and declination
    // 50 give altitude 90.
    const double s = std::sin(lat) * std::sin(dec) + std::cos(lat) * std::cos(dec) * std::cos(hour_angle);
    // Rounding can push s just past ±1, where asin would return NaN.
    return std::asin(std::clamp(s, -1.0, 1.0)) / kRad;
}

double SeparationDeg(const Pointing& a, const Pointing& b) {
    const double d1 = a.dec_deg * kRad, d2 = b.dec_deg * kRad;
    const double dra = (a.ra_hours - b.ra_hours) * 15.0 * kRad;
    // Spherical law of cosines: two points on the equator one hour of right ascension apart are 15
    // degrees apart.
    const double c = std::sin(d1) * std::sin(d2) + std::cos(d1) * std::cos(d2) * std::cos(dra);
    // Clamped as in AltitudeDeg(), so acos never sees rounding past ±1.
    return std::acos(std::clamp(c, -1.0, 1.0)) / kRad;
}

}  // namespace sim
