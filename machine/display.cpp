#include "machine/display.h"

namespace pc98 {

// Bit 5 vertical sync, bit 3 drawing (never: nothing here draws), bit 2 the
// command FIFO empty (always: commands take no time here).
std::uint8_t Display::read_gdc_status(Time now) const {
    const bool retrace = now % FRAME_PERIOD >= FRAME_PERIOD - RETRACE_LENGTH;
    return static_cast<std::uint8_t>(0x04 | (retrace ? 0x20 : 0x00));
}

void Display::write_mode(std::uint16_t port, std::uint8_t value) {
    if (port == 0x68) {
        const auto bit = static_cast<std::uint8_t>(1u << ((value >> 1) & 7));
        state_.mode_ff1 = (value & 1) ? (state_.mode_ff1 | bit) : (state_.mode_ff1 & ~bit);
    } else if (port == 0x6A && (value & 0xFE) == 0) {
        state_.colour16 = value & 1;
    }
}

} // namespace pc98
