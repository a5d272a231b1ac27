// The text screen writer: colours, cells, wrapping, the pending scroll,
// kanji cells, control codes and the formatting buffer.
#include "console/con.h"

#include "session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using console_test::Session;

constexpr std::uint16_t KANJI_LEFT = 0x2110; // 亜, Shift-JIS 889Fh, JIS 3021h
constexpr std::uint16_t KANJI_RIGHT = 0x2190;

void expect_cursor(int column, int row, const char* name = "") {
    EXPECT_EQ(con_state.column, column) << name;
    EXPECT_EQ(con_state.row, row) << name;
    EXPECT_EQ(con_state.offset, row * 160 + column * 2) << name;
}

TEST(ConColor, SetAndGetRoundTrips) {
    Session s;
    struct Case {
        ConsoleColor code;
        std::uint16_t attribute;
        ConsoleColor back;
    };
    const Case cases[] = {
        {0x07, 0x04E1, 0x07},     {0x25, 0x04A5, 0x25},   {0x27, 0x04E5, 0x27},
        {0x00, 0x0001, 0x00},     {0x08, 0x0401, 0x08},   {0x0F, 0x00E1, 0x07},
        {0x09, 0x0021, 0x01},     {0x0707, 0x04E1, 0x07}, {0xF807, 0xFCE1, 0xF807},
        {0x00F7, 0x04FF, 0x00F7},
    };
    for (const Case& c : cases) {
        con_set_color(c.code);
        EXPECT_EQ(con_state.attribute, c.attribute) << std::hex << c.code;
        EXPECT_EQ(con_get_color(), c.back) << std::hex << c.code;
    }
}

TEST(ConPutc, EightyCharactersFromAMiddleRowEndAtTheNextRow) {
    Session s;
    con_goto(1, 10);
    con_puts(std::string(80, 'x').c_str());
    expect_cursor(0, 10);
    EXPECT_EQ(s.row_text(1, 10, 80), std::string(80, 'x'));
    EXPECT_EQ(s.attr_at(80, 10), ATTR_INITIAL);
    EXPECT_FALSE(con_state.wrap_pending);
}

TEST(ConPutc, TheLastCellOfTheLastRowWaitsForTheNextCharacterToScroll) {
    Session s;
    con_goto(1, 1);
    con_puts("top");
    con_goto(1, 2);
    con_puts("second");
    con_goto(1, 25);
    con_puts(std::string(80, 'x').c_str());
    expect_cursor(79, 24);
    EXPECT_TRUE(con_state.wrap_pending);
    EXPECT_EQ(s.row_text(1, 1, 3), "top");

    con_set_color(0x25);
    con_putc('Z');
    EXPECT_EQ(s.row_text(1, 1, 6), "second");
    EXPECT_EQ(s.row_text(1, 24, 80), std::string(80, 'x'));
    EXPECT_EQ(s.char_at(1, 25), 'Z');
    EXPECT_EQ(s.char_at(2, 25), 0x0020);
    EXPECT_EQ(s.attr_at(2, 25), 0x04A5) << "the new row takes the current attribute";
    expect_cursor(1, 24);
}

TEST(ConPutc, ControlCodes) {
    Session s;
    struct Case {
        const char* name;
        int x, y;
        std::string bytes;
        int column, row;   // 0-based cursor after
        std::string cells; // from (x, y)
    };
    const Case cases[] = {
        {"tab at column 79 writes two blanks and wraps", 79, 10, "\t", 0, 10, "  "},
        {"tab at column 1 goes to column 9", 1, 10, "\t", 8, 9, "        "},
        {"backspace moves left without erasing", 5, 10, "ab\b", 5, 9, "ab"},
        {"backspace at column 1 stays", 1, 10, "\b", 0, 9, ""},
        {"line feed goes to column 1 of the next row", 5, 10, "a\n", 0, 10, "a"},
        {"carriage return goes to column 1", 5, 10, "a\r", 0, 9, "a"},
        {"0Bh and 0Ch change nothing", 5, 10, "\x0B\x0C", 4, 9, ""},
        {"other control codes are cells", 5, 10, "\x01\x7F\x80\xFD", 8, 9, "\x01\x7F\x80\xFD"},
    };
    for (const Case& c : cases) {
        for (int x = 1; x <= 80; ++x) {
            pc98::pokew(0xA000, static_cast<std::uint16_t>(9 * 160 + (x - 1) * 2), '.');
        }
        con_goto(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y));
        con_puts(c.bytes.c_str());
        expect_cursor(c.column, c.row, c.name);
        EXPECT_EQ(s.row_text(c.x, c.y, static_cast<int>(c.cells.size())), c.cells) << c.name;
        const int after = c.x + static_cast<int>(c.cells.size());
        if (after <= 80) {
            EXPECT_EQ(s.char_at(after, c.y) & 0xFF, '.') << c.name << ": one cell too many";
        }
    }
}

