// Header texts holding quotes: a quote is written as two quotes in the FITS
// cards and in the settings file's cards, the closing quote never passes
// column 80, and two quotes read back as one. Texts without quotes keep their
// bytes.
#include <fitsio.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "files/fits.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace {

using namespace files_test;

std::string padded(const std::string& text) {
    std::string c = text;
    c.resize(80, ' ');
    return c;
}

// One text through the OBSERVER card: what the card holds and what comes back.
struct CardCase {
    const char* what;
    std::string text;
    std::string card;   // the card's text up to its last non-blank column
    std::string back;   // the text read back
    bool fits_standard; // a valid FITS string that cfitsio can read
};

std::vector<CardCase> card_cases() {
    const std::string q(1, '\'');
    return {
        {"quote inside", "O'Brien", "OBSERVER= 'O''Brien'", "O'Brien", true},
        {"quote before an s", "Barnard's Star", "OBSERVER= 'Barnard''s Star'", "Barnard's Star", true},
        {"quotes at both ends", "'Quoted'", "OBSERVER= '''Quoted'''", "'Quoted'", true},
        {"only quotes", std::string(40, '\''), "OBSERVER= '" + std::string(68, '\'') + "'", std::string(34, '\''),
         true},
        {"pair at the cut", std::string(67, 'x') + q, "OBSERVER= '" + std::string(67, 'x') + "'",
         std::string(67, 'x'), true},
        {"pair just fits", std::string(66, 'x') + q + "y", "OBSERVER= '" + std::string(66, 'x') + "'''",
         std::string(66, 'x') + q, true},
        {"no quotes", "A. Observer", "OBSERVER= 'A. Observer'", "A. Observer", true},
        {"no quotes, 69 characters", std::string(69, 'o'), "OBSERVER= '" + std::string(69, 'o'),
         std::string(69, 'o'), false},
    };
}

// One text through the four HISTORY cards: their values and what comes back.
struct LongCase {
    const char* what;
    std::string text;
    std::vector<std::string> pieces;   // each card's value between its quotes
    std::string back;
};

std::vector<LongCase> long_cases() {
    const std::string a67(67, 'a'), b(100, 'b'), c(50, 'c');
    const std::string mixed = a67 + "'" + b + "'" + c;   // 219 characters, quotes at a piece's end
    auto to255 = [](std::string s) {
        s.resize(255, ' ');
        return s;
    };
    return {
        {"one quote", "It's a test",
         {"It''s a test" + std::string(56, ' '), std::string(68, ' '), std::string(68, ' '), std::string(68, ' ')},
         to255("It's a test")},
        {"pairs at the cuts", mixed,
         {a67, "''" + std::string(66, 'b'), std::string(34, 'b') + "''" + std::string(32, 'c'),
          std::string(18, 'c') + std::string(50, ' ')},
         to255(mixed)},
        {"only quotes", std::string(255, '\''),
         {std::string(68, '\''), std::string(68, '\''), std::string(68, '\''), std::string(68, '\'')},
         std::string(136, '\'')},
        {"no quotes", "Plain history",
         {"Plain history" + std::string(55, ' '), std::string(68, ' '), std::string(68, ' '), std::string(68, ' ')},
         to255("Plain history")},
    };
}

using FitsQuotes = FilesTest;

int save_with(const std::string& path, const char* obs, const char* his) {
    return SaveFITSFile(path, *image.fred3, "M 42", obs, "2025-03-21", "C8", "Halvorn CCD", "", his, 0);
}

std::string card_at(const Bytes& b, std::size_t offset) {
    return std::string(b.begin() + static_cast<long>(offset), b.begin() + static_cast<long>(offset) + 80);
}

