// The two 8259A interrupt controllers. The master (ports 00h, 02h) takes the
// slave (08h, 0Ah) on its input 7; the slave's input 5 is IRQ 13, the bus
// mouse. Fully nested priority, edge-triggered requests, non-specific and
// specific end-of-interrupt, and the in-service / request register reads.
#pragma once

#include <bit>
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
    int pending() const { return pending_among(state_.request); }
    // The input that would be served next were `request` the requests.
    int pending_among(std::uint8_t request) const;
    // Take input `line`, which is pending, into service.
    void serve(int line) {
        const auto bit = static_cast<std::uint8_t>(1u << line);
        state_.request &= static_cast<std::uint8_t>(~bit);
        state_.in_service |= bit;
    }
    const State& state() const { return state_; }

private:
    State state_;
};

// The controllers' writes are in line, so that a port write reaches them
// without a call: the mouse's interrupt service makes five on every tick.

// Command port: ICW1 (bit 4), OCW3 (bit 3) or OCW2 (neither).
inline void Controller8259::write_command(std::uint8_t value) {
    if (value & 0x10) {
        state_.request = 0;
        state_.in_service = 0;
        state_.mask = 0;
        state_.read_in_service = false;
        state_.expect_icw4 = value & 0x01;
        state_.init_step = 2;
        return;
    }
    if (value & 0x08) {
        if (value & 0x02) {
            state_.read_in_service = value & 0x01;
        }
        return;
    }
    const int command = value >> 5;
    if (command == 1) { // non-specific end of interrupt
        const int line = std::countr_zero(state_.in_service | 0x100u);
        if (line < 8) {
            state_.in_service &= static_cast<std::uint8_t>(~(1u << line));
        }
    } else if (command == 3) { // specific end of interrupt
        state_.in_service &= static_cast<std::uint8_t>(~(1u << (value & 7)));
    }
}

// Data port: the mask, or the rest of an initialisation sequence. A mask
// write, which a driver makes twice on every interrupt, is told apart first.
inline void Controller8259::write_data(std::uint8_t value) {
    if (state_.init_step == 0) {
        state_.mask = value;
        return;
    }
    switch (state_.init_step) {
    case 2:
        state_.vector_base = value & 0xF8;
        state_.init_step = 3;
        return;
    case 3: state_.init_step = state_.expect_icw4 ? 4 : 0; return;
    case 4: state_.init_step = 0; return;
    default: state_.mask = value;
    }
}

class Pic {
public:
    static constexpr int CASCADE_LINE = 7; // the slave on the master's input 7

    static constexpr std::uint16_t MASTER_COMMAND = 0x00;
    static constexpr std::uint16_t MASTER_DATA = 0x02;
    static constexpr std::uint16_t SLAVE_COMMAND = 0x08;
    static constexpr std::uint16_t SLAVE_DATA = 0x0A;

    void reset();
    // In line by force, so that a port known at the call reaches its
    // register at once.
    [[gnu::always_inline]] std::uint8_t read(std::uint16_t port) const {
        switch (port) {
        case MASTER_COMMAND: return master_.read_command();
        case MASTER_DATA: return master_.read_data();
        case SLAVE_COMMAND: return slave_.read_command();
        case SLAVE_DATA: return slave_.read_data();
        default: return 0xFF;
        }
    }
    [[gnu::always_inline]] void write(std::uint16_t port, std::uint8_t value) {
        switch (port) {
        case MASTER_COMMAND: master_.write_command(value); break;
        case MASTER_DATA: master_.write_data(value); break;
        case SLAVE_COMMAND: slave_.write_command(value); break;
        case SLAVE_DATA: slave_.write_data(value); break;
        default: return;
        }
        if (may_change_requesting(port, value)) {
            note_change();
        }
    }
    // Whether an input asks hangs on the requests and the masks alone; of
    // the command words only an initialisation (ICW1) changes them.
    [[gnu::always_inline]] static bool may_change_requesting(std::uint16_t port,
                                                             std::uint8_t value) {
        return port == MASTER_DATA || port == SLAVE_DATA || (value & 0x10);
    }

    // IRQ 0..15; 8..15 go to the slave.
    void raise(int irq);
    // Whether an input asks that its mask lets through: a request may be
    // waiting, though one in service may yet hold it back.
    bool may_request() const { return maybe_requesting_; }
    // The processor's side, in one priority resolution: when the
    // controllers ask for an interrupt, its request is acknowledged as the
    // INTA cycles do and its interrupt number returned; -1, with nothing
    // changed, when they ask for none.
    int take_request();

    const Controller8259& master() const { return master_; }
    const Controller8259& slave() const { return slave_; }

private:
    static constexpr std::uint8_t CASCADE_BIT = 1u << CASCADE_LINE;

    // The master's requests with its input 7 brought up to date.
    std::uint8_t master_request(bool slave_asks) const {
        return static_cast<std::uint8_t>((master_.state().request & ~CASCADE_BIT) |
                                         (slave_asks ? CASCADE_BIT : 0));
    }
    void note_change() {
        maybe_requesting_ = (master_.state().request & ~master_.state().mask) ||
                            (slave_.state().request & ~slave_.state().mask);
    }

    Controller8259 master_;
    Controller8259 slave_;
    bool maybe_requesting_ = false; // an input asks that its mask lets through
};

} // namespace pc98
