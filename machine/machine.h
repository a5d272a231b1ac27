// One emulated PC-9801 under MS-DOS, at the prompt, with the program loaded:
// it owns every device by value and wires their ports in one place. The
// host builds one, feeds it input as events on its clock and reads its
// state; the program reaches it only through the pc98 door (attach.h).
#pragma once

#include "machine/bus_mouse.h"
#include "machine/cg.h"
#include "machine/charger.h"
#include "machine/clock.h"
#include "machine/display.h"
#include "machine/dos.h"
#include "machine/font_rom_layout.h"
#include "machine/keyboard.h"
#include "machine/memory.h"
#include "machine/palette.h"
#include "machine/pc98.h"
#include "machine/pic.h"
#include "machine/runtime.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace pc98 {

// Machine time each kind of machine call takes.
inline constexpr Time PORT_ACCESS_TIME = 600;
inline constexpr Time SPIN_TURN_TIME = 1'700;
inline constexpr Time BIOS_CALL_TIME = 20 * NS_PER_US;
inline constexpr Time DOS_CALL_TIME = 50 * NS_PER_US;
inline constexpr Time RUNTIME_CALL_TIME = 30 * NS_PER_US;

// Where DOS loaded the program.
inline constexpr std::uint16_t PROGRAM_PSP_SEGMENT = 0x1000;
inline constexpr std::uint16_t PROGRAM_CODE_SEGMENT = 0x1010;
inline constexpr std::uint16_t PROGRAM_DATA_SEGMENT = 0x1810;

struct MachineConfig {
    FontRom font_rom;          // FONT_ROM_SIZE bytes, or empty for a blank ROM
    bool mouse_present = true; // the bus-mouse interface is fitted
};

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
    Pic& pic() { return pic_; }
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

    // ---- The processor's side, reached through the pc98 door ----
    std::uint8_t in(std::uint16_t port) {
        const std::uint8_t value = handlers_[port_handler_[port]].read(*this, port);
        if (port_log_) {
            port_log_->push_back({port, value, false});
        }
        spend(PORT_ACCESS_TIME);
        return value;
    }
    void out(std::uint16_t port, std::uint8_t value) {
        if (port_log_) {
            port_log_->push_back({port, value, true});
        }
        handlers_[port_handler_[port]].write(*this, port, value);
        spend(PORT_ACCESS_TIME);
    }
    void set_interrupt_flag(bool on);
    bool interrupt_flag() const { return interrupt_flag_; }
    void software_interrupt(std::uint8_t number, Regs& regs);
    FarPtr far_address(Routine routine);
    Routine routine_at(FarPtr address) const;

    // Machine time passes: the events due meanwhile run in order and, while
    // the interrupt flag is set, pending interrupts are taken after each.
    // Most calls find no event due and no interrupt asked for; they stay
    // inline.
    void spend(Time duration) {
        const Time until = clock_.now() + duration;
        if (clock_.due_by(until)) {
            run_events_until(until);
        }
        clock_.advance_to(until);
        if (interrupt_flag_ && pic_.has_request()) {
            take_interrupts();
        }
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
    void trace_ports(std::vector<PortAccess>* log) { port_log_ = log; }

private:
    // Plain routines rather than std::function: a port access is the
    // commonest machine call of all, and the glyph reads make thousands.
    using PortRead = std::uint8_t (*)(Machine&, std::uint16_t);
    using PortWrite = void (*)(Machine&, std::uint16_t, std::uint8_t);
    struct PortHandler {
        PortRead read;
        PortWrite write;
    };

    void wire_ports();
    void connect(std::initializer_list<std::uint16_t> ports, PortRead read, PortWrite write);
    void reset_vectors();
    void reset_bios_data();
    void run_events_until(Time until);
    void take_interrupts();
    void serve_interrupt(std::uint8_t vector);
    void schedule_mouse_tick();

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
    std::vector<Routine> routines_;
    std::vector<PortHandler> handlers_;
    std::array<std::uint8_t, 0x10000> port_handler_{}; // index into handlers_, 0: empty bus
    std::vector<PortAccess>* port_log_ = nullptr;
    Time advancing_to_ = 0;
    std::function<void()> bell_;
};

} // namespace pc98
