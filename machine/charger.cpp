#include "machine/charger.h"

namespace pc98 {

// A mode write starts the tile sequence again at tile 0.
void GraphicCharger::write(std::uint16_t port, std::uint8_t value) {
    if (port == 0x7C) {
        state_.mode = value;
        state_.next_tile = 0;
    } else if (port == 0x7E) {
        state_.tiles[static_cast<std::size_t>(state_.next_tile)] = value;
        state_.next_tile = (state_.next_tile + 1) & 3;
    }
}

} // namespace pc98
