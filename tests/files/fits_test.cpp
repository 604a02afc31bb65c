// FITS files of the program's own layout: the writer byte for byte, the two
// readers, the header-text reset, and files the program did not write.
#include <fitsio.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "files/fits.h"
#include "file_test_support.h"

namespace {

using namespace files_test;

// ---- The expected header, built from the layout rules ----
std::string card(const std::string& text) {
    // Every card is exactly 80 columns: longer text is cut and shorter text is filled with blanks.
    std::string c = text.substr(0, 80);
    c.resize(80, ' ');
    return c;
}
// The keyword argument already ends in the opening quote. With the 11-column keyword, a
// 67-character value puts the closing quote in column 79 and a 68-character one puts it in column
// 80. A longer value is cut by card(), so its closing quote is lost.
std::string text_card(const std::string& keyword, const std::string& value) { return card(keyword + value + "'"); }
// Appends the value in the form four blanks then %11.10E to a 9-column keyword. For example,
// 0.0232 gives "    2.3200000000E-02".
std::string number_card(const std::string& keyword, double v) {
    char b[64];
    std::snprintf(b, sizeof b, "    %11.10E", v);
    return card(keyword + b);
}
// The text is cut or blank-padded to 272 characters, four pieces of 68. Each piece fills its card
// exactly to a closing quote in column 80.
std::vector<std::string> pieces(const std::string& text) {
    std::string t = text.substr(0, 272);
    t.resize(272, ' ');
    return {t.substr(0, 68), t.substr(68, 68), t.substr(136, 68), t.substr(204, 68)};
}

struct Texts {
    std::string obj = "M42 Orion Nebula", obs = "A. Observer", date = "2025-03-21", tel = "C8 SCT",
                ins = "Halvorn CCD", com = "Clear sky, some wind", his = "Taken with the binned readout";
};

// Header values that the expected header reads straight from the globals rather than from the save
// arguments. All 15 process entries are cleared first, so the unset ones come out as empty HISTORY
// cards.
void set_header_globals() {
    std::strcpy(FITS_Src, "Backyard Observatory");
    std::strcpy(FITS_Time, "21:04:09");
    std::strcpy(FITS_Filter, "Red");
    FITS_Pixwidth = 0.0232;
    FITS_Pixheight = 0.0224;
    FITS_Exptime = 30.0;
    FITS_Focallen = 80.0;
    FITS_Aperture = 50.27;
    std::memset(process_info, 0, sizeof process_info);
    std::strcpy(process_info[0], "Dark Frame Subtracted");
    std::strcpy(process_info[1], "Flatfield Applied");
}

// The cards in order are: five structure cards, seven text cards, 15 process HISTORY cards (cards
// 13 to 27), four history pieces (28 to 31), four comment pieces (32 to 35), and the number cards
// from BZERO (36) to APERTURE (43). FILTER is card 44 and END is card 45.
std::string expected_header(const Texts& t, bool eight) {
    std::vector<std::string> c;
    c.push_back(card("SIMPLE  =                    T /"));
    c.push_back(card(eight ? "BITPIX  =                    8 /" : "BITPIX  =                   16 /"));
    c.push_back(card("NAXIS   =                    2 /"));
    char b[80];
    // Three-digit sizes such as 376 or 752 end in column 30, where the damage cases below and the
    // geometry check at the end look for them.
    std::snprintf(b, sizeof b, "NAXIS1  =                  %d /", width1);
    c.push_back(card(b));
    std::snprintf(b, sizeof b, "NAXIS2  =                  %d /", height1);
    c.push_back(card(b));
    c.push_back(text_card("OBJECT  = '", t.obj));
    c.push_back(text_card("TELESCOP= '", t.tel));
    c.push_back(text_card("INSTRUME= '", t.ins));
    c.push_back(text_card("OBSERVER= '", t.obs));
    c.push_back(text_card("ORIGIN  = '", FITS_Src));
    c.push_back(text_card("DATE-OBS= '", t.date));
    c.push_back(text_card("TIME-OBS= '", FITS_Time));
    for (int i = 0; i < 15; ++i) c.push_back(text_card("HISTORY = '", process_info[i]));
    for (const auto& p : pieces(t.his)) c.push_back(text_card("HISTORY = '", p));
    for (const auto& p : pieces(t.com)) c.push_back(text_card("COMMENT = '", p));
    // Only the signed 16-bit format shifts samples by 32768. The unsigned format and 8-bit files
    // store values as they are, with BZERO 0.
    c.push_back(card(FITS_SBIG || eight ? "BZERO   =   +0.0000000000E+00" : "BZERO   =   +3.2768000000E+04"));
    c.push_back(card("BSCALE  =   +1.0000000000E+00"));
    c.push_back(number_card("PIXWIDTH=", FITS_Pixwidth));
    c.push_back(number_card("PIXHEIGH=", FITS_Pixheight));
    c.push_back(card(eight ? "SATURATE=                  255" : "SATURATE=                65535"));
    c.push_back(number_card("EXPTIME =", FITS_Exptime));
    c.push_back(number_card("FOCALLEN=", FITS_Focallen));
    c.push_back(number_card("APERTURE=", FITS_Aperture));
    c.push_back(text_card("FILTER  = '", FITS_Filter));
    c.push_back(card("END"));
    while (c.size() < 72) c.push_back(card(""));
    std::string all;
    for (const auto& x : c) all += x;
    return all;
}

// A nonzero eight selects the 8-bit format. The frame always comes from image.fred3.
int save(const std::string& path, const Texts& t, int eight) {
    return SaveFITSFile(path, *image.fred3, t.obj.c_str(), t.obs.c_str(), t.date.c_str(), t.tel.c_str(),
                        t.ins.c_str(), t.com.c_str(), t.his.c_str(), eight);
}

using Fits = FilesTest;

// The BZERO card is written as fixed text, whose value reads the same as the
// number format gives; the expected header checks that too.
TEST(FitsNumbers, FormatIsFourBlanksThenElevenTenE) {
    EXPECT_EQ(fits_number(0.0232), "    2.3200000000E-02");
    EXPECT_EQ(fits_number(32768.0), "    3.2768000000E+04");
    EXPECT_EQ(fits_number(0.0), "    0.0000000000E+00");
    for (double v : {0.0232, 0.0224, 30.0, 1e-300, 12345.678, -3.5}) {
        char b[64];
        std::snprintf(b, sizeof b, "    %11.10E", v);
        EXPECT_EQ(fits_number(v), b) << v;
    }
    // The second argument is the field length. Leading blanks and a sign are taken, reading stops
    // at the first character that is not part of a number, and text with no number gives 0.
    EXPECT_DOUBLE_EQ(fits_parse_number("2.3200000000E-02", 16), 0.0232);
    EXPECT_DOUBLE_EQ(fits_parse_number("  +5.5xyz", 9), 5.5);
    EXPECT_EQ(fits_parse_number("garbage", 7), 0.0);
}

// Binned: 5760 + 376·290·2 = 223840, rounded to 224640. Full: 5760 + 752·580·2 = 878080, rounded
// to 305 blocks, or 878400.
TEST_F(Fits, SixteenBitFilesOfBothGeometriesAndFormatsAreExactAndReloadBitIdentically) {
    struct Case {
        bool binned;
        int sbig;
        long size;
    };
    for (const Case k : {Case{true, 0, 224640}, Case{true, 1, 224640}, Case{false, 0, 878400},
                         Case{false, 1, 878400}}) {
        SCOPED_TRACE(std::string(k.binned ? "binned" : "full") + (k.sbig ? " unsigned" : " signed"));
        set_geometry(k.binned);
        fill_plane(*image.fred3, 7);
        set_header_globals();
        FITS_SBIG = k.sbig;
        const Texts t;
        const std::string path = Path("frame.fit");
        ASSERT_EQ(save(path, t, 0), 0);
        const Bytes b = read_bytes(path);
        ASSERT_EQ(static_cast<long>(b.size()), k.size);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 5760), expected_header(t, false));
        const long n = static_cast<long>(width1) * height1;
        // Subtracting 32768 modulo 65536 gives the same stored value as adding it.
        const unsigned offset = k.sbig ? 0 : 32768;
        long wrong = 0;
        for (long i = 0; i < n; ++i) {
            const unsigned stored = (sample_at(i, 7) - offset) & 0xFFFF;
            wrong += b[5760 + 2 * i] != (stored >> 8) || b[5761 + 2 * i] != (stored & 0xFF);
        }
        EXPECT_EQ(wrong, 0);
        // The tail of the last data block holds only zero bytes.
        for (long i = 5760 + 2 * n; i < k.size; ++i) ASSERT_EQ(b[i], 0) << i;

