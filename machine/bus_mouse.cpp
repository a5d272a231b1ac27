#include "machine/bus_mouse.h"

namespace pc98 {

void BusMouse::write(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case PORT_B: write_port_b(value); break;
    case PORT_C: write_port_c(value); break;
    case PORT_CONTROL: write_control(value); break;
    case PORT_RATE: write_rate(value); break;
    default: break;
    }
}

void BusMouse::add_motion(int dx, int dy) {
    state_.pending_x += dx;
    state_.pending_y += dy;
}

void BusMouse::set_buttons(bool left, bool right) {
    state_.left = left;
    state_.right = right;
    prepare_port_a();
}

} // namespace pc98
