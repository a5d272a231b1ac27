#include "machine/cg.h"

namespace pc98 {

std::uint8_t CharacterGenerator::read(std::uint16_t port) const {
    if (port != 0xA9) {
        return 0xFF;
    }
    return pattern(state_.code_high, state_.code_low, state_.line & 0x0F,
                   (state_.line & 0x20) != 0);
}

void CharacterGenerator::write(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case 0xA1: state_.code_low = value; break;
    case 0xA3: state_.code_high = value; break;
    case 0xA5: state_.line = value; break;
    default: break; // A9h writes go to the user-defined character RAM: none here
    }
}

// One-byte codes have a single 8-dot pattern, the same for either half.
// Rows 09h-0Bh hold half-width characters drawn in the left half; their
// right half is blank. Codes outside the ROM read as blank.
std::uint8_t CharacterGenerator::pattern(std::uint8_t first, std::uint8_t second, int line,
                                         bool left) const {
    const std::uint8_t* lines = glyph(first, second, left);
    return lines ? lines[line & 0x0F] : 0;
}

const std::uint8_t* CharacterGenerator::glyph(std::uint8_t first, std::uint8_t second,
                                              bool left) const {
    std::size_t offset;
    if (second == 0) {
        offset = FONT_ROM_ANK16 + std::size_t{first} * 16;
    } else {
        const int j1 = (first & 0x7F) + 0x20;
        const int j2 = second & 0x7F;
        if (j1 < FONT_ROM_FIRST_ROW || j1 > FONT_ROM_LAST_ROW || j2 < 0x20) {
            return nullptr;
        }
        if (!left && j1 >= 0x29 && j1 <= 0x2B) {
            return nullptr;
        }
        offset = font_rom_kanji_offset(j1, j2) + (left ? 0 : 16);
    }
    const std::span<const std::uint8_t> rom = rom_.bytes();
    return offset + 16 <= rom.size() ? rom.data() + offset : nullptr;
}

} // namespace pc98
