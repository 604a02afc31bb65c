// The sky behind the INDI go-to: the Messier table against a second catalogue,
// NGC lookup (the Messier numbers and an installed catalogue file), precession against a worked example and against libnova, and the
// planets against published places.
#include <gtest/gtest.h>
#include <libnova/precession.h>
#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "indiclient/sky.h"
#include "support/scratch_dir.h"

namespace {

// Separation of two places in minutes of arc (small-angle form, good to a
// fraction of a minute at these distances).
double separation_arcmin(double ra1_h, double dec1, double ra2_h, double dec2) {
    double dra = (ra1_h - ra2_h) * 15.0;
    if (dra > 180) dra -= 360;
    if (dra < -180) dra += 360;
    const double cosd = std::cos((dec1 + dec2) / 2 * M_PI / 180);
    return std::hypot(dra * cosd, dec1 - dec2) * 60.0;
}

double hms(int h, int m, double s) { return h + m / 60.0 + s / 3600.0; }
double dms(int d, int m, double s) { return (d < 0 ? -1 : 1) * (std::abs(d) + m / 60.0 + s / 3600.0); }

// OpenNGC's Messier objects (tests/data/sky/openngc_messier.csv): an
// independent catalogue, made from other sources than the table's.
TEST(MessierTable, AgreesWithOpenNgcWithinFiveArcminutes) {
    std::ifstream f(std::string(HVK_TEST_DATA) + "/sky/openngc_messier.csv");
    ASSERT_TRUE(f) << "the second catalogue is missing";
    std::string line;
    std::set<int> seen;
    double worst = 0;
    int worst_number = 0;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] < '0' || line[0] > '9') continue;
        std::istringstream in(line);
        std::string number, ra, dec, id;
        std::getline(in, number, ',');
        std::getline(in, ra, ',');
        std::getline(in, dec, ',');
        std::getline(in, id, ',');
        const int n = std::stoi(number);
        seen.insert(n);
        const auto j2000 = sky::messier_j2000(n);
        ASSERT_TRUE(j2000) << "M" << n;
        const double sep = separation_arcmin(j2000->ra_hours, j2000->dec_degrees, std::stod(ra) / 15.0, std::stod(dec));
        EXPECT_LT(sep, 5.0) << "M" << n << " is " << sep << "' from the catalogue's place";
        if (sep > worst) worst = sep, worst_number = n;
        // The NGC numbers agree where the catalogue gives one.
        const int ngc = sky::messier_table()[static_cast<std::size_t>(n - 1)].ngc;
        if (id.rfind("NGC", 0) == 0) {
            EXPECT_EQ(ngc, std::stoi(id.substr(3))) << "M" << n;
        } else {
            EXPECT_EQ(ngc, 0) << "M" << n << " has no NGC number in the catalogue (" << id << ")";
        }
    }
    EXPECT_EQ(seen.size(), 110u) << "the catalogue file should hold every Messier object";
    RecordProperty("worst_arcmin", std::to_string(worst) + " (M" + std::to_string(worst_number) + ")");
}

TEST(MessierTable, NumbersInOrderAndPlacesInRange) {
    const auto& table = sky::messier_table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].number, static_cast<int>(i + 1));
        EXPECT_GE(table[i].ra_hours, 0.0);
        EXPECT_LT(table[i].ra_hours, 24.0);
        EXPECT_LE(std::fabs(table[i].dec_degrees), 90.0);
    }
    for (int n : {0, -1, 111, 1000}) EXPECT_FALSE(sky::messier_j2000(n)) << n;
}