        // Reload into a cleared plane with the other geometry and cleared texts.
        std::memset(image_int, 0, sizeof image_int);
        // The geometry and FITS_SBIG are flipped before loading. The checks that follow prove that
        // LoadFITSFile sets both from the file, not from the current state.
        set_geometry(!k.binned);
        ClearFITSInfo();
        FITS_SBIG = 1 - k.sbig;
        ASSERT_EQ(LoadFITSFile(path, 3, *image.fred3), 0);
        EXPECT_EQ(binned, k.binned ? 1 : 0);
        EXPECT_EQ(binned21, k.binned ? 0 : 1);
        EXPECT_EQ(width1, k.binned ? 376 : 752);
        EXPECT_EQ(FITS_SBIG, k.sbig);
        for (long i = 0; i < n; ++i) ASSERT_EQ(image_int[i], sample_at(i, 7)) << i;
        EXPECT_STREQ(FITS_Obj, t.obj.c_str());
        EXPECT_STREQ(FITS_Obs, t.obs.c_str());
        EXPECT_STREQ(FITS_Tel, t.tel.c_str());
        EXPECT_STREQ(FITS_Date, t.date.c_str());
        EXPECT_STREQ(FITS_Time, "21:04:09");
        EXPECT_STREQ(FITS_Src, "Backyard Observatory");
        EXPECT_STREQ(FITS_Filter, "Red");
        EXPECT_STREQ(process_info[0], "Dark Frame Subtracted");
        EXPECT_STREQ(process_info[1], "Flatfield Applied");
        EXPECT_STREQ(process_info[2], "");
        EXPECT_DOUBLE_EQ(FITS_Pixwidth, 0.0232);
        EXPECT_DOUBLE_EQ(FITS_Pixheight, 0.0224);
        EXPECT_DOUBLE_EQ(FITS_Exptime, 30.0);
        EXPECT_DOUBLE_EQ(FITS_Aperture, 50.27);
    }
}

