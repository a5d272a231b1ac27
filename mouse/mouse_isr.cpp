// The bus-mouse interrupt service: at each tick of the interface it reads
// the motion counts and the buttons, moves the pointer, records the events,
// calls the registered handler and moves the software cursor.
#include "machine/pc98.h"
#include "mouse/cursor.h"
#include "mouse/mouse.h"

#include <cstdint>

namespace {

// Port C: bit 7 holds the counters while they are read, bit 6 selects the
// axis, bit 5 the high nibble, bit 4 keeps the interface interrupt off.
constexpr std::uint8_t SELECT_X_LOW = 0x90;
constexpr std::uint8_t SELECT_X_HIGH = 0xB0;
constexpr std::uint8_t SELECT_Y_LOW = 0xD0;
constexpr std::uint8_t SELECT_Y_HIGH = 0xF0;
constexpr std::uint8_t SELECT_BUTTONS = 0x10;
// Port A: the buttons read 0 while pressed.
constexpr std::uint8_t LEFT_RELEASED = 0x80;
constexpr std::uint8_t RIGHT_RELEASED = 0x20;
// Control-port bit set/reset words for port C bit 4.
constexpr std::uint8_t INTERFACE_INTERRUPT_OFF = 0x09;
constexpr std::uint8_t INTERFACE_INTERRUPT_ON = 0x08;

constexpr std::uint16_t MASTER_COMMAND = 0x00;
constexpr std::uint16_t SLAVE_COMMAND = 0x08;
constexpr std::uint16_t SLAVE_MASK = 0x0A;
constexpr std::uint8_t END_OF_INTERRUPT = 0x20;
constexpr std::uint8_t READ_IN_SERVICE = 0x0B;
constexpr std::uint8_t IRQ13_BIT = 0x20;
constexpr std::uint8_t SLAVE_IN_SERVICE_BIT3 = 0x08;

constexpr std::uint8_t BUTTON_DOWN = 0xFF;
constexpr std::uint8_t BUTTON_UP = 0x00;

[[gnu::always_inline]] inline std::uint8_t read_nibble(std::uint8_t select) {
    pc98::outportb(MOUSE_PORT_C, select);
    pc98::io_wait();
    return pc98::inportb(MOUSE_PORT_A) & 0x0F;
}

// One axis's count: an 8-bit two's-complement movement since the last
// reading, low nibble first. In line, as the accesses are: the interrupt
// reads two counts at every tick.
[[gnu::always_inline]] inline std::int8_t read_count(std::uint8_t select_low,
                                                     std::uint8_t select_high) {
    const std::uint8_t low = read_nibble(select_low);
    const std::uint8_t high = read_nibble(select_high);
    return static_cast<std::int8_t>(high << 4 | low);
}

void note_motion(std::int8_t dx, std::int8_t dy) {
    MouseState& m = mouse_state;
    if (dx != 0 || dy != 0) {
        m.events |= MOUSE_EV_MOVED;
        m.idle_ticks = 0;
        m.idle_periods = 0;
        return;
    }
    if (++m.idle_ticks == MOUSE_IDLE_TICKS) {
        m.idle_ticks = 0;
        m.events |= MOUSE_EV_IDLE;
        ++m.idle_periods;
    }
}

std::uint16_t button_change(std::uint8_t& stored, std::uint8_t now, std::uint16_t down,
                            std::uint16_t up) {
    const std::uint8_t before = stored;
    stored = now;
    if (before == BUTTON_UP && now == BUTTON_DOWN) {
        return down;
    }
    if (before == BUTTON_DOWN && now == BUTTON_UP) {
        return up;
    }
    return 0;
}

// Releases the counters and reads the buttons at once.
void read_buttons() {
    MouseState& m = mouse_state;
    pc98::outportb(MOUSE_PORT_C, SELECT_BUTTONS);
    const std::uint8_t a = pc98::inportb(MOUSE_PORT_A);
    const std::uint8_t left = (a & LEFT_RELEASED) ? BUTTON_UP : BUTTON_DOWN;
    const std::uint8_t right = (a & RIGHT_RELEASED) ? BUTTON_UP : BUTTON_DOWN;
    m.events |= button_change(m.buttons[0], left, MOUSE_EV_LEFT_DOWN, MOUSE_EV_LEFT_UP);
    m.events |= button_change(m.buttons[1], right, MOUSE_EV_RIGHT_DOWN, MOUSE_EV_RIGHT_UP);
}

// Counts become pixels as 8 x count / ratio; the remainder, with the sign
// of the dividend, is carried to the next interrupt so that the long-run
// movement is exact for any ratio. It is kept even when the clamp cuts the
// movement short.
void move_axis(std::int8_t count, std::int16_t& motion, std::int16_t& remainder, std::int16_t ratio,
               std::int16_t& position, std::int16_t (*clamp)(std::int16_t)) {
    motion = static_cast<std::int16_t>(motion + count);
    const auto t = static_cast<std::int16_t>(remainder + 8 * count);
    remainder = static_cast<std::int16_t>(t % ratio);
    position = clamp(static_cast<std::int16_t>(position + t / ratio));
}

// The handler runs with its own data segment current; a mask without a
// routine calls nothing.
void call_handler() {
    MouseState& m = mouse_state;
    const std::uint16_t events = m.events & m.handler_mask;
    if (events == 0 || m.handler == nullptr) {
        return;
    }
    const bool was_running = m.handler_running;
    const std::uint16_t was_segment = m.handler_segment;
    m.handler_running = true;
    m.handler_segment = m.handler_data_segment;
    m.handler(events, m.idle_periods);
    m.handler_running = was_running;
    m.handler_segment = was_segment;
}

void serve_mouse() {
    MouseState& m = mouse_state;
    const std::int8_t dx = read_count(SELECT_X_LOW, SELECT_X_HIGH);
    const std::int8_t dy = read_count(SELECT_Y_LOW, SELECT_Y_HIGH);
    note_motion(dx, dy);
    read_buttons();
    if (dx != 0) {
        move_axis(dx, m.motion_x, m.remainder_x, m.ratio_x, m.x, clamp_x);
    }
    if (dy != 0) {
        move_axis(dy, m.motion_y, m.remainder_y, m.ratio_y, m.y, clamp_y);
    }
    call_handler();
    if ((m.events & MOUSE_EV_MOVED) && m.visible != 0) {
        cursor_move();
    }
}

// Both sequences are in line in the service, which makes them at every
// tick; the driver's other files reach them by call.
[[gnu::always_inline]] inline void mask_sequence() {
    pc98::outportb(MOUSE_PORT_CONTROL, INTERFACE_INTERRUPT_OFF);
    pc98::outportb(SLAVE_MASK, pc98::inportb(SLAVE_MASK) | IRQ13_BIT);
}

// The slave takes a non-specific end of interrupt; the master, through
// which the slave's request came, takes one too unless the slave reports
// bit 3 still in service.
[[gnu::always_inline]] inline void acknowledge_sequence() {
    pc98::disable();
    pc98::outportb(SLAVE_COMMAND, END_OF_INTERRUPT);
    pc98::outportb(SLAVE_COMMAND, READ_IN_SERVICE);
    if (!(pc98::inportb(SLAVE_COMMAND) & SLAVE_IN_SERVICE_BIT3)) {
        pc98::outportb(MASTER_COMMAND, END_OF_INTERRUPT);
    }
    pc98::outportb(MOUSE_PORT_CONTROL, INTERFACE_INTERRUPT_ON);
    pc98::outportb(SLAVE_MASK, pc98::inportb(SLAVE_MASK) & ~IRQ13_BIT);
    pc98::enable();
}

} // namespace

// Its own interrupt stays off at the interface and masked at the slave
// controller while it runs, so the service is never re-entered; every
// other interrupt may come in meanwhile. While graphics software has the
// charger in use the planes are not the processor's: the interrupt is only
// acknowledged, and port C is not written, so the counts wait for a later
// interrupt.
void mouse_interrupt_service() {
    mouse_state.events = 0;
    mask_sequence();
    pc98::enable();
    if (pc98::peekb(0, BIOS_CHARGER_MODE) == 0) {
        serve_mouse();
    }
    acknowledge_sequence();
}

void mouse_mask_sequence() {
    mask_sequence();
}

void mouse_acknowledge_sequence() {
    acknowledge_sequence();
}

std::uint16_t mouse_current_data_segment() {
    const MouseState& m = mouse_state;
    return m.handler_running ? m.handler_segment : pc98::data_segment();
}