// A catalogue file as the planetarium's data package lays it out (the table
// `cat`, the identifier "NGC7000" and, for split objects, "NGC0061A"),
// written with SQLite in a scratch folder.
class NgcCatalogueFile : public ::testing::Test {
protected:
    void SetUp() override {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "ngc.kscat").c_str(), &db), SQLITE_OK);
        const char* sql =
            "CREATE TABLE cat(hash, oid, type INT, ra REAL, dec REAL, magnitude REAL, name TEXT, long_name TEXT,"
            " catalog_identifier TEXT);"
            "INSERT INTO cat(ra, dec, name, catalog_identifier) VALUES (314.821416666667, 44.5287777777778,"
            " 'NGC 7000', 'NGC7000');"
            "INSERT INTO cat(ra, dec, name, catalog_identifier) VALUES (4.2, -6.2, 'NGC 61B', 'NGC0061B');"
            "INSERT INTO cat(ra, dec, name, catalog_identifier) VALUES (4.1, -6.1, 'NGC 61A', 'NGC0061A');"
            "INSERT INTO cat(ra, dec, name, catalog_identifier) VALUES (NULL, NULL, 'NGC 5', 'NGC0005');"
            "INSERT INTO cat(ra, dec, name, catalog_identifier) VALUES (10.68, 41.27, 'M 31', 'NGC0224');";
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_close(db);
        std::ofstream((dir / "not_a_database").string()) << "plain text, not SQLite\n";
    }
    std::string File(const char* name) const { return (dir / name).string(); }
    ScratchDir dir{"hvk_ngc"};
};

