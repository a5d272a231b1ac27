#include "machine/palette.h"

namespace pc98 {

void Palette::write(std::uint16_t port, std::uint8_t value) {
    Grb4& entry = state_.entries[state_.selected & 15];
    switch (port) {
    case 0xA8: state_.selected = value & 15; break;
    case 0xAA: entry.green = value & 15; break;
    case 0xAC: entry.red = value & 15; break;
    case 0xAE: entry.blue = value & 15; break;
    default: break;
    }
}

} // namespace pc98
