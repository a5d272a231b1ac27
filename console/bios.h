// What every part of the program shares of the PC-9801 below DOS: the BIOS
// work-area bytes it reads, DOS's console work area, where the graphics
// planes are, and the one way it calls the BIOS's keyboard and display
// services.
#pragma once

#include "machine/pc98.h"

#include <cstdint>

// BIOS data at segment 0.
// Bit 7 is 0 on a high-resolution machine.
inline constexpr std::uint16_t BIOS_CRT_FLAGS = 0x053C;
// The fitted graphics hardware: bit 1 the graphic charger, bit 2 the
// fourth plane at E000h.
inline constexpr std::uint16_t BIOS_GRAPHICS_KIT = 0x054C;
// The charger mode graphics software set last; non-zero while it uses the
// charger.
inline constexpr std::uint16_t BIOS_CHARGER_MODE = 0x0495;

// DOS's console work area.
inline constexpr std::uint16_t DOS_WORK_SEGMENT = 0x0060;

// The graphics planes, blue, red, green and the fourth, each 400 rows of
// 80 bytes, a byte eight pixels with bit 7 the leftmost.
inline constexpr std::uint16_t PLANE_SEGMENTS[4] = {0xA800, 0xB000, 0xB800, 0xE000};
inline constexpr int GRAPH_BYTES_PER_ROW = 80;

// INT 18h function AH with AL, CH and DX as given; the registers as the
// BIOS returns them.
inline pc98::Regs bios_int18(std::uint8_t ah, std::uint8_t al = 0, std::uint16_t dx = 0,
                             std::uint8_t ch = 0) {
    pc98::Regs regs;
    regs.set_ah(ah);
    regs.set_al(al);
    regs.set_ch(ch);
    regs.dx = dx;
    pc98::int86(0x18, regs);
    return regs;
}
