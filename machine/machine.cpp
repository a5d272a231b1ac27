#include "machine/machine.h"

#include <algorithm>
#include <cstdint>

namespace pc98 {

namespace {

// The BIOS ROM's own do-nothing interrupt routine, where every vector
// points until something hooks it.
constexpr FarPtr BIOS_DEFAULT_VECTOR{0xFF53, 0xF000};
// The offsets at which the program's far routines are laid out.
constexpr std::uint16_t ROUTINE_BASE = 0x0100;
constexpr std::uint16_t ROUTINE_STRIDE = 0x10;

} // namespace

Machine::Machine(MachineConfig config)
    : config_(std::move(config)), keyboard_(memory_, clock_), dos_(*this), runtime_(*this) {
    cg_.load(std::move(config_.font_rom)); // the character generator is its one reader
    wire_ports();
    reset();
}

void Machine::reset() {
    memory_.reset();
    clock_.reset();
    pic_.reset();
    bus_mouse_.reset();
    palette_.reset();
    cg_.reset();
    charger_.reset();
    display_.reset();
    interrupt_flag_ = true;
    recompute_attention();
    reset_vectors();
    reset_bios_data();
    keyboard_.reset();
    dos_.reset();
    runtime_.reset();
    if (config_.mouse_present) {
        schedule_mouse_tick();
    }
}

// The vector table's entry, read whole: it lies in the first 1 KB and
// never wraps.
FarPtr Machine::vector_at(std::uint8_t vector) const {
    const std::uint8_t* entry = memory_.data() + vector * 4;
    return {static_cast<std::uint16_t>(entry[0] | entry[1] << 8),
            static_cast<std::uint16_t>(entry[2] | entry[3] << 8)};
}

void Machine::reset_vectors() {
    for (std::uint16_t vector = 0; vector < 256; ++vector) {
        memory_.write_word(0, static_cast<std::uint16_t>(vector * 4), BIOS_DEFAULT_VECTOR.offset);
        memory_.write_word(0, static_cast<std::uint16_t>(vector * 4 + 2),
                           BIOS_DEFAULT_VECTOR.segment);
    }
}

// The table of the ports below 100h, from the one list of what answers
// each port.
void Machine::wire_ports() {
    for (std::size_t port = 0; port < low_port_device_.size(); ++port) {
        low_port_device_[port] = fitted(wired_device(static_cast<std::uint16_t>(port)));
    }
}

// The display controller's status, which programs wait on, is a poll; it
// changes with the machine time alone.
std::uint8_t Machine::in_from_other_device(std::uint16_t port) {
    if (device_at(port) == Device::GDC_STATUS) {
        return poll_gdc_status();
    }
    const std::uint8_t value = read_port(port);
    if (port_log_) {
        log_port({port, value, false});
    }
    pass(PORT_ACCESS_TIME);
    return value;
}

std::uint8_t Machine::poll_gdc_status() {
    const Time now = clock_.now();
    const std::uint8_t value = display_.read_gdc_status(now);
    if (port_log_) {
        log_port({GDC_STATUS_PORT, value, false});
    }
    Regs read;
    read.dx = GDC_STATUS_PORT;
    read.ax = value;
    const IdleWatch::Mark mark = begin_poll(read, IdleWatch::PORT_READ);
    end_poll(mark, PORT_ACCESS_TIME, true, Display::gdc_status_until(now));
    return value;
}

void Machine::out_to_other_device(std::uint16_t port, std::uint8_t value) {
    if (port_log_) {
        log_port({port, value, true});
    }
    write_port(port, value);
    pass(PORT_ACCESS_TIME);
}

std::uint8_t Machine::in_with_attention(std::uint16_t port, std::uint8_t value, Time until) {
    if (port_log_) {
        log_port({port, value, false});
    }
    pass_with_events(until);
    return value;
}

void Machine::out_with_attention(std::uint16_t port, std::uint8_t value, Time until) {
    if (port_log_) {
        log_port({port, value, true});
    }
    pass_with_events(until);
}

std::uint8_t Machine::read_port(std::uint16_t port) {
    std::uint8_t value;
    if (read_register(port, value)) {
        return value;
    }
    switch (device_at(port)) {
    case Device::GDC_STATUS: return display_.read_gdc_status(clock_.now());
    case Device::CG: return cg_.read(port);
    default: return EMPTY_BUS;
    }
}

void Machine::write_port(std::uint16_t port, std::uint8_t value) {
    if (write_register(port, value)) {
        return;
    }
    switch (device_at(port)) {
    case Device::DISPLAY_MODE: display_.write_mode(port, value); break;
    case Device::CG: cg_.write(port, value); break;
    case Device::PALETTE: palette_.write(port, value); break;
    case Device::CHARGER: charger_.write(port, value); break;
    default: break;
    }
}

void Machine::serve_software_interrupt(std::uint8_t number, Regs& regs) {
    switch (number) {
    case 0x18:
        int18(regs);
        spend(BIOS_CALL_TIME);
        break;
    case 0x21:
        int21(regs);
        spend(DOS_CALL_TIME);
        break;
    case 0xDC:
        intdc(regs);
        spend(DOS_CALL_TIME);
        break;
    default: spend(BIOS_CALL_TIME); break;
    }
}

void Machine::poll_console_input(Regs& regs) {
    const IdleWatch::Mark mark = begin_poll(regs, 0x21);
    direct_console_input(regs);
    end_poll(mark, DOS_CALL_TIME, regs.flags & FLAG_ZERO);
}

// The shift state (AH = 02h) and a key group (AH = 04h) only read the
// keyboard's work area; a key poll (05h) finds nothing when BH is 0.
void Machine::poll_keyboard_state(Regs& regs) {
    const IdleWatch::Mark mark = begin_poll(regs, 0x18);
    bool found_nothing = true;
    switch (regs.ah()) {
    case 0x02: regs.set_al(keyboard_.shift_byte()); break;
    case 0x04: regs.set_ah(keyboard_.group(regs.al())); break;
    default:
        int18(regs);
        found_nothing = regs.bh() == 0;
        break;
    }
    end_poll(mark, BIOS_CALL_TIME, found_nothing);
}

// The turns that would end before the next event are skipped whole, so
// the turn in which the event falls starts at the very time it would have
// without skipping and makes its polls at the same times. A turn is
// offered once; until the next change, no later poll could skip more.
void Machine::skip_idle_turns() {
    const Time turn = idle_watch_.offer_turn();
    if (turn <= 0) {
        return;
    }
    const Time now = clock_.now();
    Time until = skip_end(turn);
    if (until <= now) {
        return;
    }
    if (idle_hook_) {
        const std::uint64_t epoch = idle_watch_.epoch();
        const Time next_event = clock_.next_event_time();
        idle_hook_(now, until);
        if (idle_watch_.epoch() != epoch) {
            return; // the host fed input: the next turn goes its own way
        }
        if (clock_.next_event_time() != next_event) {
            // The host asked to be woken sooner.
            until = std::min(until, skip_end(turn));
            if (until <= now) {
                return;
            }
        }
    }
    clock_.advance_to(until);
    idle_watch_.shift(until - now);
}

// Where the skip of whole turns of `turn` ends: before the next event, and
// before a poll of the loop would answer otherwise (the display's status
// at the next edge of its retrace). Now, for no skip, when nothing will
// ever come: the loop spins on.
Time Machine::skip_end(Time turn) const {
    const Time bound = std::min(clock_.next_event_time(), idle_watch_.answers_until());
    if (!clock_.has_event() && bound == IdleWatch::FOREVER) {
        return clock_.now();
    }
    return last_turn_end_before(bound, turn);
}

// The end of the last whole turn of `turn` from now that ends before
// `bound`: every poll of those turns passes with no event due.
Time Machine::last_turn_end_before(Time bound, Time turn) const {
    const Time now = clock_.now();
    const Time span = bound - 1 - now;
    // A 64-bit division takes several times a 32-bit one on many
    // processors: the span to the next mouse tick and a turn both fit in
    // 32 bits.
    if (span >= 0 && span <= UINT32_MAX && turn <= UINT32_MAX) {
        return now + static_cast<std::uint32_t>(span) / static_cast<std::uint32_t>(turn) * turn;
    }
    return now + span / turn * turn;
}

FarPtr Machine::far_address(Routine routine) {
    auto found = std::find(routines_.begin(), routines_.end(), routine);
    if (found == routines_.end()) {
        routines_.push_back(routine);
        found = routines_.end() - 1;
    }
    const auto index = static_cast<std::uint16_t>(found - routines_.begin());
    return {static_cast<std::uint16_t>(ROUTINE_BASE + index * ROUTINE_STRIDE),
            PROGRAM_CODE_SEGMENT};
}

Routine Machine::routine_at(FarPtr address) const {
    if (address.segment != PROGRAM_CODE_SEGMENT || address.offset < ROUTINE_BASE ||
        (address.offset - ROUTINE_BASE) % ROUTINE_STRIDE != 0) {
        return nullptr;
    }
    const std::size_t index = (address.offset - ROUTINE_BASE) / ROUTINE_STRIDE;
    return index < routines_.size() ? routines_[index] : nullptr;
}

void Machine::log_port(const PortAccess& access) {
    port_log_->push_back(access);
}

void Machine::pass_with_events(Time until) {
    if (clock_.due_by(until)) {
        run_events_until(until);
    }
    clock_.advance_to(until);
    if (attention_) {
        take_interrupts();
    }
}

void Machine::run_events_until(Time until) {
    idle_watch_.forget();
    advancing_to_ = until;
    while (clock_.due_by(until)) {
        clock_.run_next_due(until);
        take_interrupts();
    }
}

void Machine::wait_for_event() {
    if (!clock_.has_event()) {
        throw Stalled();
    }
    idle_watch_.forget();
    advancing_to_ = clock_.next_event_time();
    clock_.run_next_due(advancing_to_);
    take_interrupts();
}

void Machine::take_interrupts() {
    while (interrupt_flag_) {
        const int vector = pic_.take_request();
        if (vector < 0) {
            return;
        }
        serve_interrupt(static_cast<std::uint8_t>(vector));
    }
}

// As the processor does: the flags are saved and the flag cleared, the
// routine in the vector runs, and its return restores the flags. The
// BIOS's own routine only acknowledges the controllers.
void Machine::serve_interrupt(std::uint8_t vector) {
    idle_watch_.forget();
    const FarPtr address = vector_at(vector);
    const bool saved_flag = interrupt_flag_;
    interrupt_flag_ = false;
    recompute_attention();
    if (Routine routine = routine_at(address)) {
        routine();
    } else {
        if (vector >= 0x10 && vector < 0x18) {
            write_pic(Pic::SLAVE_COMMAND, 0x20);
        }
        write_pic(Pic::MASTER_COMMAND, 0x20);
    }
    interrupt_flag_ = saved_flag;
    recompute_attention();
}

// The interface's interrupt clock runs from power-on; each tick asks for
// IRQ 13 while the interface's interrupt is on.
void Machine::schedule_mouse_tick() {
    clock_.set_tick(clock_.now() + bus_mouse_.tick_period(), &Machine::mouse_tick, this);
}

void Machine::mouse_tick(void* context) {
    auto& machine = *static_cast<Machine*>(context);
    if (machine.bus_mouse_.interrupt_enabled()) {
        machine.pic_.raise(13);
        machine.recompute_attention();
    }
    machine.schedule_mouse_tick();
}

} // namespace pc98
