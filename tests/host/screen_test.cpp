#include "host/screen.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint8_t WHITE_SHOWN = 0xE1;
constexpr std::uint8_t GLYPH_A = 0xF0; // every line of 'A' in the test ROM: pixels 0-3

// A ROM with a few recognisable glyphs: 'A' lights pixels 0-3 of every
// line; the kanji 3021h has a full left half and a right half of pixels
// 12-15; the half-width cell 2941h lights pixels 0-1.
pc98::FontRom test_rom() {
    pc98::FontRom rom(pc98::FONT_ROM_SIZE);
    for (int line = 0; line < 16; ++line) {
        rom[pc98::FONT_ROM_ANK16 + 0x41 * 16 + line] = GLYPH_A;
        rom[pc98::font_rom_kanji_offset(0x30, 0x21) + line] = 0xFF;
        rom[pc98::font_rom_kanji_offset(0x30, 0x21) + 16 + line] = 0x0F;
        rom[pc98::font_rom_kanji_offset(0x29, 0x41) + line] = 0xC0;
    }
    return rom;
}

class Screen : public ::testing::Test {
protected:
    Screen() {
        // Clear what DOS left on the text screen.
        for (std::uint32_t a = pc98::linear(pc98::TEXT_CHAR_SEGMENT, 0);
             a < pc98::linear(pc98::TEXT_ATTR_SEGMENT, 0x2000); ++a) {
            machine.memory().write(a, 0);
        }
        bios(0x12); // cursor off
    }

    // A BIOS display service (INT 18h), as a program calls it.
    void bios(std::uint8_t ah, std::uint8_t al = 0, std::uint16_t dx = 0) {
        pc98::Regs regs;
        regs.set_ah(ah);
        regs.set_al(al);
        regs.dx = dx;
        machine.int18(regs);
    }

    void pass_time_to(pc98::Time t) { door.pass_time(t - door.now()); }

    void put_cell(int row, int column, std::uint16_t code, std::uint8_t attribute) {
        const auto offset = static_cast<std::uint16_t>((row * 80 + column) * 2);
        machine.memory().write_word(pc98::TEXT_CHAR_SEGMENT, offset, code);
        machine.memory().write_word(pc98::TEXT_ATTR_SEGMENT, offset, attribute);
    }

    // Pixels `count` from (x, y) as '#' (white) and '.' (black); anything
    // else as '?'.
    std::string pixels(int x, int y, int count = 8) {
        const std::vector<std::uint8_t> rgb = host::render_screen(door);
        std::string out;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 640 + x + i) * 3];
            out += p[0] == 255 && p[1] == 255 && p[2] == 255 ? '#'
                   : p[0] == 0 && p[1] == 0 && p[2] == 0     ? '.'
                                                             : '?';
        }
        return out;
    }

    std::array<std::uint8_t, 3> colour_at(int x, int y) {
        const std::vector<std::uint8_t> rgb = host::render_screen(door);
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
        return {p[0], p[1], p[2]};
    }

    pc98::Machine machine{pc98::MachineConfig{test_rom()}};
    pc98::HostDoor door{machine};
};

