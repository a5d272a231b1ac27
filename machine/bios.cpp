// INT 18h, the keyboard and display BIOS, and the BIOS data that describes
// the machine to programs.
#include "machine/machine.h"

namespace pc98 {
namespace {

// BIOS data bytes (segment 0).
constexpr std::uint32_t BIOS_CRT_FLAGS = 0x053C;     // bit 7: normal (not high) resolution
constexpr std::uint32_t BIOS_GRAPHICS_KIT = 0x054C;  // word: bit 1 charger, bit 2 fourth plane
constexpr std::uint32_t BIOS_CHARGER_MODE = 0x0495;  // charger mode copy, 0: not in use
constexpr std::uint32_t BIOS_CHARGER_TILES = 0x0496; // its four tiles
constexpr std::uint32_t BIOS_DISPLAY_KIND = 0x0458;  // bit 7 clear on this machine

} // namespace

// A normal-resolution PC-9801 with the graphic charger and the fourth
// graphics plane fitted, the charger idle.
void Machine::reset_bios_data() {
    memory_.write(BIOS_CRT_FLAGS, 0x80);
    memory_.write_word(0, BIOS_GRAPHICS_KIT, 0x0006);
    memory_.write(BIOS_CHARGER_MODE, 0);
    for (std::uint32_t tile = 0; tile < 4; ++tile) {
        memory_.write(BIOS_CHARGER_TILES + tile, 0);
    }
    memory_.write(BIOS_DISPLAY_KIND, 0);
}

void Machine::int18(Regs& regs) {
    switch (regs.ah()) {
    case 0x00: // wait for a key
        while (keyboard_.buffer_empty()) {
            wait_for_event();
        }
        regs.ax = *keyboard_.take();
        break;
    case 0x02: regs.set_al(keyboard_.shift_byte()); break;
    case 0x03: keyboard_.clear_buffer(); break;
    case 0x04: regs.set_ah(keyboard_.group(regs.al())); break;
    case 0x05: // take a key if one waits
        if (const auto key = keyboard_.take()) {
            regs.ax = *key;
            regs.set_bh(1);
        } else {
            regs.ax = 0;
            regs.set_bh(0);
        }
        break;
    case 0x0A: display_.set_crt_mode(regs.al()); break;
    case 0x0C: display_.show_text(true); break;
    case 0x0D: display_.show_text(false); break;
    case 0x0E: display_.set_text_start(regs.dx); break;
    case 0x10: display_.set_cursor_steady(regs.al() & 1); break;
    case 0x11: display_.show_cursor(true); break;
    case 0x12: display_.show_cursor(false); break;
    case 0x13: display_.move_cursor(regs.dx); break;
    case 0x40: display_.show_graphics(true); break;
    case 0x41: display_.show_graphics(false); break;
    case 0x42: display_.set_graphics_area(regs.ch()); break;
    case 0x4A: display_.set_graphics_mode(regs.ch()); break;
    default: break; // 2Ah and the services this machine lacks: nothing
    }
}

} // namespace pc98
