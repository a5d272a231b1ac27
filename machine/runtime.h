// The compiler's console runtime: a text console of its own that writes
// text VRAM directly, with its own cursor (1-based column and row) and
// colour. Its window is the DOS console's scroll range: rows 1 ..
// [0060:0112h] + 1, all 80 columns. After every output, clear and cursor
// placement the hardware cursor and the DOS cursor cells follow its cursor,
// so DOS and the program's own console carry on where it stopped.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace pc98 {

class Machine;

// The longest text one cprintf() formats; the rest is cut off.
inline constexpr int RUNTIME_PRINT_BUFFER = 1024;

class ConsoleRuntime {
public:
    struct State {
        int column = 1;
        int row = 1;
        std::uint8_t attribute = 0xE1; // white, shown
        std::uint8_t pending_lead = 0; // a lead byte waiting for its second byte
    };

    explicit ConsoleRuntime(Machine& machine) : machine_(machine) {}

    // As the runtime starts: white, the cursor where DOS left its own.
    void reset();
    // Blank every cell of the window in the current colour; cursor home.
    void clrscr();
    // Colour 0..15, bit 0 blue, 1 green, 2 red; 8..15 show as 0..7.
    void textcolor(int color);
    // Ignored, as in the runtime, when (x, y) lies outside the window.
    void gotoxy(int x, int y);
    // Formats with the C library's rules and writes the bytes at the cursor.
    // Returns the number of bytes written.
    int vcprintf(const char* format, std::va_list args);
    // 1: a block over the whole cell, 2: a bar over its lowest two lines;
    // the cursor is shown either way.
    void cursor_form(int form);
    // DOS output to a handle (1 standard output, 2 standard error).
    void write_stream(int handle, const char* text);

    const State& state() const { return state_; }

private:
    int window_rows() const;
    void put_byte(std::uint8_t byte);
    void advance(int cells);
    void next_row();
    void sync_cursor();

    Machine& machine_;
    State state_;
};

} // namespace pc98
