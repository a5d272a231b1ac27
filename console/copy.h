// Copy from screen: the user picks a run of cells on the text screen with
// the cursor keys and Return, and the line editor inserts their text.
#pragma once

#include <cstdint>

// 80 cells of text and the terminator.
inline constexpr int COPY_BUFFER_SIZE = 82;

// Starts at the editor's cursor (x, y), 1-based. On return `out` holds the
// chosen text, the last row's columns 1..14 are blank in colour 7 and the
// console colour is 7.
void copy_from_screen(std::int16_t x, std::int16_t y, char* out);