TEST_F(NgcCatalogueFile, NumbersLookedUpWithTheLimitNamedOtherwise) {
    struct Case {
        const char* name;
        int number;
        const char* catalogue;
        bool found;
        double ra_hours, dec;
        const char* says;   // the lookup's name, or a piece of its message
    };
    const Case cases[] = {
        {"a Messier NGC number needs no file", 224, "missing", true, 0.711667, 41.2667, "NGC 224 (M31)"},
        {"from the file", 7000, "ngc.kscat", true, 20.98809, 44.52878, "NGC 7000"},
        {"the first part of a split object", 61, "ngc.kscat", true, 4.1 / 15, -6.1, "NGC 61"},
        {"not in the file", 6, "ngc.kscat", false, 0, 0, "NGC 6 is not in the NGC catalogue "},
        {"no place in the file", 5, "ngc.kscat", false, 0, 0, "NGC 5 is not in the NGC catalogue "},
        {"no file: the limit named", 7000, "missing", false, 0, 0,
         "is not known here: only the NGC numbers of Messier objects are, unless Debian's kstars-data"},
        {"a file that is no catalogue", 7000, "not_a_database", false, 0, 0, "only the NGC numbers of Messier objects"},
        {"beyond the catalogue", 7841, "ngc.kscat", false, 0, 0, "NGC 7841 does not exist"},
        {"zero", 0, "ngc.kscat", false, 0, 0, "NGC 0 does not exist"},
        {"negative", -224, "ngc.kscat", false, 0, 0, "NGC -224 does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sky::NgcLookup r = sky::ngc_j2000(c.number, File(c.catalogue));
        EXPECT_EQ(r.found, c.found);
        if (c.found) {
            EXPECT_EQ(r.name, c.says);
            EXPECT_TRUE(r.message.empty());
            EXPECT_NEAR(r.j2000.ra_hours, c.ra_hours, 0.001);
            EXPECT_NEAR(r.j2000.dec_degrees, c.dec, 0.001);
        } else {
            EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        }
    }
    const auto m31 = *sky::messier_j2000(31);
    const auto ngc224 = sky::ngc_j2000(224, File("missing")).j2000;
    EXPECT_DOUBLE_EQ(ngc224.ra_hours, m31.ra_hours);
    EXPECT_DOUBLE_EQ(ngc224.dec_degrees, m31.dec_degrees);
}

// Theta Persei from J2000.0 to 2028 November 13.19 TD, its proper motion
// already applied, as in the worked example of Meeus, Astronomical Algorithms
// (2nd ed.), example 21.b: 2h 46m 11.331s, +49° 20' 54.54".
TEST(Precession, WorkedExample) {
    const sky::Equatorial start{hms(2, 44, 12.975), dms(49, 13, 39.90)};
    const sky::Equatorial got = sky::precess(start, sky::kJ2000, 2462088.69);
    EXPECT_NEAR(got.ra_hours, hms(2, 46, 11.331), 0.01 / 3600);      // 0.01 s of time
    EXPECT_NEAR(got.dec_degrees, dms(49, 20, 54.54), 0.1 / 3600);    // 0.1"
}

TEST(Precession, AgreesWithLibnovaAndReturns) {
    const sky::Equatorial places[] = {{0.7117, 41.27}, {5.5, -20.25}, {12.0, 0.0}, {18.6, 89.5}, {23.99, -80.0}};
    for (const double to : {2451545.0 + 365.25 * 26, 2451545.0 - 365.25 * 50, 2451545.0 + 365.25 * 100}) {
        for (const sky::Equatorial& p : places) {
            const sky::Equatorial got = sky::precess(p, sky::kJ2000, to);
            ln_equ_posn in{p.ra_hours * 15, p.dec_degrees}, out{};
            ln_get_equ_prec2(&in, sky::kJ2000, to, &out);
            EXPECT_LT(separation_arcmin(got.ra_hours, got.dec_degrees, out.ra / 15, out.dec), 0.05)
                << p.ra_hours << " " << p.dec_degrees << " to " << to;
            const sky::Equatorial back = sky::precess(got, to, sky::kJ2000);
            EXPECT_LT(separation_arcmin(back.ra_hours, back.dec_degrees, p.ra_hours, p.dec_degrees), 0.001);
        }
    }
    // No time, no change.
    const sky::Equatorial same = sky::precess({3.25, 12.5}, sky::kJ2000, sky::kJ2000);
    EXPECT_DOUBLE_EQ(same.ra_hours, 3.25);
    EXPECT_NEAR(same.dec_degrees, 12.5, 1e-12);
}

TEST(Planets, AgreeWithPublishedPlaces) {
    // Venus on 1992 December 20, 0h TD: apparent 21h 04m 41.454s, -18° 53' 16.84"
    // (Meeus, example 33.a). The program's places are geometric, without
    // nutation and aberration, so they agree to well under a minute of arc.
    const auto venus = sky::planet_of_date(2, 2448976.5);
    ASSERT_TRUE(venus);
    EXPECT_LT(separation_arcmin(venus->ra_hours, venus->dec_degrees, hms(21, 4, 41.454), dms(-18, 53, 16.84)), 0.6);
    // Pluto on 1992 October 13, 0h TD: astrometric J2000 15h 31m 43.8s, -4° 27' 29"
    // (Meeus, example 37.a); the program gives it at the equinox of the date.
    const auto pluto = sky::planet_of_date(9, 2448908.5);
    ASSERT_TRUE(pluto);
    const sky::Equatorial pluto2000 = sky::precess(*pluto, 2448908.5, sky::kJ2000);
    EXPECT_LT(separation_arcmin(pluto2000.ra_hours, pluto2000.dec_degrees, hms(15, 31, 43.8), dms(-4, 27, 29)), 0.1);
    // Of the date, not J2000: seven years of precession lie between them.
    EXPECT_GT(separation_arcmin(pluto->ra_hours, pluto->dec_degrees, pluto2000.ra_hours, pluto2000.dec_degrees), 3.0);
}

TEST(Planets, EveryPlanetHasANameAndAPlaceAndTheEarthHasNone) {
    const double jd = sky::julian_day(1767225600);   // 2026-01-01 00:00 UT
    EXPECT_DOUBLE_EQ(jd, 2461041.5);
    for (int place : {1, 2, 4, 5, 6, 7, 8, 9}) {
        const auto p = sky::planet_of_date(place, jd);
        ASSERT_TRUE(p) << place;
        EXPECT_FALSE(sky::planet_name(place).empty());
        // The planets keep near the ecliptic: within 30° of the equator, Pluto included.
        EXPECT_LT(std::fabs(p->dec_degrees), 30.0) << sky::planet_name(place);
    }
    for (int place : {0, 3, 10, -1}) {
        EXPECT_FALSE(sky::planet_of_date(place, jd)) << place;
        EXPECT_TRUE(sky::planet_name(place).empty()) << place;
    }
}

TEST(PlaceText, RoundsAndSigns) {
    EXPECT_EQ(sky::place_text({0.7117, 41.2667}), "RA 00h 42.7m  Dec +41 deg 16'");
    EXPECT_EQ(sky::place_text({23.9999, -0.004}), "RA 00h 00.0m  Dec +00 deg 00'");
    EXPECT_EQ(sky::place_text({5.5, -0.5}), "RA 05h 30.0m  Dec -00 deg 30'");
}

}  // namespace
