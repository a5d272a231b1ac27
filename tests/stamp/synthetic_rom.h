// A font ROM image whose every byte the tests know: pseudo-random from a
// fixed seed, so that kanji glyphs set pixels in every column, the leftmost
// and rightmost included.
#pragma once

#include "machine/font_rom_layout.h"

#include <cstdint>
#include <random>

inline pc98::FontRom synthetic_font_rom() {
    pc98::FontRom rom(pc98::FONT_ROM_SIZE);
    std::mt19937 random(9801);
    for (std::uint8_t& byte : rom) {
        byte = static_cast<std::uint8_t>(random());
    }
    return rom;
}
