/*
 * Looks up one NGC number in an SQLite catalogue file opened read-only, giving its J2000 place or
 * why the file could not be used. Each call opens, queries and closes the database, so no handle
 * is kept between lookups.
 */
#include "indiclient/ngc_catalogue.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>

namespace sky {

CatalogueHit ngc_from_catalogue(const std::string& path, int number) {
    CatalogueHit hit;
    struct stat st {};
    // Numbers outside 1 to 9999 give an empty hit with no error and readable false. The range also
    // keeps the formatted identifiers well inside their 16-byte buffers.
    if (number < 1 || number > 9999) return hit;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        hit.error = path + " is not installed";
        return hit;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        hit.error = path + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
        sqlite3_close(db);
        return hit;
    }
    sqlite3_busy_timeout(db, 500);
    sqlite3_stmt* query = nullptr;
    // Number 224 binds as NGC0224 and NGC0224A. Ordering by identifier puts the plain entry first,
    // so the A component is taken only when the plain one is absent.
    const char* sql = "SELECT ra, dec FROM cat WHERE catalog_identifier = ?1 OR catalog_identifier = ?2 "
                      "ORDER BY catalog_identifier LIMIT 1";
    if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) != SQLITE_OK) {
        hit.error = path + " is not an NGC catalogue the program can read (" + sqlite3_errmsg(db) + ")";
        sqlite3_close(db);
        return hit;
    }
    hit.readable = true;
    char id[16], first[16];
    std::snprintf(id, sizeof id, "NGC%04d", number);
    std::snprintf(first, sizeof first, "NGC%04dA", number);
    sqlite3_bind_text(query, 1, id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(query, 2, first, -1, SQLITE_TRANSIENT);
    const int step = sqlite3_step(query);
    if (step == SQLITE_ROW && sqlite3_column_type(query, 0) != SQLITE_NULL &&
        sqlite3_column_type(query, 1) != SQLITE_NULL) {
        const double ra_deg = sqlite3_column_double(query, 0), dec = sqlite3_column_double(query, 1);
        if (ra_deg >= 0 && ra_deg < 360 && dec >= -90 && dec <= 90) {
            hit.found = true;
            // The table stores right ascension in degrees, so 10.68 becomes 0.712 hours.
            hit.j2000 = {ra_deg / 15.0, dec};
        }
    } else if (step != SQLITE_ROW && step != SQLITE_DONE) {
        hit.readable = false;
        hit.error = path + ": " + sqlite3_errmsg(db);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return hit;
}

}  // namespace sky
