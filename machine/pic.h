// The two 8259A interrupt controllers. The master (ports 00h, 02h) takes the
// slave (08h, 0Ah) on its input 7; the slave's input 5 is IRQ 13, the bus
// mouse. Fully nested priority, edge-triggered requests, non-specific and
// specific end-of-interrupt, and the in-service / request register reads.
#pragma once

#include <cstdint>

namespace pc98 {

class Controller8259 {
public:
    struct State {
        std::uint8_t request = 0;    // IRR
        std::uint8_t in_service = 0; // ISR
        std::uint8_t mask = 0xFF;    // IMR
        std::uint8_t vector_base = 0;
        bool read_in_service = false; // OCW3: what a command-port read returns
        int init_step = 0;            // ICW2..ICW4 still to come
        bool expect_icw4 = false;
    };

    void reset(std::uint8_t vector_base, std::uint8_t mask);
    void write_command(std::uint8_t value);
    void write_data(std::uint8_t value);
    std::uint8_t read_command() const;
    std::uint8_t read_data() const { return state_.mask; }

    void raise(int line) { set_line(line, true); }
    void set_line(int line, bool requested) {
        const auto bit = static_cast<std::uint8_t>(1u << line);
        state_.request = requested ? (state_.request | bit) : (state_.request & ~bit);
    }
    // The input that would be served next, or -1.
    int pending() const;
    // Take the pending request into service; returns its input.
    int acknowledge();
    const State& state() const { return state_; }

private:
    State state_;
};

class Pic {
public:
    static constexpr int CASCADE_LINE = 7; // the slave on the master's input 7

    void reset();
    std::uint8_t read(std::uint16_t port) const;
    void write(std::uint16_t port, std::uint8_t value);

    // IRQ 0..15; 8..15 go to the slave.
    void raise(int irq);
    [[gnu::always_inline]] bool has_request() const {
        // Most calls find nothing asked for: answer those without the
        // priority resolution.
        if (!(master_.state().request & ~master_.state().mask) &&
            !(slave_.state().request & ~slave_.state().mask)) {
            return false;
        }
        return resolve_request();
    }
    // Acknowledge the highest request, as the processor's INTA cycles do;
    // returns the interrupt number it is served by.
    std::uint8_t acknowledge();

    const Controller8259& master() const { return master_; }
    const Controller8259& slave() const { return slave_; }

private:
    bool resolve_request() const;
    void sync_cascade();

    Controller8259 master_;
    Controller8259 slave_;
};

} // namespace pc98
