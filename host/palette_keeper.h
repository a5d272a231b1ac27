// The block a resident palette keeper leaves just below the 640 KB line: a
// picture loader with one keeps the picture's palette there for programs
// that cannot read the palette registers back.
#pragma once

#include "host/picture.h"

namespace host {

// 64 bytes ending at A0000h: the last four paragraphs of conventional
// memory.
inline constexpr std::uint16_t PALETTE_KEEPER_SEGMENT = 0x9FFC;

// "vorex grb" and a zero byte at offset 0, 6 unused bytes, then green, red
// and blue of the 16 entries.
void install_palette_keeper(pc98::Machine& machine, const Picture& picture);

} // namespace host
