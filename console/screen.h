// The text screen set up for the program's console and put back at the end:
// the CRT line mode, the DOS console's work-area bytes for the function-key
// line, the line mode and the scroll range, and the function-key line.
#pragma once

#include <cstdint>

// Cursor shown and blinking.
inline constexpr std::uint16_t CURSOR_MODE_DEFAULT = 2;

// CRT modes for INT 18h AH = 0Ah: bit 0 20 rows (normal machine), bit 4
// 31 rows (high-resolution machine).
inline constexpr std::uint8_t CON_MODE_25_ROWS = 0x00;
inline constexpr std::uint8_t CON_MODE_20_ROWS = 0x01;
inline constexpr std::uint8_t CON_MODE_31_ROWS = 0x10;

// The DOS work-area bytes found at set-up.
struct ScreenSave {
    std::uint8_t saved_key_line;      // 0060:0111h, non-zero while DOS shows its key line
    std::uint8_t saved_line_mode;     // 0060:0113h
    std::uint8_t saved_scroll_bottom; // 0060:0112h, last row of the DOS scroll range
};

// Load-time values of every console state record.
void console_load();

void con_screen_setup();
void con_screen_restore();
void con_set_mode(std::uint8_t mode);
// ESC [>1l on standard error: DOS shows its function-key line again.
void con_key_line();
