// The simulated mount's own small catalogue and its view of the sky: a few
// Messier and NGC objects, a star list, and the planets (numbers 901 ... 909 of
// the star list, at fixed places, since the simulated sky does not move them),
// and the altitude of a place at the simulated site and time.
#pragma once

#include <string>
#include <vector>

#include "sim/mount_model.h"

namespace sim {

struct CatalogueObject {
    char list = 'M';    // 'M' Messier, 'C' NGC, 'S' the star list (planets included)
    int number = 0;
    const char* text = "";   // the mount's short description
    double ra_hours = 0.0;
    double dec_deg = 0.0;
};

const std::vector<CatalogueObject>& Catalogue();
// The object of that list and number; null when the catalogue has none.
const CatalogueObject* FindObject(char list, int number);

// Local sidereal time in hours at `elapsed_ms` after a start at start_lst_hours.
double SiderealHours(double start_lst_hours, double elapsed_ms);
// Altitude in degrees of `p` seen from latitude `latitude_deg` at sidereal time `lst_hours`.
double AltitudeDeg(const Pointing& p, double latitude_deg, double lst_hours);
// Angle in degrees between two places on the sky.
double SeparationDeg(const Pointing& a, const Pointing& b);

}  // namespace sim
