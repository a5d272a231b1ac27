// Dimming of the palette kept by a resident palette keeper.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t PALETTE_SEARCH_FIRST = 0x9FF0;
inline constexpr std::uint16_t PALETTE_SEARCH_LAST = 0x9FFF;
inline constexpr std::uint16_t PALETTE_DATA_OFFSET = 16;
inline constexpr int PALETTE_ENTRIES = 16;

struct PaletteState {
    std::int16_t found;
    std::uint16_t segment;
    std::int16_t values[PALETTE_ENTRIES * 3];
};

void palette_find_block(PaletteState* state);
void palette_dim(PaletteState* state);
void palette_restore(PaletteState* state);
