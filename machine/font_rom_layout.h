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
#include <memory>
#include <span>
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

// The image a machine's character generator reads: one the host made or
// read, which the machine then holds, or one that lasts as long as the
// process (the image built into the command), read where it lies. Reading
// in place spares every machine built a copy of 288 KB into fresh pages.
class FontRomImage {
public:
    FontRomImage() = default;
    // Implicit, so that a host hands over an image of its own by assigning it.
    FontRomImage(FontRom image)
        : held_(std::make_shared<const FontRom>(std::move(image))), bytes_(*held_) {}
    static FontRomImage in_place(std::span<const std::uint8_t> lasting) {
        FontRomImage image;
        image.bytes_ = lasting;
        return image;
    }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    // Shared, so that a copy of the image reads the same bytes.
    std::shared_ptr<const FontRom> held_;
    std::span<const std::uint8_t> bytes_;
};

} // namespace pc98