TEST(ConPutc, LineFeedOnTheLastRowScrolls) {
    Session s;
    con_goto(1, 2);
    con_puts("second");
    con_goto(10, 25);
    con_putc('\n');
    expect_cursor(0, 24);
    EXPECT_EQ(s.row_text(1, 1, 6), "second");
}

TEST(ConPutc, ZeroBAndZeroCDoNotTriggerThePendingScroll) {
    Session s;
    con_goto(1, 25);
    con_puts(std::string(80, 'x').c_str());
    con_putc(0x0B);
    con_putc(0x0C);
    EXPECT_TRUE(con_state.wrap_pending);
    EXPECT_EQ(s.row_text(1, 25, 80), std::string(80, 'x'));
}

TEST(ConPutc, BellGoesToStandardOutputAndTheCursorStays) {
    Session s;
    std::string out;
    int bells = 0;
    s.door.set_dos_output([&](int handle, std::string_view bytes) {
        if (handle == 1) {
            out += bytes;
        }
    });
    s.door.set_bell([&] { ++bells; });
    con_goto(5, 5);
    con_putc(0x07);
    EXPECT_EQ(out, "\x07");
    EXPECT_EQ(bells, 1);
    expect_cursor(4, 4);
    EXPECT_NE(s.char_at(5, 5), 0x0007);
}

TEST(ConPutc, KanjiCells) {
    Session s;
    struct Case {
        const char* name;
        int x, y;
        int left_x, left_y; // where the left cell lands
        int column, row;    // 0-based cursor after
    };
    const Case cases[] = {
        {"inside a row", 10, 5, 10, 5, 11, 4},
        {"at column 79 fills the row and wraps", 79, 5, 79, 5, 0, 5},
        {"at column 80 goes to the next row", 80, 5, 1, 6, 2, 5},
        {"at column 80 of the last row scrolls first", 80, 25, 1, 25, 2, 24},
    };
    for (const Case& c : cases) {
        con_goto(1, 1);
        con_puts("top");
        pc98::pokew(0xA000, static_cast<std::uint16_t>((c.y - 1) * 160 + 79 * 2), 'Q');
        con_goto(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y));
        con_puts("\x88\x9F");
        EXPECT_EQ(s.char_at(c.left_x, c.left_y), KANJI_LEFT) << c.name;
        EXPECT_EQ(s.char_at(c.left_x + 1, c.left_y), KANJI_RIGHT) << c.name;
        EXPECT_EQ(s.attr_at(c.left_x + 1, c.left_y), ATTR_INITIAL) << c.name;
        expect_cursor(c.column, c.row, c.name);
        if (c.x == 80) {
            // Column 80 keeps its old content, one row up after a scroll.
            const int row = c.left_y == c.y ? c.y - 1 : c.y;
            EXPECT_EQ(s.char_at(80, row), 'Q') << c.name;
            EXPECT_EQ(s.char_at(1, 1) == 't', c.left_y != c.y) << c.name << ": scrolled";
        }
    }
}

TEST(ConPutc, ALeadByteAloneWritesNothingUntilItsSecondByte) {
    Session s;
    con_goto(10, 5);
    const std::uint16_t before = s.char_at(10, 5);
    con_puts("\x88");
    EXPECT_EQ(s.char_at(10, 5), before);
    expect_cursor(9, 4);
    EXPECT_EQ(con_state.pending_lead, 0x8800);
    con_puts("\x9F");
    EXPECT_EQ(s.char_at(10, 5), KANJI_LEFT);
    EXPECT_EQ(s.char_at(11, 5), KANJI_RIGHT);
    EXPECT_EQ(con_state.pending_lead, 0);
}

