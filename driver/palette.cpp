// Dimming of the palette a resident palette keeper leaves in the last
// paragraphs below A000h. The palette registers cannot be read back, so the
// keeper's block is the only record of the palette on the screen.
#include "driver/palette.h"

#include "machine/pc98.h"

namespace {

// "vorex grb" and its zero, padded with zeros: the search compares up to
// and including the first zero.
constexpr char PALETTE_SIGNATURE[20] = "vorex grb";

// Port A8h selects the entry, AAh, ACh and AEh take its green, red and
// blue intensity.
constexpr std::uint16_t PORT_ENTRY = 0xA8;
constexpr std::uint16_t PORT_GREEN = 0xAA;
constexpr std::uint16_t PORT_RED = 0xAC;
constexpr std::uint16_t PORT_BLUE = 0xAE;

bool holds_signature(std::uint16_t segment) {
    for (std::uint16_t i = 0;; ++i) {
        if (pc98::peekb(segment, i) != static_cast<std::uint8_t>(PALETTE_SIGNATURE[i])) {
            return false;
        }
        if (PALETTE_SIGNATURE[i] == 0) {
            return true;
        }
    }
}

void write_entry(int entry, std::int16_t green, std::int16_t red, std::int16_t blue) {
    pc98::outportb(PORT_ENTRY, static_cast<std::uint8_t>(entry));
    pc98::outportb(PORT_GREEN, static_cast<std::uint8_t>(green));
    pc98::outportb(PORT_RED, static_cast<std::uint8_t>(red));
    pc98::outportb(PORT_BLUE, static_cast<std::uint8_t>(blue));
}

// Two thirds, truncated toward zero as the signed division does.
std::int16_t dimmed(std::int16_t v) {
    return static_cast<std::int16_t>(v * 2 / 3);
}

} // namespace

// The lowest segment from 9FF0h to 9FFFh that holds the signature wins.
void palette_find_block(PaletteState* state) {
    for (std::uint16_t segment = PALETTE_SEARCH_FIRST; segment <= PALETTE_SEARCH_LAST; ++segment) {
        if (holds_signature(segment)) {
            state->found = 1;
            state->segment = segment;
            return;
        }
    }
    state->found = 0;
}

// The component bytes are read as signed; a byte of 80h or more dims
// toward zero from below.
void palette_dim(PaletteState* state) {
    for (int k = 0; k < PALETTE_ENTRIES * 3; ++k) {
        const auto byte =
            pc98::peekb(state->segment, static_cast<std::uint16_t>(PALETTE_DATA_OFFSET + k));
        state->values[k] = static_cast<std::int8_t>(byte);
    }
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        const std::int16_t* entry = &state->values[3 * i];
        write_entry(i, dimmed(entry[0]), dimmed(entry[1]), dimmed(entry[2]));
    }
}

// The values read at dimming time, not the block again.
void palette_restore(PaletteState* state) {
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        const std::int16_t* entry = &state->values[3 * i];
        write_entry(i, entry[0], entry[1], entry[2]);
    }
}
