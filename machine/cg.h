// The character generator's port window onto the font ROM: A1h takes the
// JIS second byte (00h for a one-byte code), A3h the JIS first byte minus
// 20h (or the one-byte code), A5h the line in bits 3-0 with bit 5 set for
// the left half, and A9h gives that line's pattern byte.
#pragma once

#include "machine/font_rom_layout.h"

#include <cstdint>

namespace pc98 {

class CharacterGenerator {
public:
    struct State {
        std::uint8_t code_low = 0;  // A1h
        std::uint8_t code_high = 0; // A3h
        std::uint8_t line = 0;      // A5h
    };

    // An image of FONT_ROM_SIZE bytes, or empty for a blank ROM.
    void load(FontRomImage image) { rom_ = std::move(image); }
    void reset() { state_ = State{}; }
    std::uint8_t read(std::uint16_t port) const;
    void write(std::uint16_t port, std::uint8_t value);

    // Pattern byte `line` (0..15) of a text cell's glyph: a one-byte code
    // when `second` is 0, else the left or right half of JIS code
    // (first + 20h) second. The screen and the port window share it.
    std::uint8_t pattern(std::uint8_t first, std::uint8_t second, int line, bool left) const;
    // The same glyph's 16 pattern bytes in a row, or nullptr where it is
    // blank.
    const std::uint8_t* glyph(std::uint8_t first, std::uint8_t second, bool left) const;
    const State& state() const { return state_; }

private:
    FontRomImage rom_;
    State state_;
};

} // namespace pc98
