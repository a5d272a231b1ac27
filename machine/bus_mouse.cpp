#include "machine/bus_mouse.h"

#include <algorithm>

namespace pc98 {

// Port A: bit 7 left and bit 5 right button (0 = pressed), bits 3-0 the
// nibble of the latched counts that port C bits 6 (axis) and 5 (high
// nibble) select. The unused bits read 1.
std::uint8_t BusMouse::read_port_a() const {
    const std::uint8_t c = state_.port_c;
    const auto count = static_cast<std::uint8_t>((c & 0x40) ? state_.latched_y : state_.latched_x);
    const std::uint8_t nibble = (c & 0x20) ? (count >> 4) : (count & 0x0F);
    std::uint8_t value = 0x50 | nibble;
    if (!state_.left) {
        value |= 0x80;
    }
    if (!state_.right) {
        value |= 0x20;
    }
    return value;
}

void BusMouse::write(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case PORT_B: write_port_b(value); break;
    case PORT_C: write_port_c(value); break;
    case PORT_CONTROL: write_control(value); break;
    case PORT_RATE: write_rate(value); break;
    default: break;
    }
}

void BusMouse::write_control(std::uint8_t value) {
    if (value & 0x80) {
        // A mode word: the 8255 clears every output latch.
        state_.port_b = 0;
        write_port_c(0);
    } else {
        // Bit set/reset of port C: bits 3-1 name the bit, bit 0 its value.
        const auto bit = static_cast<std::uint8_t>(1u << ((value >> 1) & 7));
        write_port_c((value & 1) ? (state_.port_c | bit) : (state_.port_c & ~bit));
    }
}

// A reading takes what the mouse has moved, at most MAX_COUNT a direction;
// the rest waits for the next reading, as a real mouse spreads a fast move
// over several interrupts.
void BusMouse::latch() {
    const int x = std::clamp(state_.pending_x, -MAX_COUNT, MAX_COUNT);
    const int y = std::clamp(state_.pending_y, -MAX_COUNT, MAX_COUNT);
    state_.latched_x = static_cast<std::int8_t>(x);
    state_.latched_y = static_cast<std::int8_t>(y);
    state_.pending_x -= x;
    state_.pending_y -= y;
}

void BusMouse::add_motion(int dx, int dy) {
    state_.pending_x += dx;
    state_.pending_y += dy;
}

void BusMouse::set_buttons(bool left, bool right) {
    state_.left = left;
    state_.right = right;
}

Time BusMouse::tick_period() const {
    return NS_PER_S / (120 >> state_.rate);
}

} // namespace pc98
