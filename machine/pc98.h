// The program's only door to the PC-9801 it runs on: what a real-mode DOS
// C compiler gives a program on this machine. Memory by segment:offset,
// 8-bit I/O ports, the interrupt flag, software interrupts with a register
// record, far routines that can be stored in the vector table, and the
// compiler's console runtime.
//
// The door leads to whichever Machine is attached (see attach.h); the
// program never names that class.
//
// Machine time: port accesses, software interrupts, the console runtime and
// delays take machine time; plain memory accesses do not. Pending hardware
// interrupts are taken when one of these machine calls completes and the
// interrupt flag is set, so the foreground is never interrupted between a
// disable() and the enable() that follows it.
#pragma once

#include "machine/machine.h"
#include "machine/pc98_calls.h"

#include <cstdint>

namespace pc98 {

// The machine the door leads to (attach.h sets it).
namespace door {
extern Machine* attached;
} // namespace door

// ---- I/O ports ------------------------------------------------------------
// In line, because they are the commonest machine calls of all (a mouse
// interrupt makes two dozen, a glyph read dozens): a constant port then
// reaches its register with no call and no table.

[[gnu::always_inline]] inline std::uint8_t inportb(std::uint16_t port) {
    return door::attached->in(port);
}
[[gnu::always_inline]] inline void outportb(std::uint16_t port, std::uint8_t value) {
    door::attached->out(port, value);
}
// The short I/O recovery delay PC-9801 programs make by writing port 5Fh.
[[gnu::always_inline]] inline void io_wait() {
    door::attached->out(0x5F, 0);
}

// ---- Interrupt flag -------------------------------------------------------

[[gnu::always_inline]] inline void disable() {
    door::attached->set_interrupt_flag(false);
}
[[gnu::always_inline]] inline void enable() {
    door::attached->set_interrupt_flag(true);
}

} // namespace pc98
