#include "machine/runtime.h"

#include "machine/machine.h"
#include "machine/text_screen.h"

#include <algorithm>
#include <cstdio>

namespace pc98 {

void ConsoleRuntime::reset() {
    const Memory& memory = machine_.memory();
    state_ = State{};
    state_.column =
        std::min<int>(memory.read(linear(DOS_SEGMENT, DOS_CURSOR_COLUMN)) + 1, TEXT_COLUMNS);
    state_.row = std::min(memory.read(linear(DOS_SEGMENT, DOS_CURSOR_ROW)) + 1, window_rows());
}

// The DOS scroll range, never past the last row of the screen.
int ConsoleRuntime::window_rows() const {
    const Memory& memory = machine_.memory();
    const int screen_rows = memory.read(linear(DOS_SEGMENT, DOS_LINE_MODE)) ? 25 : 20;
    return std::min<int>(memory.read(linear(DOS_SEGMENT, DOS_SCROLL_BOTTOM)) + 1, screen_rows);
}

void ConsoleRuntime::clrscr() {
    TextScreen screen(machine_.memory());
    for (int row = 0; row < window_rows(); ++row) {
        screen.clear_row(row, state_.attribute);
    }
    state_.column = 1;
    state_.row = 1;
    sync_cursor();
}

// The compiler numbers colours blue 1, green 2, red 4; the text attribute
// keeps blue in bit 5, red in bit 6 and green in bit 7, with bit 0 (shown)
// always set. There is no intensity bit: 8..15 look like 0..7.
void ConsoleRuntime::textcolor(int color) {
    std::uint8_t attribute = 0x01;
    if (color & 1) {
        attribute |= 0x20;
    }
    if (color & 2) {
        attribute |= 0x80;
    }
    if (color & 4) {
        attribute |= 0x40;
    }
    state_.attribute = attribute;
}

void ConsoleRuntime::gotoxy(int x, int y) {
    if (x < 1 || x > TEXT_COLUMNS || y < 1 || y > window_rows()) {
        return;
    }
    state_.column = x;
    state_.row = y;
    sync_cursor();
}

int ConsoleRuntime::vcprintf(const char* format, std::va_list args) {
    char text[RUNTIME_PRINT_BUFFER];
    const int formatted = std::vsnprintf(text, sizeof text, format, args);
    const int length = std::clamp(formatted, 0, RUNTIME_PRINT_BUFFER - 1);
    for (int i = 0; i < length; ++i) {
        put_byte(static_cast<std::uint8_t>(text[i]));
    }
    sync_cursor();
    return length;
}

// One byte at the cursor: control codes move it, a lead byte waits for its
// second byte, and a two-byte character that would straddle the right edge
// goes to the start of the next row instead.
void ConsoleRuntime::put_byte(std::uint8_t byte) {
    TextScreen screen(machine_.memory());
    if (state_.pending_lead != 0) {
        if (state_.column == TEXT_COLUMNS) {
            state_.column = 1;
            next_row();
        }
        screen.put_double(state_.column - 1, state_.row - 1, state_.pending_lead, byte,
                          state_.attribute);
        state_.pending_lead = 0;
        advance(2);
        return;
    }
    if (is_sjis_lead(byte)) {
        state_.pending_lead = byte;
        return;
    }
    switch (byte) {
    case '\n': next_row(); break;
    case '\r': state_.column = 1; break;
    case '\a': machine_.ring_bell(); break;
    case '\b':
        if (state_.column > 1) {
            --state_.column;
        }
        break;
    default:
        screen.put(state_.column - 1, state_.row - 1, byte, state_.attribute);
        advance(1);
        break;
    }
}

void ConsoleRuntime::advance(int cells) {
    state_.column += cells;
    if (state_.column > TEXT_COLUMNS) {
        state_.column = 1;
        next_row();
    }
}

// Down one row; past the bottom of the window the window scrolls up and
// the new last row is blank in the current colour.
void ConsoleRuntime::next_row() {
    const int rows = window_rows();
    if (state_.row < rows) {
        ++state_.row;
        return;
    }
    TextScreen(machine_.memory()).scroll_up(0, rows - 1, state_.attribute);
    state_.row = rows;
}

void ConsoleRuntime::cursor_form(int form) {
    Display& display = machine_.display();
    const int lines = display.twenty_lines() ? 20 : 16;
    if (form != 1 && form != 2) {
        return;
    }
    const int top = form == 1 ? 0 : lines - 2;
    display.set_cursor_lines(static_cast<std::uint8_t>(top), static_cast<std::uint8_t>(lines - 1));
    display.show_cursor(true);
}

void ConsoleRuntime::write_stream(int handle, const char* text) {
    machine_.dos().write(handle, text);
}

// The hardware cursor and the DOS cursor cells follow the runtime's cursor.
void ConsoleRuntime::sync_cursor() {
    Memory& memory = machine_.memory();
    const int column = state_.column - 1;
    const int row = state_.row - 1;
    machine_.display().move_cursor(TextScreen::offset(column, row));
    memory.write(linear(DOS_SEGMENT, DOS_CURSOR_COLUMN), static_cast<std::uint8_t>(column));
    memory.write(linear(DOS_SEGMENT, DOS_CURSOR_ROW), static_cast<std::uint8_t>(row));
}

} // namespace pc98
