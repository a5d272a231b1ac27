// The line editor: one line of Shift-JIS text edited in place on the text
// screen, two-byte characters always treated as one unit, until a control
// key it does not handle itself or the length limit ends it.
#pragma once

#include "console/con.h"

#include <cstdint>

// What the editor's flags switch on: the shift-key names on the last row,
// the function-key labels on the row above, and copy from screen (Ctrl+K).
// Any non-zero flags also show the INSERT indicator.
inline constexpr std::uint16_t EDIT_FLAG_STATUS = 1;
inline constexpr std::uint16_t EDIT_FLAG_KEY_LABELS = 2;
inline constexpr std::uint16_t EDIT_FLAG_COPY = 4;

// The hardware cursor's form: a bar in insert mode, a block in overwrite.
inline constexpr int CURSOR_FORM_OVERWRITE = 1;
inline constexpr int CURSOR_FORM_INSERT = 2;

// Edits `text` (limit + 2 bytes, at most limit bytes long) drawn by the
// caller at column x, row y; limit is at most 254. Gives the key code that
// ended editing. When the cursor reaches the limit, cursor + 1 goes to
// *pos_out and the last byte typed is the result. A colour of 0 means the
// console colour at entry.
std::int16_t edit_line(char* text, std::int16_t limit, std::int16_t x, std::int16_t y,
                       std::int16_t* pos_out, ConsoleColor edit_colour, ConsoleColor clear_colour,
                       std::uint16_t flags);

// edit_line in the console colour of the moment, without status rows or copy.
std::int16_t edit_input(char* text, std::int16_t limit, std::int16_t x, std::int16_t y,
                        std::int16_t clear_colour);
