// The bus-mouse interface: an 8255 at 7FD9h (port A, input), 7FDBh (port B),
// 7FDDh (port C, output) and 7FDFh (control), and its interrupt-rate
// register at BFDBh. The interface raises IRQ 13 at its rate while port C
// bit 4 is 0. The host feeds it motion counts and button states. The
// interface is wired one way only (A in, B and C out), so the direction
// bits of a mode word change nothing here: only its clearing of the output
// latches is kept.
#pragma once

#include "machine/clock.h"

#include <algorithm>
#include <array>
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

    BusMouse() { prepare_port_a(); }
    void reset() {
        state_ = State{};
        prepare_port_a();
    }
    // A write to the interface by port number.
    void write(std::uint16_t port, std::uint8_t value);
    // The registers, as the machine's ports reach them; the control
    // register cannot be read back. In line: every mouse interrupt reaches
    // them a dozen times.
    //
    // Port A: the value prepared for what port C bits 6 (axis) and 5 (high
    // nibble) select (see prepare_port_a).
    std::uint8_t read_port_a() const { return port_a_[(state_.port_c >> 5) & 3]; }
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
    void write_control(std::uint8_t value) {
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
    void write_rate(std::uint8_t value) { state_.rate = value & 3; }

    // The host's side: the mouse moves and its buttons go down or up.
    void add_motion(int dx, int dy);
    void set_buttons(bool left, bool right);
    bool motion_pending() const { return state_.pending_x != 0 || state_.pending_y != 0; }

    // The interface asks for an interrupt on each tick of its rate while
    // port C bit 4 (interrupt off) is 0.
    bool interrupt_enabled() const { return (state_.port_c & 0x10) == 0; }
    Time tick_period() const { return TICK_PERIODS[state_.rate]; }
    const State& state() const { return state_; }

private:
    // A reading takes what the mouse has moved, at most MAX_COUNT a
    // direction; the rest waits for the next reading, as a real mouse
    // spreads a fast move over several interrupts.
    void latch() {
        if (state_.pending_x == 0 && state_.pending_y == 0 && state_.latched_x == 0 &&
            state_.latched_y == 0) {
            return; // still: the commonest reading of all
        }
        const int x = std::clamp(state_.pending_x, -MAX_COUNT, MAX_COUNT);
        const int y = std::clamp(state_.pending_y, -MAX_COUNT, MAX_COUNT);
        state_.latched_x = static_cast<std::int8_t>(x);
        state_.latched_y = static_cast<std::int8_t>(y);
        state_.pending_x -= x;
        state_.pending_y -= y;
        prepare_port_a();
    }

    // Port A reads bit 7 left and bit 5 right button (0 = pressed) and in
    // bits 3-0 a nibble of the latched counts; the unused bits read 1. A
    // mouse interrupt reads it five times, and the counts and buttons change
    // far more seldom, so its four values are worked out as they change, in
    // the order port C's select bits count them: X low, X high, Y low, Y
    // high.
    void prepare_port_a() {
        const auto buttons =
            static_cast<std::uint8_t>(0x50 | (state_.left ? 0 : 0x80) | (state_.right ? 0 : 0x20));
        const auto x = static_cast<std::uint8_t>(state_.latched_x);
        const auto y = static_cast<std::uint8_t>(state_.latched_y);
        port_a_ = {static_cast<std::uint8_t>(buttons | (x & 0x0F)),
                   static_cast<std::uint8_t>(buttons | x >> 4),
                   static_cast<std::uint8_t>(buttons | (y & 0x0F)),
                   static_cast<std::uint8_t>(buttons | y >> 4)};
    }

    // The interrupt clock's period at each rate, looked up rather than
    // divided out on every tick.
    static constexpr Time TICK_PERIODS[4] = {NS_PER_S / 120, NS_PER_S / 60, NS_PER_S / 30,
                                             NS_PER_S / 15};

    State state_;
    std::array<std::uint8_t, 4> port_a_{};
};

} // namespace pc98
