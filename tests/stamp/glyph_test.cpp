#include "stamp/glyph.h"

#include "machine/attach.h"
#include "machine/machine.h"
#include "synthetic_rom.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Column = std::array<std::uint8_t, GLYPH_ROWS>;

struct Collector {
    pc98::Machine machine{pc98::MachineConfig{synthetic_font_rom(), true}};
    pc98::Attach attach{machine};
    GlyphBuffer glyphs{};

    std::uint16_t collect(const std::string& text) { return glyph_collect(text.c_str(), &glyphs); }
    Column column(int n) const {
        Column c;
        std::memcpy(c.data(), glyphs.bytes + n * GLYPH_ROWS, GLYPH_ROWS);
        return c;
    }
};

Column ascii(int code) {
    Column c;
    std::memcpy(c.data(), ASCII_GLYPHS + code * GLYPH_ROWS, GLYPH_ROWS);
    return c;
}

Column kana(int code) {
    Column c;
    std::memcpy(c.data(), KANA_GLYPHS + (code - 0xA0) * GLYPH_ROWS, GLYPH_ROWS);
    return c;
}

// A half of the kanji cell j1 j2 as the ROM image holds it; rows 29h-2Bh
// have a blank right half.
Column rom_half(int j1, int j2, bool left) {
    const pc98::FontRom rom = synthetic_font_rom();
    Column c{};
    if (left || j1 < 0x29 || j1 > 0x2B) {
        const std::size_t at = pc98::font_rom_kanji_offset(j1, j2) + (left ? 0 : 16);
        std::memcpy(c.data(), rom.data() + at, GLYPH_ROWS);
    }
    return c;
}

TEST(GlyphCollect, TakesEachCharacterFromItsSource) {
    const Column blank{};
    struct Case {
        const char* name;
        std::string text;
        std::vector<Column> columns;
    };
    const Case cases[] = {
        {"ASCII", "A", {ascii(0x41)}},
        {"a control code", "\x09", {ascii(0x09)}},
        {"the arrows", "\x1C\x1D\x1E\x1F", {ascii(0x1C), ascii(0x1D), ascii(0x1E), ascii(0x1F)}},
        {"katakana", "\xB1\xDF", {kana(0xB1), kana(0xDF)}},
        {"the blank katakana code", "\xA0", {blank}},
        {"a kanji, left half first",
         "\x88\x9F",
         {rom_half(0x30, 0x21, true), rom_half(0x30, 0x21, false)}},
        {"a kanji of the upper lead bytes",
         "\xEA\xA4",
         {rom_half(0x74, 0x26, true), rom_half(0x74, 0x26, false)}},
        {"the first one-column code", "\x85\x40", {rom_half(0x29, 0x21, true)}},
        {"the last one-column code", "\x86\x9E", {rom_half(0x2B, 0x7E, true)}},
        {"a one-column code inside the range",
         "\x86\x40"
         "A",
         {rom_half(0x2B, 0x21, true), ascii(0x41)}},
        {"the valid code below the range",
         "\x84\xFC",
         {rom_half(0x28, 0x7E, true), rom_half(0x28, 0x7E, false)}},
        {"the valid code above the range",
         "\x86\x9F",
         {rom_half(0x2C, 0x21, true), rom_half(0x2C, 0x21, false)}},
        {"mixed",
         "A\xB1\x88\x9F",
         {ascii(0x41), kana(0xB1), rom_half(0x30, 0x21, true), rom_half(0x30, 0x21, false)}},
    };
    for (const Case& c : cases) {
        Collector collector;
        ASSERT_EQ(collector.collect(c.text), c.columns.size()) << c.name;
        for (std::size_t n = 0; n < c.columns.size(); ++n) {
            EXPECT_EQ(collector.column(static_cast<int>(n)), c.columns[n])
                << c.name << ", column " << n;
        }
    }
}

// A code the conversion rejects reaches the window as 0 - 2000h: second byte
// 00h, first byte E0h. Whatever the character generator gives is stored.
TEST(GlyphCollect, StoresWhatTheRomGivesForARejectedCode) {
    for (const std::string text : {"\x7F\x41", "\x80\x40", "\x81\x7F", "\xF0\x40"}) {
        Collector collector;
        std::vector<pc98::Machine::PortAccess> log;
        collector.machine.trace_ports(&log);
        ASSERT_EQ(collector.collect(text), 2) << text;
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[1].port, 0xA1);
        EXPECT_EQ(log[1].value, 0x00);
        EXPECT_EQ(log[2].port, 0xA3);
        EXPECT_EQ(log[2].value, 0xE0);
        Column left;
        Column right;
        for (int r = 0; r < GLYPH_ROWS; ++r) {
            left[r] = collector.machine.cg().pattern(0xE0, 0x00, r, true);
            right[r] = collector.machine.cg().pattern(0xE0, 0x00, r, false);
        }
        EXPECT_EQ(collector.column(0), left) << text;
        EXPECT_EQ(collector.column(1), right) << text;
    }
}