TEST_F(Fits, SignedFormatStoresZeroAs8000AndFullScaleAs7FFF) {
    // Zero and full scale are the two samples the signed shift maps to the ends of the stored
    // range.
    image_int[0] = 0;
    image_int[1] = 65535;
    for (int sbig : {0, 1}) {
        FITS_SBIG = sbig;
        ASSERT_EQ(save(Path("f.fit"), Texts{}, 0), 0);
        const Bytes b = read_bytes(Path("f.fit"));
        // Signed: 0 becomes 0x8000 and 65535 becomes 0x7FFF, big-endian. Unsigned: the samples are
        // stored unchanged.
        const Bytes expect = sbig ? Bytes{0x00, 0x00, 0xFF, 0xFF} : Bytes{0x80, 0x00, 0x7F, 0xFF};
        EXPECT_EQ(Bytes(b.begin() + 5760, b.begin() + 5764), expect) << sbig;
    }
}

TEST_F(Fits, EightBitFilesHoldHighBytesAndNoReaderTakesThem) {
    struct Case {
        bool binned;
        long size;
    };
    // Binned: 5760 + 109040 = 114800, rounded to 40 blocks (115200). Full: 5760 + 436160 = 441920,
    // rounded to 154 blocks (443520).
    for (const Case k : {Case{true, 115200}, Case{false, 443520}}) {
        set_geometry(k.binned);
        fill_plane(*image.fred3, 3);
        set_header_globals();
        ASSERT_EQ(save(Path("e.fit"), Texts{}, 1), 0);
        const Bytes b = read_bytes(Path("e.fit"));
        ASSERT_EQ(static_cast<long>(b.size()), k.size);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 5760), expected_header(Texts{}, true));
        const long n = static_cast<long>(width1) * height1;
        // Each 8-bit pixel is the sample's high byte.
        for (long i = 0; i < n; ++i) ASSERT_EQ(b[5760 + i], sample_at(i, 3) >> 8) << i;
        for (long i = 5760 + n; i < k.size; ++i) ASSERT_EQ(b[i], 0);
        // Both readers reject 8-bit files with result 2.
        EXPECT_EQ(LoadFITSFile(Path("e.fit"), 3, *image.fred3), 2);
        EXPECT_EQ(trial_load(*trial.fred2, *trial.fred3, Path("e.fit")), 2);
    }
}

