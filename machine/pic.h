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
    std::uint8_t read_command() const {
        return state_.read_in_service ? state_.in_service : state_.request;
    }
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

    static constexpr std::uint16_t MASTER_COMMAND = 0x00;
    static constexpr std::uint16_t MASTER_DATA = 0x02;
    static constexpr std::uint16_t SLAVE_COMMAND = 0x08;
    static constexpr std::uint16_t SLAVE_DATA = 0x0A;

    void reset();
    // Inline, so that a port known at the call reaches its register at once.
    std::uint8_t read(std::uint16_t port) const {
        switch (port) {
        case MASTER_COMMAND: return master_.read_command();
        case MASTER_DATA: return master_.read_data();
        case SLAVE_COMMAND: return slave_.read_command();
        case SLAVE_DATA: return slave_.read_data();
        default: return 0xFF;
        }
    }
    void write(std::uint16_t port, std::uint8_t value) {
        switch (port) {
        case MASTER_COMMAND: master_.write_command(value); break;
        case MASTER_DATA: master_.write_data(value); break;
        case SLAVE_COMMAND: slave_.write_command(value); break;
        case SLAVE_DATA: slave_.write_data(value); break;
        default: return;
        }
        note_change();
    }

    // IRQ 0..15; 8..15 go to the slave.
    void raise(int irq);
    // Whether the controllers ask the processor for an interrupt. Asked at
    // every machine call that may take one; most find no unmasked request
    // at all, noted when the controllers change, and need no priority
    // resolution.
    bool has_request() const { return maybe_requesting_ && resolve_request(); }
    // Acknowledge the highest request, as the processor's INTA cycles do;
    // returns the interrupt number it is served by.
    std::uint8_t acknowledge();

    const Controller8259& master() const { return master_; }
    const Controller8259& slave() const { return slave_; }

private:
    bool resolve_request() const;
    std::uint8_t take_vector();
    void sync_cascade();
    void note_change() {
        maybe_requesting_ = (master_.state().request & ~master_.state().mask) ||
                            (slave_.state().request & ~slave_.state().mask);
    }

    Controller8259 master_;
    Controller8259 slave_;
    bool maybe_requesting_ = false; // an input asks that its mask lets through
};

} // namespace pc98
