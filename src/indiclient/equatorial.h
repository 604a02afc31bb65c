// A place in the sky as the catalogues and the mount give it.
#pragma once

namespace sky {

// Right ascension in hours (0 ≤ ra < 24) and declination in degrees.
struct Equatorial {
    double ra_hours = 0;
    double dec_degrees = 0;
};

}  // namespace sky
