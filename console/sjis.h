// Shift-JIS as the text console handles it: byte classes, per-byte width
// maps, the conversions between Shift-JIS and the JIS X 0208 codes that text
// VRAM holds, text cells read back as a string, and the byte-wise insert and
// delete with which the line editor changes its buffer.
#pragma once

#include <cstdint>

// Bits of SJIS_CLASS.
inline constexpr std::uint8_t SJIS_CLASS_HALF_LETTER = 0x01; // A6h-DFh
inline constexpr std::uint8_t SJIS_CLASS_HALF_SIGN = 0x02;   // A1h-A5h
inline constexpr std::uint8_t SJIS_CLASS_LEAD = 0x04;        // 81h-9Fh, E0h-FCh
inline constexpr std::uint8_t SJIS_CLASS_SECOND = 0x08;      // 40h-7Eh, 80h-FCh

// The class bits of every byte value.
extern const std::uint8_t SJIS_CLASS[256];

// A WidthMap covers texts of up to this many bytes.
inline constexpr int SJIS_MAP_SIZE = 256;

inline bool sjis_is_lead(std::uint8_t b) {
    return (SJIS_CLASS[b] & SJIS_CLASS_LEAD) != 0;
}

// The editor's quick rule for a byte just received: 80h-9Fh and E0h-FFh
// lead a two-byte character.
inline bool sjis_lead_by_bits(std::uint8_t b) {
    return (b & 0xE0) == 0x80 || (b & 0xE0) == 0xE0;
}

// One byte per byte of `text`: 2 at the first byte of a two-byte character,
// 1 at its second byte and at every one-byte character. Not terminated.
void sjis_width_map(const char* text, std::uint8_t* map);

// Lead byte in the high byte of the Shift-JIS code, JIS row in the high byte
// of the JIS code.
std::uint16_t sjis_to_jis(std::uint16_t code);
std::uint16_t jis_to_sjis(std::uint16_t code);

// `count` cells of the console's character plane from 1-based column x of
// row y, as a zero-terminated Shift-JIS string in `out` (count + 1 bytes).
// A two-cell character cut by either end of the range gives a blank.
char* vram_read_text(std::int16_t x, std::int16_t y, std::int16_t count, char* out);

// Insert `b` at `pos` inside the text (nothing when pos is at or past its
// end); a text already `limit` bytes long loses its last byte. The buffer
// holds limit + 2 bytes.
char* str_insert_byte(char* text, char b, std::int16_t pos, std::int16_t limit);
// Put the bytes of `src` in front of `dest`, which moves right to make room.
char* str_insert_text(char* dest, const char* src);
// Remove the byte at `pos` (nothing when pos is at or past the end).
char* str_delete_byte(char* text, std::int16_t pos);
