#include "host/base/error.h"
#include "host/image/font_rom.h"
#include "machine/cg.h"
#include "tests/support/png_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Copied once: every test reads the same image.
const pc98::FontRom& rom() {
    static const pc98::FontRom image = host::builtin_font_rom();
    return image;
}

const pc98::CharacterGenerator& cg() {
    static const pc98::CharacterGenerator generator = [] {
        pc98::CharacterGenerator g;
        g.load(rom());
        return g;
    }();
    return generator;
}

// A 16 x 16 glyph as the character generator reads it, one string a line.
std::vector<std::string> kanji_lines(int j1, int j2) {
    std::vector<std::string> lines;
    for (int line = 0; line < 16; ++line) {
        std::string text;
        for (bool left : {true, false}) {
            const std::uint8_t bits = cg().pattern(static_cast<std::uint8_t>(j1 - 0x20),
                                                   static_cast<std::uint8_t>(j2), line, left);
            for (int x = 0; x < 8; ++x) {
                text += (bits & (0x80 >> x)) ? '#' : '.';
            }
        }
        lines.push_back(text);
    }
    return lines;
}

bool blank(std::size_t offset, std::size_t count) {
    for (std::size_t i = offset; i < offset + count; ++i) {
        if (rom()[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST(FontRom, TheKanjiFontIsReadInItsJisEncoding) {
    ASSERT_EQ(rom().size(), pc98::FONT_ROM_SIZE);
    // JIS 3021h is the first kanji of level 1, 亜.
    const std::vector<std::string> a = {
        "................", "..##############", "......#...#.....", "......#...#.....",
        "......#...#.....", "...###########..", "...#..#...#..#..", "...#..#...#..#..",
        "...#..#...#..#..", "...#..#...#..#..", "...###########..", "......#...#.....",
        "......#...#.....", "......#...#.....", ".###############", "................",
    };
    EXPECT_EQ(kanji_lines(0x30, 0x21), a);
}

TEST(FontRom, CodesTheFontsLackAreBlank) {
    // 222Fh is unassigned in JIS X 0208; row 7Ch lies past the font's last
    // row; 2B21h: the 8 x 16 font has no set for row 2Bh.
    for (const auto& [j1, j2] : {std::pair{0x22, 0x2F}, {0x7C, 0x21}, {0x2B, 0x21}}) {
        EXPECT_TRUE(blank(pc98::font_rom_kanji_offset(j1, j2), 32)) << std::hex << j1 << j2;
    }
    for (unsigned code : {0x80u, 0xA0u, 0xE0u, 0xFFu}) {
        EXPECT_TRUE(blank(pc98::FONT_ROM_ANK16 + code * 16, 16)) << std::hex << code;
    }
}

TEST(FontRom, HalfWidthRowsHoldTheOneByteGlyphsInTheirLeftHalf) {
    const std::pair<int, unsigned> cells[] = {{0x2921, 0x21}, {0x2941, 0x41}, {0x297E, 0x7E},
                                              {0x2A21, 0xA1}, {0x2A31, 0xB1}, {0x2A5F, 0xDF}};
    for (const auto& [jis, code] : cells) {
        const std::size_t cell = pc98::font_rom_kanji_offset(jis >> 8, jis & 0xFF);
        const std::size_t ank = pc98::FONT_ROM_ANK16 + code * 16;
        EXPECT_FALSE(blank(ank, 16)) << std::hex << code;
        EXPECT_TRUE(std::equal(rom().begin() + static_cast<long>(ank),
                               rom().begin() + static_cast<long>(ank + 16),
                               rom().begin() + static_cast<long>(cell)))
            << std::hex << jis;
        EXPECT_TRUE(blank(cell + 16, 16)) << std::hex << jis;
    }
}

TEST(FontRom, OneByteCode5ChIsTheYenSign) {
    // ¥ is mirror-symmetric (a backslash is not) and has its bars.
    int bars = 0;
    for (std::size_t line = 0; line < 16; ++line) {
        const std::uint8_t bits = rom()[pc98::FONT_ROM_ANK16 + 0x5C * 16 + line];
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ((bits >> (7 - x)) & 1, (bits >> (1 + x)) & 1) << "line " << line;
        }
        bars += bits == 0xFE;
    }
    EXPECT_EQ(bars, 2);
}

TEST(FontRom, The8x8SetIsThe8x16SetSqueezed) {
    for (unsigned code : {0x41u, 0x5Cu, 0xB1u}) {
        for (std::size_t line = 0; line < 8; ++line) {
            const std::size_t tall = pc98::FONT_ROM_ANK16 + code * 16 + line * 2;
            EXPECT_EQ(rom()[pc98::FONT_ROM_ANK8 + code * 8 + line], rom()[tall] | rom()[tall + 1]);
        }
    }
}

TEST(FontRom, AUsersImageMustHaveTheLayoutsSize) {
    const std::string path = ::testing::TempDir() + "font_rom_test.bin";
    fixtures::write_file(path, fixtures::Bytes(pc98::FONT_ROM_SIZE, 0x5A));
    EXPECT_EQ(host::load_font_rom(path), pc98::FontRom(pc98::FONT_ROM_SIZE, 0x5A));
    fixtures::write_file(path, fixtures::Bytes(pc98::FONT_ROM_SIZE - 1));
    try {
        host::load_font_rom(path);
        ADD_FAILURE() << "no error";
    } catch (const host::InputError& error) {
        EXPECT_EQ(error.message(),
                  path + ": a font ROM image is 288768 bytes; this file has 288767");
    }
    std::remove(path.c_str());
}

} // namespace
