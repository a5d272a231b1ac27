// Text VRAM as the DOS console and the compiler's runtime write it: one
// character word and one attribute word per cell, 80 cells a row, the
// character plane at A000h and the attribute plane at A200h. A Shift-JIS
// two-byte character takes two cells: the left one holds JIS first byte −
// 20h in its low byte and the JIS second byte in its high byte, the right
// one the same with bit 7 of the low byte set.
#pragma once

#include "machine/memory.h"

#include <cstdint>

namespace pc98 {

inline constexpr int TEXT_COLUMNS = 80;
inline constexpr int TEXT_ROW_BYTES = 160;
inline constexpr std::uint16_t BLANK_CELL = 0x0020;
inline constexpr std::uint8_t ATTR_WHITE = 0xE1;         // white, shown
inline constexpr std::uint8_t ATTR_WHITE_REVERSE = 0xE5; // white, shown, reverse

// The lead bytes of a two-byte character.
constexpr bool is_sjis_lead(std::uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The JIS X 0208 code (first byte × 256 + second) of a Shift-JIS code.
std::uint16_t sjis_to_jis(std::uint8_t lead, std::uint8_t trail);

// Cells by 0-based column and row.
class TextScreen {
public:
    explicit TextScreen(Memory& memory) : memory_(memory) {}

    static std::uint16_t offset(int column, int row) {
        return static_cast<std::uint16_t>(row * TEXT_ROW_BYTES + column * 2);
    }
    std::uint16_t character(int column, int row) const;
    std::uint16_t attribute(int column, int row) const;
    void put(int column, int row, std::uint16_t character, std::uint16_t attribute);
    // The two cells of a two-byte character at column and column + 1.
    void put_double(int column, int row, std::uint8_t lead, std::uint8_t trail,
                    std::uint16_t attribute);
    void clear_row(int row, std::uint16_t attribute);
    // Rows top + 1 .. bottom move up one row; row bottom is blanked.
    void scroll_up(int top, int bottom, std::uint16_t attribute);

private:
    Memory& memory_;
};

} // namespace pc98