// The 255-character text becomes four 68-character pieces, the last cut at 255 and blank-filled.
// HISTORY pieces go to cards 28 to 31 and COMMENT pieces to cards 32 to 35. Both reload as the
// first 255 characters, blank-padded to 255.
TEST_F(Fits, HistoryAndCommentSplitIntoFourCardsAndReloadAs255Characters) {
    std::string long_text;
    for (int i = 0; i < 255; ++i) long_text += static_cast<char>('A' + i % 26);
    for (const std::string& his : {long_text, std::string("ten chars!")}) {
        Texts t;
        t.his = his;
        t.com = his;
        set_header_globals();
        ASSERT_EQ(save(Path("h.fit"), t, 0), 0);
        const Bytes b = read_bytes(Path("h.fit"));
        const auto p = pieces(his);
        for (int k = 0; k < 4; ++k) {
            // Offset 80·(27+k) is the start of card 28+k.
            EXPECT_EQ(std::string(b.begin() + 80 * (27 + k), b.begin() + 80 * (28 + k)), "HISTORY = '" + p[k] + "'");
            EXPECT_EQ(std::string(b.begin() + 80 * (31 + k), b.begin() + 80 * (32 + k)), "COMMENT = '" + p[k] + "'");
        }
        ClearFITSInfo();
        ASSERT_EQ(LoadFITSFile(Path("h.fit"), 3, *image.fred3), 0);
        std::string expect = his;
        expect.resize(255, ' ');
        EXPECT_EQ(std::string(FITS_His), expect);
        EXPECT_EQ(std::string(FITS_Com), expect);
    }
}

TEST_F(Fits, TextsOf67CharactersCloseInColumn79AndLongerOnesAreCutAtColumn80) {
    Texts t;
    t.obj = std::string(67, 'x');
    t.tel = std::string(75, 'y');
    std::memset(process_info, 0, sizeof process_info);
    ASSERT_EQ(save(Path("t.fit"), t, 0), 0);
    const Bytes b = read_bytes(Path("t.fit"));
    // Card 6 holds OBJECT. A 67-character value closes at index 78, leaving column 80 blank.
    const std::string obj(b.begin() + 5 * 80, b.begin() + 6 * 80);
    EXPECT_EQ(obj[78], '\'');
    EXPECT_EQ(obj[79], ' ');
    const std::string tel(b.begin() + 6 * 80, b.begin() + 7 * 80);
    // A 75-character value is cut to 69 characters, ending in column 80 with no closing quote.
    EXPECT_EQ(tel, "TELESCOP= '" + std::string(69, 'y'));
    // Card 15 is process_info[2], which is empty here, so it reads as two quotes with nothing
    // between them.
    const std::string empty_history(b.begin() + 14 * 80, b.begin() + 15 * 80);
    EXPECT_EQ(empty_history, card("HISTORY = ''"));
}

