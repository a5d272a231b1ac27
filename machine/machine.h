// One emulated PC-9801 under MS-DOS, at the prompt, with the program's
// memory laid out where DOS loads it: it owns every device by value and
// wires their ports in one place.
//
// The program reaches it only through its door, pc98.h, whose calls land
// on whichever machine an Attach (attach.h) has attached. A host builds one
// through the host door (host_door.h), which owns it, and from then on
// reaches it only through that door. A test may build one directly, look
// at its devices, attach it and open a host door on it.
#pragma once

#include "machine/bus_mouse.h"
#include "machine/cg.h"
#include "machine/charger.h"
#include "machine/clock.h"
#include "machine/display.h"
#include "machine/dos.h"
#include "machine/font_rom_layout.h"
#include "machine/idle_watch.h"
#include "machine/keyboard.h"
#include "machine/machine_config.h"
#include "machine/memory.h"
#include "machine/palette.h"
#include "machine/pc98_calls.h"
#include "machine/pic.h"
#include "machine/runtime.h"

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace pc98 {

// Machine time each kind of machine call takes.
inline constexpr Time PORT_ACCESS_TIME = 600;
inline constexpr Time SPIN_TURN_TIME = 1'700;
inline constexpr Time BIOS_CALL_TIME = 20 * NS_PER_US;
inline constexpr Time DOS_CALL_TIME = 50 * NS_PER_US;
inline constexpr Time RUNTIME_CALL_TIME = 30 * NS_PER_US;

// What a port read finds where nothing drives the bus.
inline constexpr std::uint8_t EMPTY_BUS = 0xFF;

// Where DOS loaded the program.
inline constexpr std::uint16_t PROGRAM_PSP_SEGMENT = 0x1000;
inline constexpr std::uint16_t PROGRAM_CODE_SEGMENT = 0x1010;
inline constexpr std::uint16_t PROGRAM_DATA_SEGMENT = 0x1810;

// Thrown through the running program to end the run at once: the power
// switch. `status` is the exit status the host reports.
struct PowerOff {
    int status;
};

// A wait for input with nothing left that could ever bring it.
struct Stalled : std::runtime_error {
    Stalled() : std::runtime_error("the machine waits for input that never comes") {}
};

class Machine {
public:
    explicit Machine(MachineConfig config = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Power on, BIOS and DOS started, the DOS prompt showing.
    void reset();

    Memory& memory() { return memory_; }
    const Memory& memory() const { return memory_; }
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    // Read-only: the controllers change only through the machine, which
    // keeps its port path's attention up to date with them.
    const Pic& pic() const { return pic_; }
    BusMouse& bus_mouse() { return bus_mouse_; }
    const BusMouse& bus_mouse() const { return bus_mouse_; }
    Palette& palette() { return palette_; }
    const Palette& palette() const { return palette_; }
    CharacterGenerator& cg() { return cg_; }
    const CharacterGenerator& cg() const { return cg_; }
    GraphicCharger& charger() { return charger_; }
    Display& display() { return display_; }
    const Display& display() const { return display_; }
    Keyboard& keyboard() { return keyboard_; }
    const Keyboard& keyboard() const { return keyboard_; }
    Dos& dos() { return dos_; }
    const Dos& dos() const { return dos_; }
    ConsoleRuntime& runtime() { return runtime_; }
    const ConsoleRuntime& runtime() const { return runtime_; }
    bool mouse_present() const { return config_.mouse_present; }

    // ---- The processor's side, reached through the program's door ----
    [[gnu::always_inline]] std::uint8_t in(std::uint16_t port);
    [[gnu::always_inline]] void out(std::uint16_t port, std::uint8_t value);
    void set_interrupt_flag(bool on) {
        interrupt_flag_ = on;
        recompute_attention();
        if (on && pic_.may_request()) {
            take_interrupts();
        }
    }
    bool interrupt_flag() const { return interrupt_flag_; }
    // The services a wait loop polls, which only read what the machine
    // holds when they find nothing, are told apart at the call and served
    // from frames of their own: DOS direct console input, and the
    // keyboard BIOS's shift state, key groups and key poll. A poll that
    // finds nothing and repeats the loop's turn with nothing else happening
    // is answered here, in line at the program's call (answer_repeat).
    [[gnu::always_inline]] void software_interrupt(std::uint8_t number, Regs& regs) {
        if (number == 0x21 && regs.ah() == 0x06 && regs.dl() == 0xFF) {
            answer_console_input(regs);
        } else if (number == 0x18 && (regs.ah() == 0x02 || regs.ah() == 0x04)) {
            answer_keyboard_state(regs);
        } else if (number == 0x18 && regs.ah() == 0x05) {
            poll_keyboard_state(regs);
        } else {
            serve_software_interrupt(number, regs);
        }
    }
    FarPtr far_address(Routine routine);
    Routine routine_at(FarPtr address) const;

    // Machine time passes in a machine call other than a poll: the events
    // due meanwhile run in order and, while the interrupt flag is set,
    // pending interrupts are taken after each.
    void spend(Time duration) {
        idle_watch_.forget();
        pass(duration);
    }
    // The program wrote memory, or a host fed input: a wait loop's turns
    // may go differently from here on.
    void note_change() { idle_watch_.forget(); }
    // Called when the machine is about to let the idle turns of a wait loop
    // pass at once, from `now` to `until`; the host may feed input.
    void set_idle_hook(std::function<void(Time now, Time until)> hook) {
        idle_hook_ = std::move(hook);
    }
    // Idle until the next event has run (a wait for input); Stalled when
    // there is none.
    void wait_for_event();

    [[noreturn]] void power_off(int status) { throw PowerOff{status}; }

    // The machine time that passing time is heading for while events run:
    // the end of the present machine call, or the event a wait for input
    // idles to.
    Time advancing_to() const { return advancing_to_; }

    // The beeper: BEL on a console sounds it.
    void set_bell(std::function<void()> bell) { bell_ = std::move(bell); }
    void ring_bell() {
        if (bell_) {
            bell_();
        }
    }

    // ---- BIOS and DOS services ----
    void int18(Regs& regs);
    void int21(Regs& regs);
    void intdc(Regs& regs);

    // Every port access from now on is appended to `log` (nullptr: none).
    struct PortAccess {
        std::uint16_t port;
        std::uint8_t value;
        bool write;
    };
    void trace_ports(std::vector<PortAccess>* log) {
        port_log_ = log;
        recompute_attention();
    }

private:
    // What answers each port: one byte a port, looked up and switched on,
    // so that an access reaches its register in one step. The bus mouse's
    // and the controllers' registers, which every mouse interrupt reaches
    // two dozen times, each have their own; the other devices take the
    // port.
    enum class Device : std::uint8_t {
        NONE, // the empty bus: reads FFh, writes go nowhere
        PIC_MASTER_COMMAND,
        PIC_MASTER_DATA,
        PIC_SLAVE_COMMAND,
        PIC_SLAVE_DATA,
        MOUSE_PORT_A,
        MOUSE_PORT_B,
        MOUSE_PORT_C,
        MOUSE_CONTROL,
        MOUSE_RATE,
        DISPLAY_MODE,
        GDC_STATUS,
        CG,
        PALETTE,
        CHARGER,
    };
    // Every port the machine answers, in one place. Write-only registers
    // read as the empty bus does; the I/O recovery wait port 5Fh takes its
    // writes and does nothing with them.
    [[gnu::always_inline]] static constexpr Device wired_device(std::uint16_t port) {
        switch (port) {
        case Pic::MASTER_COMMAND: return Device::PIC_MASTER_COMMAND;
        case Pic::MASTER_DATA: return Device::PIC_MASTER_DATA;
        case Pic::SLAVE_COMMAND: return Device::PIC_SLAVE_COMMAND;
        case Pic::SLAVE_DATA: return Device::PIC_SLAVE_DATA;
        case 0x68:
        case 0x6A: return Device::DISPLAY_MODE;
        case GDC_STATUS_PORT: return Device::GDC_STATUS;
        case 0xA1:
        case 0xA3:
        case 0xA5:
        case 0xA9: return Device::CG;
        case 0xA8:
        case 0xAA:
        case 0xAC:
        case 0xAE: return Device::PALETTE;
        case 0x7C:
        case 0x7E: return Device::CHARGER;
        case BusMouse::PORT_A: return Device::MOUSE_PORT_A;
        case BusMouse::PORT_B: return Device::MOUSE_PORT_B;
        case BusMouse::PORT_C: return Device::MOUSE_PORT_C;
        case BusMouse::PORT_CONTROL: return Device::MOUSE_CONTROL;
        case BusMouse::PORT_RATE: return Device::MOUSE_RATE;
        default: return Device::NONE;
        }
    }
    // The interface's ports answer only when it is fitted.
    [[gnu::always_inline]] Device fitted(Device device) const {
        const bool mouse = device >= Device::MOUSE_PORT_A && device <= Device::MOUSE_RATE;
        return mouse && !config_.mouse_present ? Device::NONE : device;
    }
    // A port the program names as a constant is worked out where it is
    // named, with no table. Every device but the bus mouse answers below
    // 100h: those ports are looked up in a table of 256, made at power-on,
    // and the few above are worked out.
    [[gnu::always_inline]] Device device_at(std::uint16_t port) const {
        if (__builtin_constant_p(port)) {
            return fitted(wired_device(port));
        }
        if (port < LOW_PORTS) [[likely]] {
            return low_port_device_[port];
        }
        return fitted(wired_device(port));
    }
    void wire_ports();
    // The empty bus and the registers a mouse interrupt reaches, in line;
    // false, with nothing done, for another device's port.
    [[gnu::always_inline]] bool read_register(std::uint16_t port, std::uint8_t& value) const;
    [[gnu::always_inline]] bool write_register(std::uint16_t port, std::uint8_t value);
    std::uint8_t read_port(std::uint16_t port);
    void write_port(std::uint16_t port, std::uint8_t value);
    // The ways off a port access's quiet course, out of line so that the
    // access reaches them by a jump: an access to another device's register
    // than those read_register and write_register answer, and an access to
    // one of theirs when letting its time pass needs more than moving the
    // clock (see needs_attention). Both keep the trace.
    [[gnu::noinline]] std::uint8_t in_from_other_device(std::uint16_t port);
    [[gnu::noinline]] void out_to_other_device(std::uint16_t port, std::uint8_t value);
    [[gnu::noinline]] std::uint8_t in_with_attention(std::uint16_t port, std::uint8_t value,
                                                     Time until);
    [[gnu::noinline]] void out_with_attention(std::uint16_t port, std::uint8_t value, Time until);
    [[gnu::always_inline]] void write_pic(std::uint16_t port, std::uint8_t value) {
        pic_.write(port, value);
        if (Pic::may_change_requesting(port, value)) {
            recompute_attention();
        }
    }
    void reset_vectors();
    FarPtr vector_at(std::uint8_t vector) const;
    void reset_bios_data();
    // Works out again whether a machine call must look further than the
    // clock on its way out: the port accesses are traced, or the processor
    // would take an interrupt that the controllers may ask for. Called
    // wherever one of them changes; the clock is held while it must, so
    // that the quiet course makes one comparison.
    void recompute_attention() {
        attention_ = port_log_ != nullptr || (interrupt_flag_ && pic_.may_request());
        clock_.hold(attention_);
    }
    // Whether letting time pass to `until` needs more than moving the
    // clock: an event falls due, or an interrupt may be taken. It may say
    // yes when the controllers turn out to have nothing to serve, never no
    // when they have.
    bool needs_attention(Time until) const { return !clock_.quiet_through(until); }
    // Most calls find no event due and no interrupt asked for; they stay
    // inline.
    [[gnu::always_inline]] void pass(Time duration) {
        const Time until = clock_.now() + duration;
        if (needs_attention(until)) {
            pass_with_events(until);
        } else {
            clock_.advance_to(until);
        }
    }
    [[gnu::noinline]] void pass_with_events(Time until);
    void log_port(const PortAccess& access);
    void serve_software_interrupt(std::uint8_t number, Regs& regs);
    // A call that may be a wait loop's poll is shown to the idle watch
    // before its service changes the registers. One that found nothing
    // then passes its time under the watch, which may let the loop's idle
    // turns pass at once; one that found something passes as any other
    // call, and so does every call while idle skipping is off.
    [[gnu::always_inline]] IdleWatch::Mark begin_poll(const Regs& called, std::uint8_t number) {
        if (!config_.idle_skipping) [[unlikely]] {
            return {};
        }
        return idle_watch_.begin(called, number, interrupt_flag_, clock_.now());
    }
    [[gnu::always_inline]] void end_poll(IdleWatch::Mark mark, Time cost, bool found_nothing,
                                         Time answer_until = IdleWatch::FOREVER) {
        if (!found_nothing || !config_.idle_skipping) [[unlikely]] {
            spend(cost);
            return;
        }
        pass(cost);
        if (idle_watch_.end(mark, clock_.now(), answer_until)) [[unlikely]] {
            skip_idle_turns();
        }
    }
    // A poll offered to the idle watch's quickest course, its answer
    // already read (at the call, before any time passes): it must find
    // nothing, and its time must pass with no event due and no interrupt
    // to take. Its time has passed unless the answer is NO; the caller
    // then answers, and skips the turns proven. While idle skipping is off
    // every poll passes as any other call.
    [[gnu::always_inline]] IdleWatch::Repeat answer_repeat(const Regs& called, std::uint8_t number,
                                                           Time cost) {
        if (!config_.idle_skipping) [[unlikely]] {
            spend(cost);
            return IdleWatch::Repeat::TAKEN;
        }
        const Time now = clock_.now();
        const Time until = now + cost;
        if (!clock_.quiet_through(until)) [[unlikely]] {
            return IdleWatch::Repeat::NO;
        }
        const IdleWatch::Repeat repeat =
            idle_watch_.repeat(called, number, interrupt_flag_, now, until);
        if (repeat != IdleWatch::Repeat::NO) [[likely]] {
            clock_.advance_to(until);
        }
        return repeat;
    }
    // An empty console poll answers AL = 0 with the zero flag set.
    [[gnu::always_inline]] void answer_console_input(Regs& regs) {
        if (dos_.delivering() || !keyboard_.buffer_empty()) {
            poll_console_input(regs);
            return;
        }
        const IdleWatch::Repeat repeat = answer_repeat(regs, 0x21, DOS_CALL_TIME);
        if (repeat == IdleWatch::Repeat::NO) [[unlikely]] {
            poll_console_input(regs);
            return;
        }
        regs.set_al(0);
        regs.flags |= FLAG_ZERO;
        if (repeat == IdleWatch::Repeat::PROVEN) [[unlikely]] {
            skip_idle_turns();
        }
    }
    // The shift state (AH = 02h) and a key group (AH = 04h) only read the
    // keyboard's work area.
    [[gnu::always_inline]] void answer_keyboard_state(Regs& regs) {
        const bool shift_state = regs.ah() == 0x02;
        const std::uint8_t answer =
            shift_state ? keyboard_.shift_byte() : keyboard_.group(regs.al());
        const IdleWatch::Repeat repeat = answer_repeat(regs, 0x18, BIOS_CALL_TIME);
        if (repeat == IdleWatch::Repeat::NO) [[unlikely]] {
            poll_keyboard_state(regs);
            return;
        }
        if (shift_state) {
            regs.set_al(answer);
        } else {
            regs.set_ah(answer);
        }
        if (repeat == IdleWatch::Repeat::PROVEN) [[unlikely]] {
            skip_idle_turns();
        }
    }
    // The full courses of the polls, begin to end under the watch.
    [[gnu::noinline]] void poll_console_input(Regs& regs);
    [[gnu::noinline]] void poll_keyboard_state(Regs& regs);
    void direct_console_input(Regs& regs);
    std::uint8_t poll_gdc_status();
    [[gnu::noinline]] void skip_idle_turns();
    Time skip_end(Time turn) const;
    Time last_turn_end_before(Time bound, Time turn) const;
    void run_events_until(Time until);
    void take_interrupts();
    void serve_interrupt(std::uint8_t vector);
    void schedule_mouse_tick();
    static void mouse_tick(void* context);

    MachineConfig config_;
    Memory memory_;
    Clock clock_;
    Pic pic_;
    BusMouse bus_mouse_;
    Palette palette_;
    CharacterGenerator cg_;
    GraphicCharger charger_;
    Display display_;
    Keyboard keyboard_;
    Dos dos_;
    ConsoleRuntime runtime_;

    bool interrupt_flag_ = true;
    bool attention_ = false; // see recompute_attention
    std::vector<PortAccess>* port_log_ = nullptr;
    IdleWatch idle_watch_;
    std::vector<Routine> routines_;
    Time advancing_to_ = 0;
    std::function<void(Time, Time)> idle_hook_;
    std::function<void()> bell_;
    // What answers each port below 100h (see device_at).
    static constexpr std::size_t LOW_PORTS = 0x100;
    std::array<Device, LOW_PORTS> low_port_device_{};
};

// A port access is the commonest machine call of all: a mouse interrupt
// makes two dozen, a glyph read dozens. Its quiet course, the empty bus or
// a register of the mouse or the controllers and a clock that only moves,
// stays in line at the program's call and calls nothing; every other
// course leaves by a call. The idle watch needs no word of it: an access
// takes machine time, and a poll that does not start where the last one
// ended had something between them. A trace is kept on the way out, with
// the events.
inline std::uint8_t Machine::in(std::uint16_t port) {
    std::uint8_t value;
    if (!read_register(port, value)) [[unlikely]] {
        return in_from_other_device(port);
    }
    const Time until = clock_.now() + PORT_ACCESS_TIME;
    if (needs_attention(until)) [[unlikely]] {
        return in_with_attention(port, value, until);
    }
    clock_.advance_to(until);
    return value;
}

inline void Machine::out(std::uint16_t port, std::uint8_t value) {
    if (!write_register(port, value)) [[unlikely]] {
        return out_to_other_device(port, value);
    }
    const Time until = clock_.now() + PORT_ACCESS_TIME;
    if (needs_attention(until)) [[unlikely]] {
        return out_with_attention(port, value, until);
    }
    clock_.advance_to(until);
}

inline bool Machine::read_register(std::uint16_t port, std::uint8_t& value) const {
    switch (device_at(port)) {
    case Device::NONE: value = EMPTY_BUS; return true;
    case Device::PIC_MASTER_COMMAND: value = pic_.read(Pic::MASTER_COMMAND); return true;
    case Device::PIC_MASTER_DATA: value = pic_.read(Pic::MASTER_DATA); return true;
    case Device::PIC_SLAVE_COMMAND: value = pic_.read(Pic::SLAVE_COMMAND); return true;
    case Device::PIC_SLAVE_DATA: value = pic_.read(Pic::SLAVE_DATA); return true;
    case Device::MOUSE_PORT_A: value = bus_mouse_.read_port_a(); return true;
    case Device::MOUSE_PORT_B: value = bus_mouse_.read_port_b(); return true;
    case Device::MOUSE_PORT_C: value = bus_mouse_.read_port_c(); return true;
    default: return false;
    }
}

inline bool Machine::write_register(std::uint16_t port, std::uint8_t value) {
    switch (device_at(port)) {
    case Device::NONE: return true;
    case Device::PIC_MASTER_COMMAND: write_pic(Pic::MASTER_COMMAND, value); return true;
    case Device::PIC_MASTER_DATA: write_pic(Pic::MASTER_DATA, value); return true;
    case Device::PIC_SLAVE_COMMAND: write_pic(Pic::SLAVE_COMMAND, value); return true;
    case Device::PIC_SLAVE_DATA: write_pic(Pic::SLAVE_DATA, value); return true;
    case Device::MOUSE_PORT_B: bus_mouse_.write_port_b(value); return true;
    case Device::MOUSE_PORT_C: bus_mouse_.write_port_c(value); return true;
    case Device::MOUSE_CONTROL: bus_mouse_.write_control(value); return true;
    case Device::MOUSE_RATE: bus_mouse_.write_rate(value); return true;
    default: return false;
    }
}

} // namespace pc98