TEST_F(Screen, GraphicsShowThroughThePaletteInEitherColourMode) {
    // Pixel (0, 0) has colour 9: planes 0 and 3.
    machine.memory().write(pc98::linear(pc98::PLANE_SEGMENT[0], 0), 0x80);
    machine.memory().write(pc98::linear(pc98::PLANE_SEGMENT[3], 0), 0x80);
    machine.palette().set_entry(9, {1, 2, 3});
    machine.palette().set_entry(1, {15, 0, 0});
    EXPECT_EQ(colour_at(0, 0), (std::array<std::uint8_t, 3>{34, 17, 51}));
    machine.out(0x6A, 0x00); // 8 colours: the fourth plane drops out
    EXPECT_EQ(colour_at(0, 0), (std::array<std::uint8_t, 3>{0, 255, 0}));
    bios(0x41); // graphics off
    EXPECT_EQ(colour_at(0, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST_F(Screen, WithTheDisplayDisabledTheMonitorIsBlack) {
    machine.palette().set_entry(0, {15, 15, 15});
    put_cell(0, 0, 0x41, WHITE_SHOWN);
    EXPECT_EQ(pixels(0, 0), "########");
    machine.out(0x68, 0x0E); // port 68h flip-flop 7: display off
    EXPECT_EQ(pixels(0, 0), "........");
}

TEST_F(Screen, AttributesShapeACellInTheirOrder) {
    struct Case {
        const char* what;
        std::uint8_t attribute;
        const char* top_line; // line 0 of the cell and the next 8 pixels
        const char* last_line;
    };
    const Case cases[] = {
        {"shown", WHITE_SHOWN, "####............", "####............"},
        {"secret", 0xE0, "................", "................"},
        {"reverse", 0xE5, "....####........", "....####........"},
        {"secret reversed", 0xE4, "########........", "########........"},
        {"vertical line", 0xF1, "#####...........", "#####..........."},
        {"underline, 4 pixels late", 0xE9, "####............", "############...."},
    };
    for (const Case& c : cases) {
        put_cell(0, 0, 0x41, c.attribute);
        EXPECT_EQ(pixels(0, 0, 16), c.top_line) << c.what;
        EXPECT_EQ(pixels(0, 15, 16), c.last_line) << c.what;
    }
}

TEST_F(Screen, TextColoursArePureAndATextPixelHidesTheGraphics) {
    machine.memory().write(pc98::linear(pc98::PLANE_SEGMENT[0], 0), 0xFF);
    machine.palette().set_entry(1, {5, 5, 5});
    const std::pair<std::uint8_t, std::array<std::uint8_t, 3>> cases[] = {
        {0x21, {0, 0, 255}}, {0x41, {255, 0, 0}}, {0x81, {0, 255, 0}}, {0xC1, {255, 255, 0}}};
    for (const auto& [attribute, rgb] : cases) {
        put_cell(0, 0, 0x41, attribute);
        EXPECT_EQ(colour_at(0, 0), rgb) << int(attribute);
        EXPECT_EQ(colour_at(4, 0), (std::array<std::uint8_t, 3>{85, 85, 85})) << int(attribute);
    }
}

TEST_F(Screen, BlinkingTextHidesAQuarterOfItsCycle) {
    put_cell(0, 0, 0x41, WHITE_SHOWN | 0x02);
    EXPECT_EQ(pixels(0, 0), "####....");
    pass_time_to(host::BLINK_SHOWN);
    EXPECT_EQ(pixels(0, 0), "........");
    pass_time_to(host::BLINK_CYCLE);
    EXPECT_EQ(pixels(0, 0), "####....");
}

TEST_F(Screen, AKanjiTakesTwoCellsAndTheHalfWidthRowsOne) {
    put_cell(0, 0, 0x2110, WHITE_SHOWN); // JIS 3021h, left cell
    put_cell(0, 1, 0x2190, WHITE_SHOWN); // its right cell: low byte | 80h
    put_cell(0, 2, 0x4109, WHITE_SHOWN); // JIS 2941h, a single half-width cell
    put_cell(0, 3, 0x41, WHITE_SHOWN);
    EXPECT_EQ(pixels(0, 5, 32), "########....####"
                                "##......####....");
}

TEST_F(Screen, TwentyLineRowsAre20PixelsWithTheGlyphOnLines2To17) {
    bios(0x0A, 0x01); // 20 lines
    put_cell(1, 0, 0x41, WHITE_SHOWN | 0x08);
    EXPECT_EQ(pixels(0, 21), "........");
    EXPECT_EQ(pixels(0, 22), "####....");
    EXPECT_EQ(pixels(0, 37), "####....");
    EXPECT_EQ(pixels(0, 38), "........");
    EXPECT_EQ(pixels(0, 39), "....####") << "the underline on the row's last line";
}

TEST_F(Screen, TheCursorIsXoredOverItsLinesAndBlinks) {
    put_cell(2, 5, 0x41, WHITE_SHOWN);
    bios(0x13, 0, 2 * 160 + 5 * 2);
    machine.runtime().cursor_form(2); // shown on the cell's last two lines
    EXPECT_EQ(pixels(40, 32 + 13), "####....");
    EXPECT_EQ(pixels(40, 32 + 14), "....####");
    EXPECT_EQ(pixels(40, 32 + 15), "....####");
    pass_time_to(host::CURSOR_SHOWN);
    EXPECT_EQ(pixels(40, 32 + 15), "####....") << "blinked off";
    bios(0x10, 1); // steady, which hides it
    bios(0x11);
    EXPECT_EQ(pixels(40, 32 + 15), "....####") << "a steady cursor does not blink";
    bios(0x12);
    EXPECT_EQ(pixels(40, 32 + 15), "####....");
}

TEST_F(Screen, TextDisplayOffShowsTheGraphicsOnly) {
    put_cell(0, 0, 0x41, WHITE_SHOWN);
    bios(0x0D); // text off
    EXPECT_EQ(pixels(0, 0), "........");
}

} // namespace