TEST_F(Fits, CfitsioReadsThePixelValuesBack) {
    struct Case {
        bool binned;
        int sbig, eight;
    };
    // 16-bit files in the signed format (the unsigned one stores samples above
    // 32767 as FITS reads negative numbers), and 8-bit files of either.
    for (const Case k : {Case{true, 0, 0}, Case{false, 0, 0}, Case{true, 0, 1}, Case{false, 1, 1}}) {
        const bool is_binned = k.binned;
        SCOPED_TRACE(std::string(is_binned ? "binned" : "full") + (k.sbig ? " unsigned" : " signed") +
                     (k.eight ? " 8-bit" : ""));
        set_geometry(is_binned);
        fill_plane(*image.fred3, 11);
        set_header_globals();
        FITS_SBIG = k.sbig;
        ASSERT_EQ(save(Path("c.fit"), Texts{}, k.eight), 0);
        // Whole 2880-byte blocks and nothing after the data's last one.
        const std::size_t size = read_bytes(Path("c.fit")).size();
        EXPECT_EQ(size % 2880, 0u);
        // For example, binned 16-bit data of 218080 bytes rounds up to 218880, plus 5760 gives
        // 224640.
        const std::size_t data = static_cast<std::size_t>(width1) * height1 * (k.eight ? 1 : 2);
        EXPECT_EQ(size, 5760 + (data + 2879) / 2880 * 2880);
        fitsfile* f = nullptr;
        int status = 0;
        ASSERT_EQ(fits_open_file(&f, Path("c.fit").c_str(), READONLY, &status), 0) << status;
        int bitpix = 0, naxis = 0;
        long naxes[2] = {0, 0};
        fits_get_img_param(f, 2, &bitpix, &naxis, naxes, &status);
        EXPECT_EQ(bitpix, k.eight ? 8 : 16);
        EXPECT_EQ(naxes[0], width1);
        EXPECT_EQ(naxes[1], height1);
        const long n = naxes[0] * naxes[1];
        std::vector<unsigned short> px(static_cast<std::size_t>(n));
        long first[2] = {1, 1};
        int anynul = 0;
        // Read as TUSHORT, cfitsio applies BZERO, so the signed format's offset is undone and the
        // original samples come back.
        fits_read_pix(f, TUSHORT, first, n, nullptr, px.data(), &anynul, &status);
        EXPECT_EQ(status, 0);
        char object[FLEN_VALUE] = {};
        fits_read_key(f, TSTRING, "OBJECT", object, nullptr, &status);
        EXPECT_STREQ(object, "M42 Orion Nebula");
        double exptime = 0;
        fits_read_key(f, TDOUBLE, "EXPTIME", &exptime, nullptr, &status);
        EXPECT_DOUBLE_EQ(exptime, 30.0);
        // The saturation level in the values cfitsio gives, which reach it.
        double saturate = 0;
        fits_read_key(f, TDOUBLE, "SATURATE", &saturate, nullptr, &status);
        EXPECT_EQ(saturate, k.eight ? 255.0 : 65535.0);
        EXPECT_EQ(status, 0);
        fits_close_file(f, &status);
        long wrong = 0;
        for (long i = 0; i < n; ++i) {
            const unsigned expected = k.eight ? sample_at(i, 11) >> 8 : sample_at(i, 11);
            wrong += px[static_cast<std::size_t>(i)] != expected;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// trial_load fills the trial plane only when the file's geometry matches the current one. It never
// touches the FITS_* globals.
TEST_F(Fits, TrialLoadTakesRawAndFitsOfTheCurrentGeometryOnly) {
    set_geometry(true);
    fill_plane(*image.fred3, 5);
    set_header_globals();
    FITS_SBIG = 1;
    ASSERT_EQ(save(Path("b.fit"), Texts{}, 0), 0);
    write_bytes(Path("~b"), raw_bytes(376, 290, 6));
    FITS_SBIG = 0;
    std::strcpy(FITS_Obj, "kept");

    ASSERT_EQ(trial_load(*trial.fred2, *trial.fred3, Path("b.fit")), 0);
    for (long i = 0; i < 376L * 290; ++i) ASSERT_EQ(trial_int[i], sample_at(i, 5));
    // FITS_SBIG stays at the 0 set after saving, even though the file was written unsigned.
    EXPECT_EQ(FITS_SBIG, 0) << "the header never reaches the globals";
    EXPECT_STREQ(FITS_Obj, "kept");
    ASSERT_EQ(trial_load(*trial.fred2, *trial.fred3, Path("~b")), 0);
    for (long i = 0; i < 376L * 290; ++i) ASSERT_EQ(trial_int[i], sample_at(i, 6));

    // The same files while the camera is in the full geometry.
    set_geometry(false);
    // Under the full geometry, the binned FITS and the raw file of binned size are both refused
    // with 2. So is a full file under the binned geometry.
    EXPECT_EQ(trial_load(*trial.fred2, *trial.fred3, Path("b.fit")), 2);
    EXPECT_EQ(trial_load(*trial.fred2, *trial.fred3, Path("~b")), 2);
    fill_plane(*image.fred3, 8);
    ASSERT_EQ(save(Path("f.fit"), Texts{}, 0), 0);
    set_geometry(true);
    EXPECT_EQ(trial_load(*trial.fred2, *trial.fred3, Path("f.fit")), 2);
}

// The texts set here are the ones ClearFITSInfo must empty. The values set by set_header_globals
// and the three flags must survive it.
TEST_F(Fits, ClearFITSInfoEmptiesThePerImageTextsAndKeepsTheRest) {
    set_header_globals();
    std::strcpy(FITS_Obj, "o");
    std::strcpy(FITS_Obs, "o");
    std::strcpy(FITS_Tel, "t");
    std::strcpy(FITS_Date, "d");
    std::strcpy(FITS_Com, "c");
    std::strcpy(FITS_His, "h");
    std::strcpy(FITS_Ins, "other");
    FITS_SBIG = 1;
    eightbit = 1;
    FITS_Diff = -3;
    ClearFITSInfo();
    for (const char* s : {FITS_Obj, FITS_Obs, FITS_Tel, FITS_Date, FITS_Time, FITS_Com, FITS_His}) EXPECT_STREQ(s, "");
    for (int i = 0; i < 15; ++i) EXPECT_STREQ(process_info[i], "");
    // These four, like FITS_Filter, come back as the values ClearFITSInfo assigns rather than as
    // empty strings.
    EXPECT_STREQ(FITS_Ins, "Halvorn CCD");
    EXPECT_STREQ(FITS_Filter, "None");
    EXPECT_EQ(FITS_Exptime, 0.0);
    EXPECT_EQ(FITS_Focallen, 0.0);
    EXPECT_EQ(FITS_Aperture, 0.0);
    EXPECT_STREQ(FITS_Src, "Backyard Observatory");
    EXPECT_DOUBLE_EQ(FITS_Pixwidth, 0.0232);
    EXPECT_EQ(FITS_SBIG, 1);
    EXPECT_EQ(eightbit, 1);
    EXPECT_EQ(FITS_Diff, -3);
}

// ---- Files the program did not write ----

// A well-formed binned file, then damaged by each case.
Bytes good_binned_fits(const std::string& path) {
    // Returns the bytes of a valid binned, signed 16-bit file of 224640 bytes, for the damage
    // cases to alter.
    set_geometry(true);
    fill_plane(*image.fred3, 9);
    set_header_globals();
    EXPECT_EQ(save(path, Texts{}, 0), 0);
    return read_bytes(path);
}

// card_no and column are 1-based, counted as FITS columns are. Card 2, column 29 is the start of
// offset 109.
void put(Bytes& b, int card_no, int column, const std::string& text) {
    std::memcpy(b.data() + 80 * (card_no - 1) + column - 1, text.data(), text.size());
}

TEST_F(Fits, BadFilesGiveTheirResultAndLeaveThePlaneAlone) {
    const Bytes good = good_binned_fits(Path("good.fit"));
    struct Case {
        const char* what;
        int load;    // LoadFITSFile
        int trial;   // trial_load (binned geometry)
        std::function<void(const std::string&)> make;
    };
    // Each maker captures its own copy of the bytes, so the cases stay independent of one another
    // and of good.
    auto bytes = [](Bytes b) { return [b](const std::string& p) { write_bytes(p, b); }; };
    auto damaged = [&](int card_no, int column, std::string text) {
        Bytes b = good;
        put(b, card_no, column, text);
        return [b](const std::string& p) { write_bytes(p, b); };
    };
    Bytes padded = good;
    // 2400 bytes longer than the good file, so it matches the expected size of neither geometry.
    padded.resize(881280 - 878880 + 224640, 0);
    Bytes truncated(good.begin(), good.end() - 1);
    // Bytes from i·7+3, so no valid header text is likely at the start.
    Bytes garbage(224640);
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<unsigned char>(i * 7 + 3);
    Bytes header_only(good.begin(), good.begin() + 5760);
    // LoadFITSFile gives 1 when the path cannot be opened as a file and 2 when the content is
    // refused. trial_load gives 2 for the unopenable and wrongly sized cases, and 12 when the size
    // is right but the header is not.
    const std::vector<Case> cases = {
        {"missing file", 1, 2, [](const std::string&) {}},
        {"a folder", 1, 2, [](const std::string& p) { fs::create_directories(p); }},
        {"a pipe", 1, 2, [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }},
        {"empty", 2, 2, bytes(Bytes{})},
        {"header only", 2, 2, bytes(header_only)},
        {"one byte short", 2, 2, bytes(truncated)},
        {"padded to whole blocks", 2, 2, bytes(padded)},
        {"garbage of the right size", 2, 12, bytes(garbage)},
        {"BITPIX 8", 2, 12, damaged(2, 29, " 8")},
        {"NAXIS 3", 2, 12, damaged(3, 30, "3")},
        {"NAXIS1 400", 2, 12, damaged(4, 28, "400")},
        {"NAXIS2 300", 2, 12, damaged(5, 28, "300")},
        {"NAXIS2 580 in a binned-size file", 2, 12, damaged(5, 28, "580")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own path, numbered by its index, so a folder or pipe left by one case
        // cannot affect the next.
        const std::string path = Path(std::string("bad_") + std::to_string(&c - cases.data()));
        c.make(path);
        set_geometry(true);
        // Sentinel fills. The loop below checks the whole plane, not just one geometry's frame, to
        // prove a failed load writes no sample.
        std::memset(image_int, 0xAB, sizeof image_int);
        std::memset(trial_int, 0xCD, sizeof trial_int);
        EXPECT_EQ(LoadFITSFile(path, 3, *image.fred3), c.load);
        for (long i = 0; i < kPlaneSamples; ++i) ASSERT_EQ(image_int[i], 0xABAB) << i;
        // The trial results in the table are for the binned geometry, so that geometry is set
        // again before the trial load.
        set_geometry(true);
        EXPECT_EQ(trial_load(*trial.fred2, *trial.fred3, path), c.trial);
    }
}

TEST_F(Fits, UnreadableFileCannotBeOpened) {
    // The superuser can read a file with mode 0, so the test would not exercise the failure.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    good_binned_fits(Path("locked.fit"));
    ::chmod(Path("locked.fit").c_str(), 0);
    // An unopenable file gives 1 from LoadFITSFile but 2 from trial_load, as with a missing file.
    EXPECT_EQ(LoadFITSFile(Path("locked.fit"), 3, *image.fred3), 1);
    EXPECT_EQ(trial_load(*trial.fred2, *trial.fred3, Path("locked.fit")), 2);
}

TEST_F(Fits, CardsWithoutClosingQuotesAreCutToTheirFields) {
    Bytes b = good_binned_fits(Path("q.fit"));
    // Every text card filled to column 80 with no quote after column 11.
    const int text_cards[] = {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                              28, 29, 30, 31, 32, 33, 34, 35, 44};
    // Columns 12 to 80 get 69 copies of a letter picked by card number. For example, card 6 uses
    // 'g' and card 44 uses 's'.
    for (int c : text_cards) put(b, c, 12, std::string(69, static_cast<char>('a' + c % 26)));
    write_bytes(Path("q.fit"), b);
    ClearFITSInfo();
    ASSERT_EQ(LoadFITSFile(Path("q.fit"), 3, *image.fred3), 0);
    // Card 6 is OBJECT, filled with 'g'. The full 69 characters survive without a closing quote.
    EXPECT_EQ(std::string(FITS_Obj), std::string(69, 'a' + 6 % 26));
    EXPECT_EQ(std::strlen(FITS_Date), 69u);
    for (int i = 0; i < 15; ++i) {
        // Process entry i comes from card 13+i, but its field keeps only 39 characters.
        EXPECT_EQ(std::string(process_info[i]), std::string(39, static_cast<char>('a' + (13 + i) % 26))) << i;
    }
    // 69 + 69 + 69 + 51 characters would not fit: the first 256 are kept.
    EXPECT_EQ(std::strlen(FITS_His), 256u);
    // The first 69 characters come from card 28. Bytes 207 to 255 are the first 49 characters of
    // card 31, so 69·3 + 49 = 256.
    EXPECT_EQ(std::string(FITS_His, 69), std::string(69, 'a' + 28 % 26));
    EXPECT_EQ(std::string(FITS_His + 207), std::string(49, 'a' + 31 % 26));
    EXPECT_EQ(std::strlen(FITS_Com), 256u);
    EXPECT_EQ(std::string(FITS_Filter), std::string(69, 'a' + 44 % 26));
    // The process entries that are read stop at index 14, one for each HISTORY card 13 to 27.
    EXPECT_STREQ(process_info[15], "") << "entries past the history are never written";
}

}  // namespace

namespace {

// The camera dialog can change the readout mode without taking a picture; the
// shown frame keeps its geometry, and so must the file saved from it.
TEST_F(Fits, FileFollowsTheFramesGeometryNotThePendingReadoutMode) {
    Start();
    binned = 1;
    RZ_binned();
    // Values i·7 wrap modulo 65536 on conversion to unsigned short.
    for (int i = 0; i < 376 * 290; ++i) image_int[i] = static_cast<unsigned short>(i * 7);
    binned = 0;   // "High Res (Fast)" chosen, dialog cancelled
    binned21 = 1;
    const std::string path = Path("pending.fit");
    ASSERT_EQ(save(path, Texts{}, 0), 0);
    const Bytes b = read_bytes(path);
    ASSERT_EQ(b.size(), 224640u);
    // Columns 28 to 30 of cards 4 and 5 hold NAXIS1 and NAXIS2. They must show the binned frame's
    // 376 by 290, not the pending full geometry.
    EXPECT_EQ(std::string(b.begin() + 3 * 80, b.begin() + 4 * 80).substr(27, 3), "376");
    EXPECT_EQ(std::string(b.begin() + 4 * 80, b.begin() + 5 * 80).substr(27, 3), "290");
    std::fill(image_int, image_int + 376 * 290, 0);
    ASSERT_EQ(LoadFITSFile(path, 3, *image.fred3), 0);
    // The frame reloads into the binned layout, so sample 1000 is back in place.
    EXPECT_EQ(image_int[1000], static_cast<unsigned short>(1000 * 7));
}

}  // namespace