TEST_F(FitsQuotes, TextCardsInAFitsFile) {
    set_geometry(true);
    fill_plane(*image.fred3, 3);
    for (const CardCase& c : card_cases()) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("q.fit");
        ASSERT_EQ(save_with(path, c.text.c_str(), ""), 0);
        const Bytes b = read_bytes(path);
        EXPECT_EQ(card_at(b, 8 * 80), padded(c.card));   // card 9, OBSERVER

        ClearFITSInfo();
        ASSERT_EQ(LoadFITSFile(path, 3, *image.fred3), 0);
        EXPECT_EQ(std::string(FITS_Obs), c.back);
        EXPECT_EQ(std::string(FITS_Obj), "M 42");

        if (!c.fits_standard) continue;
        fitsfile* f = nullptr;
        int status = 0;
        ASSERT_EQ(fits_open_file(&f, path.c_str(), READONLY, &status), 0) << status;
        char value[FLEN_VALUE] = {};
        fits_read_key(f, TSTRING, "OBSERVER", value, nullptr, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(std::string(value), c.back);
        fits_close_file(f, &status);
    }
}

TEST_F(FitsQuotes, TextCardsInTheSettingsFile) {
    const std::string ini = settings_host_path(ini_file);
    const std::size_t offset = static_cast<std::size_t>(settings_field("FITS_Obs")->offset);
    for (const CardCase& c : card_cases()) {
        SCOPED_TRACE(c.what);
        fits_copy_text(FITS_Obs, sizeof FITS_Obs, c.text);
        ASSERT_EQ(SaveINIFile(ini_file), 0);
        const Bytes b = read_bytes(ini);
        ASSERT_EQ(b.size(), static_cast<std::size_t>(kSettingsRecordSize));
        EXPECT_EQ(card_at(b, offset), padded(c.card));

        FITS_Obs[0] = '\0';
        ASSERT_EQ(LoadINIFile(ini_file), 0);
        EXPECT_EQ(std::string(FITS_Obs), c.back);
    }
}

TEST_F(FitsQuotes, HistoryPiecesInAFitsFileAndTheSettingsFile) {
    set_geometry(true);
    fill_plane(*image.fred3, 3);
    const std::string ini = settings_host_path(ini_file);
    const std::size_t his_offset = static_cast<std::size_t>(settings_field("FITS_His")->offset);
    for (const LongCase& c : long_cases()) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("h.fit");
        ASSERT_EQ(save_with(path, "", c.text.c_str()), 0);
        fits_copy_text(FITS_His, sizeof FITS_His, c.text);
        ASSERT_EQ(SaveINIFile(ini_file), 0);
        const Bytes fits = read_bytes(path);
        const Bytes settings = read_bytes(ini);
        for (int k = 0; k < 4; ++k) {
            const std::string expect = padded("HISTORY = '" + c.pieces[static_cast<std::size_t>(k)] + "'");
            EXPECT_EQ(card_at(fits, static_cast<std::size_t>(27 + k) * 80), expect) << "FITS piece " << k;
            EXPECT_EQ(card_at(settings, his_offset + static_cast<std::size_t>(k) * 80), expect)
                << "settings piece " << k;
        }

        ClearFITSInfo();
        ASSERT_EQ(LoadFITSFile(path, 3, *image.fred3), 0);
        EXPECT_EQ(std::string(FITS_His), c.back) << "from the FITS file";
        FITS_His[0] = '\0';
        ASSERT_EQ(LoadINIFile(ini_file), 0);
        EXPECT_EQ(std::string(FITS_His), c.back) << "from the settings file";
    }
}

// A file written before quotes were doubled holds a lone quote inside the
// value: the text still ends there, as it always did.
TEST_F(FitsQuotes, ALoneQuoteStillEndsTheText) {
    char card[80];
    std::memcpy(card, padded("OBSERVER= 'O'Brien'").data(), 80);
    EXPECT_EQ(fits_card_value(card), "O");
    std::memcpy(card, padded("OBSERVER= 'two '''' quotes'").data(), 80);
    EXPECT_EQ(fits_card_value(card), "two '' quotes");
    // A quote in column 80 is a closing quote, not half of a pair.
    std::memcpy(card, ("OBSERVER= '" + std::string(68, 'z') + "'").data(), 80);
    EXPECT_EQ(fits_card_value(card), std::string(68, 'z'));
}

}  // namespace
