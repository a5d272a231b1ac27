// The analogue palette: port A8h selects an entry, AAh, ACh and AEh take its
// green, red and blue intensity (0..15). The program only writes it; the
// screen and the dumps read it through state().
#pragma once

#include <array>
#include <cstdint>

namespace pc98 {

struct Grb4 {
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t blue = 0;
};

class Palette {
public:
    struct State {
        std::array<Grb4, 16> entries{};
        std::uint8_t selected = 0;
    };

    void reset() { state_ = State{}; }
    void write(std::uint16_t port, std::uint8_t value);
    // What a picture loader leaves in the registers before the program runs.
    void set_entry(int index, Grb4 colour) { state_.entries[index & 15] = colour; }
    const State& state() const { return state_; }

private:
    State state_;
};

} // namespace pc98
