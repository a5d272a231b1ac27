// The compiler's console runtime: text VRAM cells and attributes, its
// cursor, and the hardware and DOS cursors that follow it.
#include "screen_cells.h"

#include "machine/attach.h"
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <string>

using test_support::attr_at;
using test_support::char_at;
using test_support::dos_byte;
using test_support::text_at;

namespace {

// The left cell of a two-byte character whose JIS code is `jis`.
std::uint16_t left_cell(std::uint16_t jis) {
    return static_cast<std::uint16_t>((jis & 0xFF) << 8 | ((jis >> 8) - 0x20));
}

void expect_cursor_at(const pc98::Machine& m, int column, int row) {
    EXPECT_EQ(m.runtime().state().column, column);
    EXPECT_EQ(m.runtime().state().row, row);
    EXPECT_EQ(m.display().state().cursor.offset, (row - 1) * 160 + (column - 1) * 2);
    EXPECT_EQ(dos_byte(m, pc98::DOS_CURSOR_COLUMN), column - 1);
    EXPECT_EQ(dos_byte(m, pc98::DOS_CURSOR_ROW), row - 1);
}

} // namespace

TEST(ConsoleRuntime, PromptAndPaddedStringLine) {
    pc98::Machine m;
    pc98::Attach attach(m);
    pc98::clrscr();
    pc98::gotoxy(1, 17);
    pc98::textcolor(14);
    pc98::cprintf("%s", "\x95\xB6\x8E\x9A\x97\xF1\x81\x84"); // 文字列＞
    pc98::textcolor(15);
    EXPECT_EQ(pc98::cprintf("%-70s", "abc"), 70);

    const std::uint16_t jis[] = {0x4A38, 0x3B7A, 0x4E73, 0x2164};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(char_at(m, 1 + 2 * i, 17), left_cell(jis[i])) << i;
        EXPECT_EQ(char_at(m, 2 + 2 * i, 17), left_cell(jis[i]) | 0x80) << i;
        EXPECT_EQ(attr_at(m, 1 + 2 * i, 17), 0xC1) << i; // yellow: red and green
    }
    EXPECT_EQ(text_at(m, 9, 17, 3), "abc");
    for (int column = 9; column <= 78; ++column) {
        EXPECT_EQ(attr_at(m, column, 17), 0xE1) << column;
    }
    EXPECT_EQ(char_at(m, 78, 17), 0x0020);
    expect_cursor_at(m, 79, 17);
}

TEST(ConsoleRuntime, TextColourMapsToAttributes) {
    struct Case {
        int color;
        std::uint16_t attribute;
    };
    const Case cases[] = {
        {0, 0x01}, {1, 0x21}, {2, 0x81}, {3, 0xA1}, {4, 0x41},  {5, 0x61},
        {6, 0xC1}, {7, 0xE1}, {8, 0x01}, {9, 0x21}, {14, 0xC1}, {15, 0xE1},
    };
    for (const auto& c : cases) {
        pc98::Machine m;
        pc98::Attach attach(m);
        pc98::textcolor(c.color);
        pc98::gotoxy(1, 1);
        pc98::cprintf("x");
        EXPECT_EQ(attr_at(m, 1, 1), c.attribute) << c.color;
    }
}

TEST(ConsoleRuntime, LineFeedKeepsTheColumnCarriageReturnGoesToColumnOne) {
    pc98::Machine m;
    pc98::Attach attach(m);
    pc98::gotoxy(5, 3);
    pc98::cprintf("ab\ncd\r\nef");
    EXPECT_EQ(text_at(m, 5, 3, 2), "ab");
    EXPECT_EQ(text_at(m, 7, 4, 2), "cd");
    EXPECT_EQ(text_at(m, 1, 5, 2), "ef");
    expect_cursor_at(m, 3, 5);
}

TEST(ConsoleRuntime, WritingPastColumn80ContinuesOnTheNextRow) {
    pc98::Machine m;
    pc98::Attach attach(m);
    pc98::gotoxy(78, 2);
    pc98::cprintf("wxyz");
    EXPECT_EQ(text_at(m, 78, 2, 3), "wxy");
    EXPECT_EQ(text_at(m, 1, 3, 1), "z");
    expect_cursor_at(m, 2, 3);

    pc98::gotoxy(79, 4);
    pc98::cprintf("ab");
    expect_cursor_at(m, 1, 5);
}

TEST(ConsoleRuntime, TwoByteCharacterAtColumn80MovesToTheNextRow) {
    pc98::Machine m;
    pc98::Attach attach(m);
    pc98::gotoxy(80, 5);
    pc98::cprintf("\x88\x9F"); // 亜, JIS 3021h
    EXPECT_EQ(char_at(m, 80, 5), 0x0020);
    EXPECT_EQ(char_at(m, 1, 6), 0x2110);
    EXPECT_EQ(char_at(m, 2, 6), 0x2190);
    expect_cursor_at(m, 3, 6);
}