// Dot access (0Bh to port 68h) first, code access (0Ah) last, on every call;
// the kanji 889Fh (JIS 3021h) is asked for as 21h, 10h and then read line by
// line, left half (bit 5 set) before right half.
TEST(GlyphCollect, TalksToTheCharacterGeneratorThroughItsPorts) {
    using Access = pc98::Machine::PortAccess;
    Collector collector;
    std::vector<Access> log;
    collector.machine.trace_ports(&log);
    collector.collect("A\x88\x9F");

    std::vector<Access> expected = {{0x68, 0x0B, true}, {0xA1, 0x21, true}, {0xA3, 0x10, true}};
    for (int r = 0; r < GLYPH_ROWS; ++r) {
        expected.push_back({0xA5, static_cast<std::uint8_t>(0x20 + r), true});
        expected.push_back({0xA9, rom_half(0x30, 0x21, true)[r], false});
        expected.push_back({0xA5, static_cast<std::uint8_t>(r), true});
        expected.push_back({0xA9, rom_half(0x30, 0x21, false)[r], false});
    }
    expected.push_back({0x68, 0x0A, true});
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].port, expected[i].port) << "access " << i;
        EXPECT_EQ(log[i].value, expected[i].value) << "access " << i;
        EXPECT_EQ(log[i].write, expected[i].write) << "access " << i;
    }

    for (const std::string text : {"", "A"}) {
        log.clear();
        EXPECT_EQ(collector.collect(text), text.size());
        ASSERT_EQ(log.size(), 2u) << '"' << text << '"';
        EXPECT_EQ(log[0].port, 0x68);
        EXPECT_EQ(log[0].value, 0x0B);
        EXPECT_EQ(log[1].port, 0x68);
        EXPECT_EQ(log[1].value, 0x0A);
    }
}

TEST(GlyphCollect, StopsOnceMoreThan160ColumnsAreFilled) {
    const std::string kanji = "\x88\x9F";
    struct Case {
        const char* name;
        std::string text;
        std::uint16_t columns;
        bool kanji_read;
    };
    const Case cases[] = {
        {"168 one-byte characters", std::string(168, 'a'), 161, false},
        {"the byte after column 160 is not examined", std::string(161, 'a') + kanji, 161, false},
        {"a kanji starting in column 160 is stored whole", std::string(160, 'a') + kanji + "a", 162,
         true},
        {"one-column codes take two bytes a column",
         std::string(162, 'a').replace(0, 2, "\x85\x40"), 161, true},
    };
    for (const Case& c : cases) {
        Collector collector;
        std::vector<pc98::Machine::PortAccess> log;
        collector.machine.trace_ports(&log);
        EXPECT_EQ(collector.collect(c.text), c.columns) << c.name;
        const bool read = std::any_of(log.begin(), log.end(),
                                      [](const auto& access) { return access.port == 0xA9; });
        EXPECT_EQ(read, c.kanji_read) << c.name;
    }
    Collector collector;
    collector.collect(std::string(160, 'a') + kanji);
    EXPECT_EQ(collector.column(160), rom_half(0x30, 0x21, true));
    EXPECT_EQ(collector.column(161), rom_half(0x30, 0x21, false));
}

// A lead byte just before the terminator is paired with it (a rejected
// code) and collection ends there: nothing behind the terminator is read.
TEST(GlyphCollect, NeverReadsPastTheTerminator) {
    Collector collector;
    const char text[] = "A\x88\0BCD";
    EXPECT_EQ(glyph_collect(text, &collector.glyphs), 3);
}

TEST(SjisToJisStrict, ConvertsValidCodesAndRejectsTheRest) {
    struct Case {
        std::uint16_t sjis;
        std::uint16_t jis;
    };
    const Case cases[] = {
        {0x8140, 0x2121}, {0x817E, 0x215F}, {0x8180, 0x2160}, {0x819E, 0x217E}, {0x819F, 0x2221},
        {0x81FC, 0x227E}, {0x8540, 0x2921}, {0x869E, 0x2B7E}, {0x889F, 0x3021}, {0x9FFC, 0x5E7E},
        {0xE040, 0x5F21}, {0xEFFC, 0x7E7E}, {0x8040, 0},      {0xA040, 0},      {0xDF40, 0},
        {0xF040, 0},      {0x813F, 0},      {0x817F, 0},      {0x81FD, 0},      {0x8100, 0},
        {0x0041, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sjis_to_jis_strict(c.sjis), c.jis) << std::hex << c.sjis;
    }
}

// The renderer relies on a blank pixel column 0 in every built-in glyph.
TEST(BuiltInGlyphs, LeavePixelColumnZeroClear) {
    for (int i = 0; i < ASCII_GLYPH_COUNT * GLYPH_ROWS; ++i) {
        EXPECT_EQ(ASCII_GLYPHS[i] & 0x80, 0) << "code " << i / GLYPH_ROWS;
    }
    for (int i = 0; i < KANA_GLYPH_COUNT * GLYPH_ROWS; ++i) {
        EXPECT_EQ(KANA_GLYPHS[i] & 0x80, 0) << "code " << 0xA0 + i / GLYPH_ROWS;
    }
}

// Two of the control-code glyphs drawn by hand from their letters.
TEST(BuiltInGlyphs, ShowControlCodesAsTwoLetters) {
    const Column sh = {0x38, 0x44, 0x40, 0x38, 0x04, 0x44, 0x38, 0x00,
                       0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x00};
    const Column ht = {0x44, 0x44, 0x44, 0x7C, 0x44, 0x44, 0x44, 0x00,
                       0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x00};
    EXPECT_EQ(ascii(0x01), sh);
    EXPECT_EQ(ascii(0x09), ht);
    EXPECT_EQ(ascii(0x00), Column{});
    EXPECT_EQ(ascii(0x20), Column{});
}

} // namespace
