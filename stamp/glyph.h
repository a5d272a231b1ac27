// Where the stamp's glyphs come from: built-in 8 x 16 tables for codes
// 00h-7Eh and the half-width katakana A0h-DFh, and the machine's font ROM,
// read through the character generator's port window, for every two-byte
// Shift-JIS character.
#pragma once

#include <cstdint>

// One glyph column is 16 bytes, top row first; bit 7 of a row is its
// leftmost pixel, as in a byte of a graphics plane.
inline constexpr int GLYPH_ROWS = 16;

// The stamp's text copy and its glyph buffer both hold this many: a text of
// 168 bytes, the space appended to it and its terminator.
inline constexpr int STAMP_TEXT_CAPACITY = 170;

// Collection stops once more columns than this are filled, so a two-byte
// character starting in column 160 still ends in column 161.
inline constexpr std::uint16_t STAMP_COLUMN_LIMIT = 160;

// Two-byte characters from 8540h to 869Eh (JIS rows 9-11) are half-width in
// the font ROM, drawn in the left half of the cell: they take one column.
inline constexpr std::uint16_t ROM_HALF_WIDTH_FIRST = 0x8540;
inline constexpr std::uint16_t ROM_HALF_WIDTH_LAST = 0x869E;

inline constexpr int ASCII_GLYPH_COUNT = 127; // 00h-7Eh; 7Fh has none
inline constexpr int KANA_GLYPH_COUNT = 64;   // A0h-DFh
inline constexpr std::uint8_t KANA_FIRST = 0xA0;

// Every built-in glyph leaves pixel column 0 clear, so a character's ink
// starts one pixel right of its cell.
extern const std::uint8_t ASCII_GLYPHS[ASCII_GLYPH_COUNT * GLYPH_ROWS];
extern const std::uint8_t KANA_GLYPHS[KANA_GLYPH_COUNT * GLYPH_ROWS];

// Column after column: row r of column c is bytes[c * GLYPH_ROWS + r].
struct GlyphBuffer {
    std::uint8_t bytes[STAMP_TEXT_CAPACITY * GLYPH_ROWS];
};

// Fills `glyphs` with the columns of the zero-terminated Shift-JIS `text`
// and returns how many (at most 162). Every byte outside 00h-7Eh and
// A0h-DFh leads a two-byte character with the byte after it. Switches the
// character generator to dot access for the call and back to code access.
std::uint16_t glyph_collect(const char* text, GlyphBuffer* glyphs);

// Reads the 16 rows of both halves of the font-ROM character with JIS code
// `jis` (first byte x 256 + second byte) into the columns `left` and
// `right`. The character generator must be in dot access.
void font_rom_read(std::uint16_t jis, std::uint8_t* left, std::uint8_t* right);

// The JIS X 0208 code of a Shift-JIS code (lead byte x 256 + trail byte),
// or 0 when the lead byte is outside 81h-9Fh and E0h-EFh or the trail byte
// outside 40h-7Eh and 80h-FCh.
std::uint16_t sjis_to_jis_strict(std::uint16_t code);
