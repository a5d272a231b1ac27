// The graphic charger's registers: 7Ch its mode, 7Eh its four tile bytes,
// written in turn. Only the register state is kept: the program switches
// the charger off (00h to 7Ch) before it touches the planes and nothing
// here writes the planes through it.
#pragma once

#include <array>
#include <cstdint>

namespace pc98 {

class GraphicCharger {
public:
    struct State {
        std::uint8_t mode = 0;
        std::array<std::uint8_t, 4> tiles{};
        int next_tile = 0;
    };

    void reset() { state_ = State{}; }
    void write(std::uint16_t port, std::uint8_t value);
    const State& state() const { return state_; }

private:
    State state_;
};

} // namespace pc98
