// The program's own console on the PC-9801 text screen: characters and
// attributes written straight into text VRAM, its own cursor, Shift-JIS
// two-byte characters as the two cells the text hardware shows as one kanji,
// wrapping at the right edge, scrolling at the bottom, and the hardware
// cursor moved through the BIOS.
//
// Operations take 1-based columns (1..80) and rows (1..rows); the state
// holds them 0-based.
#pragma once

#include <cstdint>

inline constexpr int TEXT_COLUMNS = 80;
inline constexpr int TEXT_ROW_BYTES = 160;
inline constexpr std::int16_t CON_TAB_WIDTH = 8;
inline constexpr int CON_PRINT_BUFFER_SIZE = 512;

// Text VRAM: characters at A000h (E000h on a high-resolution machine), the
// attributes 200h paragraphs above.
inline constexpr std::uint16_t TEXT_SEGMENT_NORMAL = 0xA000;
inline constexpr std::uint16_t TEXT_SEGMENT_HIGH_RESOLUTION = 0xE000;
inline constexpr std::uint16_t TEXT_ATTR_DISTANCE = 0x0200;

// Attribute word bits the hardware reads from the low byte: 0 display,
// 1 blink, 2 reverse, 3 underline, 4 vertical line, 5 blue, 6 red, 7 green.
inline constexpr std::uint16_t ATTR_DISPLAY = 0x0001;
inline constexpr std::uint16_t ATTR_INITIAL = 0x00E1; // white, shown
// Remembers that a colour code asked for black as 8: the word alone could
// not tell it from 0.
inline constexpr std::uint16_t ATTR_BLACK_AS_8 = 0x0400;

// A colour code as callers pass it: bits 0-2 blue, red, green; bit 3 only
// recorded; bits 4-7 blink, reverse, underline, vertical line; bits 8-10
// dropped; bits 11-15 copied into the word's high byte.
using ConsoleColor = std::uint16_t;
inline constexpr ConsoleColor CON_WHITE = 0x07;
inline constexpr ConsoleColor CON_REVERSE = 0x20;
inline constexpr ConsoleColor CON_GREEN_REVERSE = 0x24;
inline constexpr ConsoleColor CON_CYAN_REVERSE = 0x25;
inline constexpr ConsoleColor CON_YELLOW_REVERSE = 0x26;
inline constexpr ConsoleColor CON_WHITE_REVERSE = 0x27;

struct ConsoleState {
    std::uint16_t column;       // 0..79
    std::uint16_t row;          // 0..rows - 1
    std::int16_t rows;          // 20, 25 or 31
    std::int16_t tab_width;     // CON_TAB_WIDTH
    std::uint16_t attribute;    // written with every character
    std::uint16_t pending_lead; // a lead byte waiting for its second byte, × 256; 0: none
    bool wrap_pending;          // the last cell of the last row is written; the next
                                // character scrolls first
    std::uint16_t char_segment;
    std::uint16_t attr_segment;
    std::uint16_t offset;      // row × 160 + column × 2
    std::uint16_t cursor_mode; // bit 0 steady, bit 1 shown
    bool high_resolution;
    std::uint8_t screen_mode; // the mode byte last given to INT 18h AH = 0Ah
};

extern ConsoleState con_state;

// One saved text row: its character words and attribute words.
struct RowSave {
    std::uint16_t chars[TEXT_COLUMNS];
    std::uint16_t attrs[TEXT_COLUMNS];
};

// Load-time values of the console state, the row save and the buffer.
void con_load();

void con_set_color(ConsoleColor code);
ConsoleColor con_get_color();
void con_set_cursor_mode(std::uint16_t mode);
std::uint16_t con_get_cursor_mode();

// One byte of Shift-JIS text at the cursor; the hardware cursor stays.
void con_putc(std::uint8_t b);
// con_putc, then the hardware cursor follows.
void con_putch(std::uint8_t b);
// Every byte up to the terminator, then the hardware cursor follows once.
void con_puts(const char* text);
void con_spaces(std::int16_t n);
void con_goto(std::int16_t x, std::int16_t y);
// The hardware cursor and the DOS console's cursor cells follow the console.
void con_sync_cursor();
void con_scroll_up();
void con_clear_row(std::int16_t y);
void con_fill_attr(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   ConsoleColor code);
void con_save_row(std::int16_t y);
void con_restore_row(std::int16_t y);
// Formats into the console's buffer and writes it from (x, y). Output longer
// than the buffer is cut at the last whole character that fits. Gives the
// number of bytes written.
std::int16_t con_printf_at(std::int16_t x, std::int16_t y, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void vram_fill_words(std::uint16_t offset, std::uint16_t segment, std::uint16_t count,
                     std::uint16_t value);
void vram_copy_words(std::uint16_t src_offset, std::uint16_t src_segment, std::uint16_t dst_offset,
                     std::uint16_t dst_segment, std::uint16_t count);
