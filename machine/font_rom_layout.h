// The character-generator ROM image, in the common 288,768-byte layout of
// PC-9801 font dumps:
//   0000h  8 x 8 ANK, 256 codes x 8 bytes
//   0800h  8 x 16 ANK 00h-7Fh, 16 bytes a code
//   1000h  8 x 16 ANK 80h-FFh
//   1800h  16 x 16 kanji, JIS rows 21h-7Ch, 96 cells a row (second byte
//          20h-7Fh), 32 bytes a cell: 16 rows of the left half, then 16 of
//          the right half.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc98 {

inline constexpr std::size_t FONT_ROM_SIZE = 0x46800;
inline constexpr std::size_t FONT_ROM_ANK8 = 0x0000;
inline constexpr std::size_t FONT_ROM_ANK16 = 0x0800;
inline constexpr std::size_t FONT_ROM_KANJI = 0x1800;
inline constexpr int FONT_ROM_FIRST_ROW = 0x21;
inline constexpr int FONT_ROM_LAST_ROW = 0x7C;

// Offset of the 32-byte cell of JIS code j1 j2; j1 in 21h..7Ch, j2 in 20h..7Fh.
constexpr std::size_t font_rom_kanji_offset(int j1, int j2) {
    return FONT_ROM_KANJI + static_cast<std::size_t>(j1 - 0x21) * 0xC00 +
           static_cast<std::size_t>(j2 - 0x20) * 0x20;
}

using FontRom = std::vector<std::uint8_t>;

} // namespace pc98