TEST(ConsoleRuntime, LeadByteWaitsForItsSecondByteInTheNextCall) {
    pc98::Machine m;
    pc98::Attach attach(m);
    pc98::gotoxy(1, 2);
    pc98::cprintf("a\x88");
    expect_cursor_at(m, 2, 2);
    pc98::cprintf("\x9F");
    EXPECT_EQ(char_at(m, 2, 2), 0x2110);
    EXPECT_EQ(char_at(m, 3, 2), 0x2190);
}

TEST(ConsoleRuntime, PastTheLastWindowRowTheWindowScrolls) {
    pc98::Machine m;
    pc98::Attach attach(m);
    pc98::gotoxy(1, 1);
    pc98::cprintf("top");
    pc98::gotoxy(1, 2);
    pc98::cprintf("second");
    pc98::textcolor(2);
    pc98::gotoxy(1, 24);
    pc98::cprintf("last\nX");
    EXPECT_EQ(text_at(m, 1, 1, 6), "second");
    EXPECT_EQ(text_at(m, 1, 23, 4), "last");
    EXPECT_EQ(text_at(m, 5, 24, 1), "X");
    EXPECT_EQ(char_at(m, 1, 24), 0x0020);
    EXPECT_EQ(attr_at(m, 1, 24), 0x81);        // the new row is blank in the current colour
    EXPECT_EQ(text_at(m, 4, 25, 6), " C1   "); // the key line is outside the window
    expect_cursor_at(m, 6, 24);
}

TEST(ConsoleRuntime, ClearBlanksTheWindowInTheCurrentColourAndHomes) {
    pc98::Machine m;
    pc98::Attach attach(m);
    pc98::textcolor(4);
    pc98::clrscr();
    for (int row : {1, 12, 24}) {
        EXPECT_EQ(char_at(m, 1, row), 0x0020) << row;
        EXPECT_EQ(attr_at(m, 80, row), 0x41) << row;
    }
    EXPECT_EQ(text_at(m, 4, 25, 6), " C1   ");
    EXPECT_EQ(attr_at(m, 4, 25), 0xE5);
    expect_cursor_at(m, 1, 1);
}

TEST(ConsoleRuntime, WindowFollowsTheDosScrollRange) {
    pc98::Machine m;
    pc98::Attach attach(m);
    pc98::write_stderr("\x1b[>1h");
    pc98::clrscr();
    EXPECT_EQ(attr_at(m, 1, 25), 0xE1);
    pc98::gotoxy(1, 25);
    expect_cursor_at(m, 1, 25);

    pc98::write_stderr("\x1b[>1l");
    pc98::gotoxy(3, 3);
    pc98::gotoxy(1, 25); // outside the window now: ignored
    expect_cursor_at(m, 3, 3);
}

TEST(ConsoleRuntime, GotoOutsideTheScreenIsIgnored) {
    pc98::Machine m;
    pc98::Attach attach(m);
    pc98::gotoxy(10, 10);
    for (auto [x, y] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}}) {
        pc98::gotoxy(x, y);
        expect_cursor_at(m, 10, 10);
    }
}

TEST(ConsoleRuntime, OverlongFormattedTextIsCutAtTheBuffer) {
    pc98::Machine m;
    pc98::Attach attach(m);
    const std::string text(3000, 'q');
    EXPECT_EQ(pc98::cprintf("%s", text.c_str()), pc98::RUNTIME_PRINT_BUFFER - 1);
}

TEST(ConsoleRuntime, CursorFormsAreShownBlockAndBar) {
    pc98::Machine m;
    pc98::Attach attach(m);
    const pc98::Display::Cursor& cursor = m.display().state().cursor;
    pc98::Regs regs;
    regs.set_ah(0x12);
    pc98::int86(0x18, regs);
    pc98::cursor_form(pc98::CURSOR_BAR);
    EXPECT_TRUE(cursor.shown);
    EXPECT_EQ(cursor.top, 14);
    EXPECT_EQ(cursor.bottom, 15);
    pc98::cursor_form(pc98::CURSOR_BLOCK);
    EXPECT_TRUE(cursor.shown);
    EXPECT_EQ(cursor.top, 0);
    EXPECT_EQ(cursor.bottom, 15);
}

TEST(ConsoleRuntime, StartsWhereDosLeftItsCursor) {
    pc98::Machine m;
    EXPECT_EQ(m.runtime().state().column, 3);
    EXPECT_EQ(m.runtime().state().row, 1);
    EXPECT_EQ(m.runtime().state().attribute, 0xE1);
}

TEST(ConsoleRuntime, StreamsAreDosOutput) {
    pc98::Machine m;
    pc98::Attach attach(m);
    std::string seen;
    m.dos().set_output([&seen](int handle, std::string_view bytes) {
        seen += std::to_string(handle) + ":" + std::string(bytes) + ";";
    });
    pc98::write_stdout("out");
    pc98::write_stderr("err");
    EXPECT_EQ(seen, "1:out;2:err;");
    EXPECT_EQ(text_at(m, 3, 1, 6), "outerr");
}