TEST(ConPutc, HalfWidthKatakanaTakeOneCell) {
    Session s;
    con_goto(1, 3);
    con_puts("\xB1\xDF");
    EXPECT_EQ(s.char_at(1, 3), 0x00B1);
    EXPECT_EQ(s.char_at(2, 3), 0x00DF);
    expect_cursor(2, 2);
}

TEST(ConGoto, ClampsToTheScreen) {
    Session s;
    con_goto(0, 0);
    expect_cursor(0, 0);
    con_goto(200, 200);
    expect_cursor(79, 24);
    con_goto(-5, 26);
    expect_cursor(0, 24);
}

TEST(ConGoto, MovesTheHardwareCursorAndTheDosCursorCells) {
    Session s;
    con_goto(5, 3);
    EXPECT_EQ(s.machine.display().state().cursor.offset, 2 * 160 + 4 * 2);
    EXPECT_EQ(s.machine.memory().read(0x600 + 0x11C), 4);
    EXPECT_EQ(s.machine.memory().read(0x600 + 0x110), 2);
}

TEST(ConCursorMode, BlinkAndShown) {
    Session s;
    struct Case {
        std::uint16_t mode;
        bool steady, shown;
    };
    const Case cases[] = {{2, false, true}, {3, true, true}, {1, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        con_set_cursor_mode(static_cast<std::uint16_t>(c.mode | 4));
        EXPECT_EQ(con_get_cursor_mode(), c.mode);
        EXPECT_EQ(s.machine.display().state().cursor.steady, c.steady) << c.mode;
        EXPECT_EQ(s.machine.display().state().cursor.shown, c.shown) << c.mode;
    }
}

TEST(ConFillAttr, FillsTheRangeOrNothing) {
    Session s;
    con_set_color(0x07);
    con_fill_attr(5, 3, 4, 3, 0x25);
    EXPECT_EQ(con_state.attribute, 0x04E1) << "an empty range leaves the colour";
    con_fill_attr(3, 2, 5, 3, 0x25);
    EXPECT_EQ(con_state.attribute, 0x04A5);
    for (int y = 1; y <= 4; ++y) {
        for (int x = 1; x <= 6; ++x) {
            const bool inside = x >= 3 && x <= 5 && y >= 2 && y <= 3;
            EXPECT_EQ(s.attr_at(x, y) == 0x04A5, inside) << x << "," << y;
        }
    }
}

TEST(ConRow, ClearSaveAndRestore) {
    Session s;
    con_goto(1, 7);
    con_puts("row seven \x88\x9F");
    con_save_row(7);
    con_set_color(0x27);
    con_clear_row(7);
    EXPECT_EQ(s.char_at(1, 7), 0x0020);
    EXPECT_EQ(s.attr_at(80, 7), 0x04E5);
    con_restore_row(7);
    EXPECT_EQ(s.row_text(1, 7, 10), "row seven ");
    EXPECT_EQ(s.char_at(11, 7), KANJI_LEFT);
    EXPECT_EQ(s.attr_at(80, 7), ATTR_INITIAL);
}

TEST(ConPrintfAt, FormatsAtThePlace) {
    Session s;
    EXPECT_EQ(con_printf_at(3, 4, "%s=%d", "n", 42), 4);
    EXPECT_EQ(s.row_text(3, 4, 4), "n=42");
    expect_cursor(6, 3);
}

// Longer output than the 512-byte buffer holds is cut, never written past
// it, and never cut inside a two-byte character.
TEST(ConPrintfAt, LongOutputIsCutToTheBuffer) {
    Session s;
    const std::string long_text(700, 'y');
    EXPECT_EQ(con_printf_at(1, 1, "%s", long_text.c_str()), 511);
    EXPECT_EQ(s.row_text(1, 7, 31), std::string(31, 'y'));
    EXPECT_EQ(s.char_at(32, 7), 0x0020);

    const std::string kanji_at_the_cut = std::string(510, 'z') + "\x88\x9F" + "tail";
    EXPECT_EQ(con_printf_at(1, 1, "%s", kanji_at_the_cut.c_str()), 510);
    EXPECT_EQ(con_state.pending_lead, 0);
    EXPECT_EQ(s.char_at(30, 7), 'z');
    EXPECT_EQ(s.char_at(31, 7), 'y');
}

} // namespace
