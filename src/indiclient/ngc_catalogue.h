// The whole NGC catalogue, where a planetarium's data package has installed
// one the program can read: the OpenNGC table of Debian's kstars-data
// (an SQLite file). The program does not need it; without it, NGC numbers
// outside the Messier catalogue are refused with a message that says so.
#pragma once

#include <string>

#include "indiclient/equatorial.h"

namespace sky {

// Where Debian's kstars-data package puts it.
constexpr const char* kInstalledNgcCatalogue = "/usr/share/kstars/OpenNGC.kscat";

struct CatalogueHit {
    bool found = false;
    Equatorial j2000;
    bool readable = false;   // the file is there and is such a catalogue
    std::string error;       // why it could not be read
};

// NGC `number` (its first component, "A", when the catalogue splits it) at
// J2000 from the catalogue file at `path`.
CatalogueHit ngc_from_catalogue(const std::string& path, int number);

}  // namespace sky
