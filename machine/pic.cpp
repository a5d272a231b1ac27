#include "machine/pic.h"

#include <bit>

namespace pc98 {
namespace {

// The input of highest priority (the lowest number) among `bits`, 8 for
// none.
int highest(std::uint8_t bits) {
    return std::countr_zero(static_cast<unsigned>(bits) | 0x100u);
}

} // namespace

void Controller8259::reset(std::uint8_t vector_base, std::uint8_t mask) {
    state_ = State{};
    state_.vector_base = vector_base;
    state_.mask = mask;
}

int Controller8259::pending_among(std::uint8_t request) const {
    const int line = highest(request & static_cast<std::uint8_t>(~state_.mask));
    if (line == 8 || line >= highest(state_.in_service)) {
        return -1;
    }
    return line;
}

// PC-9801 vector bases: master 08h, slave 10h, so IRQ 13 is INT 15h. At the
// DOS prompt only the cascade is open on the master; the slave keeps every
// input masked until a driver opens its own.
void Pic::reset() {
    master_.reset(0x08, 0x7F);
    slave_.reset(0x10, 0xFF);
    note_change();
}

void Pic::raise(int irq) {
    if (irq >= 8) {
        slave_.raise(irq - 8);
    } else {
        master_.raise(irq);
    }
    note_change();
}

// The slave's output is the master's input 7: it is requested while the
// slave has an input to serve. The master is asked as it would stand with
// its input 7 up to date, and the input is set so only when a request is
// served, so that asking changes no register.
int Pic::take_request() {
    if (!maybe_requesting_) {
        return -1;
    }
    const int slave_line = slave_.pending();
    const int line = master_.pending_among(master_request(slave_line >= 0));
    if (line < 0) {
        return -1;
    }
    master_.set_line(CASCADE_LINE, slave_line >= 0);
    master_.serve(line);
    int vector = master_.state().vector_base + line;
    if (line == CASCADE_LINE) {
        slave_.serve(slave_line);
        vector = slave_.state().vector_base + slave_line;
    }
    note_change();
    return vector;
}

} // namespace pc98
