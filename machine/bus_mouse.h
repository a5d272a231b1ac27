// The bus-mouse interface: an 8255 at 7FD9h (port A, input), 7FDBh (port B),
// 7FDDh (port C, output) and 7FDFh (control), and its interrupt-rate
// register at BFDBh. The interface raises IRQ 13 at its rate while port C
// bit 4 is 0. The host feeds it motion counts and button states. The
// interface is wired one way only (A in, B and C out), so the direction
// bits of a mode word change nothing here: only its clearing of the output
// latches is kept.
#pragma once

#include "machine/clock.h"

#include <cstdint>

namespace pc98 {

class BusMouse {
public:
    static constexpr std::uint16_t PORT_A = 0x7FD9;
    static constexpr std::uint16_t PORT_B = 0x7FDB;
    static constexpr std::uint16_t PORT_C = 0x7FDD;
    static constexpr std::uint16_t PORT_CONTROL = 0x7FDF;
    static constexpr std::uint16_t PORT_RATE = 0xBFDB;
    static constexpr int MAX_COUNT = 127; // one reading moves at most this far

    struct State {
        std::uint8_t port_b = 0;
        std::uint8_t port_c = 0;
        std::uint8_t rate = 0; // 0: 120, 1: 60, 2: 30, 3: 15 interrupts a second
        std::int8_t latched_x = 0;
        std::int8_t latched_y = 0;
        int pending_x = 0; // counts the mouse has made that no reading took yet
        int pending_y = 0;
        bool left = false;
        bool right = false;
    };

    void reset() { state_ = State{}; }
    // A write to the interface by port number.
    void write(std::uint16_t port, std::uint8_t value);
    // The registers, as the machine's ports reach them; the control
    // register cannot be read back.
    std::uint8_t read_port_a() const;
    std::uint8_t read_port_b() const { return state_.port_b; }
    std::uint8_t read_port_c() const { return state_.port_c; }
    void write_port_b(std::uint8_t value) { state_.port_b = value; }
    // Port C bit 7 going from 0 to 1 latches the counters and clears them.
    void write_port_c(std::uint8_t value) {
        const bool latch_edge = !(state_.port_c & 0x80) && (value & 0x80);
        state_.port_c = value;
        if (latch_edge) {
            latch();
        }
    }
    void write_control(std::uint8_t value);
    void write_rate(std::uint8_t value) { state_.rate = value & 3; }

    // The host's side: the mouse moves and its buttons go down or up.
    void add_motion(int dx, int dy);
    void set_buttons(bool left, bool right);
    bool motion_pending() const { return state_.pending_x != 0 || state_.pending_y != 0; }

    // The interface asks for an interrupt on each tick of its rate while
    // port C bit 4 (interrupt off) is 0.
    bool interrupt_enabled() const { return (state_.port_c & 0x10) == 0; }
    Time tick_period() const;
    const State& state() const { return state_; }

private:
    void latch();

    State state_;
};

} // namespace pc98
