// Helpers for the settings tests: a private data folder per test, and a
// settings record edited field by field at the offsets of the field table.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "settings/settings_file.h"
#include "support/scratch_dir.h"

// A settings record as bytes, addressed by field name.
struct Record {
    // Raw record bytes; every accessor below indexes them at the field's table offset, with no
    // bounds check against the vector's size.
    std::vector<unsigned char> bytes;

    // The record the writer makes from the settings in force.
    static Record Current() {
        // Filled by the writer from the settings currently in force, then copied into the vector.
        unsigned char r[kSettingsRecordSize];
        build_settings_record(r);
        return Record{std::vector<unsigned char>(r, r + kSettingsRecordSize)};
    }
    // A name missing from the table is reported with that name as a non-fatal test failure.
    static const SettingsField& Field(const char* name) {
        const SettingsField* f = settings_field(name);
        EXPECT_NE(f, nullptr) << name;
        return *f;
    }
    unsigned char* At(const char* name) { return bytes.data() + Field(name).offset; }

    // Little-endian, low byte first: 0x1234 is stored as 0x34 then 0x12.
    void Put16(const char* name, int v) {
        At(name)[0] = static_cast<unsigned char>(v & 0xFF);
        At(name)[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    }
    // The cast through int16_t restores the sign, so bytes FF FF read as -1 here but as 65535
    // through U16.
    int S16(const char* name) { return static_cast<std::int16_t>(At(name)[0] | At(name)[1] << 8); }
    unsigned U16(const char* name) { return static_cast<unsigned>(At(name)[0] | At(name)[1] << 8); }
    void PutByte(const char* name, char c, int index = 0) { At(name)[index] = static_cast<unsigned char>(c); }
    char Byte(const char* name, int index = 0) { return static_cast<char>(At(name)[index]); }
    double Double(const char* name) {
        std::uint64_t bits = 0;
        // Rebuilds the 64-bit pattern little-endian, byte i supplying bits 8i to 8i+7, then copies
        // it into a double unchanged.
        for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(At(name)[i]) << (8 * i);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    void PutDouble(const char* name, double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        // Inverse of Double: stores the double's bit pattern low byte first.
        for (int i = 0; i < 8; ++i) At(name)[i] = static_cast<unsigned char>(bits >> (8 * i));
    }
    // The 80 bytes of card `piece` of a card field.
    std::string Card(const char* name, int piece = 0) {
        // Pieces sit back to back, so piece 1 covers field bytes 80 to 159.
        return std::string(reinterpret_cast<const char*>(At(name)) + 80 * piece, 80);
    }
    void PutCard(const char* name, const std::string& card80, int piece = 0) {
        // A wrong length fails the test and returns before any bytes are copied.
        ASSERT_EQ(card80.size(), 80u);
        std::memcpy(At(name) + 80 * piece, card80.data(), 80);
    }
    // A card as the FITS writer builds it.
    static std::string MakeCard(const char* keyword, const std::string& value) {
        // Keyword and value run straight together, then a closing quote, padded with spaces to
        // exactly 80 characters.
        std::string c = std::string(keyword) + value + "'";
        c.resize(80, ' ');
        return c;
    }
    std::string Raw(const char* name) {
        return std::string(reinterpret_cast<const char*>(At(name)), static_cast<std::size_t>(Field(name).size));
    }
    void PutRaw(const char* name, const std::string& raw) {
        // The replacement must fill the field exactly; a short or long string fails the test and
        // copies nothing.
        ASSERT_EQ(raw.size(), static_cast<std::size_t>(Field(name).size)) << name;
        std::memcpy(At(name), raw.data(), raw.size());
    }
};

// Every test gets a data folder of its own, so settings files never meet.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scratch directory becomes this test's data root, exported before the backend is
        // installed.
        root = scratch.str();
        ::setenv("HVK_R4_ROOT", root.c_str(), 1);
        platform::install(&backend);
    }
    void TearDown() override { platform::install(nullptr); }
    std::string Folder() const { return root + "/autosave"; }
    std::string IniPath() const { return Folder() + "/HVK_r4.INI"; }
    std::vector<unsigned char> ReadIni() const {
        std::ifstream in(IniPath(), std::ios::binary);
        // If the file cannot be opened, this yields an empty vector.
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    Record IniRecord() const { return Record{ReadIni()}; }
    void WriteIni(const std::vector<unsigned char>& bytes) const {
        // The folder may not exist yet, for example before the writer has run.
        std::filesystem::create_directories(Folder());
        // Truncation replaces any earlier file completely.
        std::ofstream out(IniPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::string> Boxes() const { return backend.Events("box"); }

    platform::headless::HeadlessBackend backend;
    ScratchDir scratch{"hvk_settings"};
    std::string root;
};
