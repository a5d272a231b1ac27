// The keyboard and the keyboard BIOS's work area, kept by one device: the
// key buffer (16 words at 0000:0502h, read pointer 0524h, write pointer
// 0526h, count 0528h), the key-state matrix (0000:052Ah, bit b of group g is
// scan code 8g + b) and the shift byte (0000:053Ah). Everything lives in
// machine memory, where the program reads it, and is read back from there
// on every use, so a poke by the program or a test is what the BIOS sees.
//
// A press runs what the keyboard interrupt handler would: the matrix bit
// goes up, a shift-type key changes the shift byte, any other key enters its
// code under the current shift state. A held key repeats like the real
// keyboard's typematic: first after REPEAT_DELAY, then every REPEAT_PERIOD,
// only the key pressed last. CAPS and KANA are locking keys on the
// PC-9801; the host presses them down to lock and releases them to unlock,
// so their shift bits follow the keys' down/up state. A full buffer drops
// the key, as the BIOS does.
#pragma once

#include "machine/clock.h"
#include "machine/memory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pc98 {

inline constexpr std::uint16_t KEY_BUFFER = 0x0502;
inline constexpr std::uint16_t KEY_BUFFER_END = 0x0522;
inline constexpr std::uint16_t KEY_BUFFER_HEAD = 0x0524;
inline constexpr std::uint16_t KEY_BUFFER_TAIL = 0x0526;
inline constexpr std::uint16_t KEY_BUFFER_COUNT = 0x0528;
inline constexpr std::uint16_t KEY_MATRIX = 0x052A;
inline constexpr std::uint16_t SHIFT_BYTE = 0x053A;
inline constexpr int KEY_BUFFER_WORDS = 16;
inline constexpr int KEY_MATRIX_GROUPS = 16;

// The typematic timing of the PC-9801 keyboard, roughly: about half a
// second before the first repeat, then about 20 a second.
inline constexpr Time REPEAT_DELAY = 500 * NS_PER_MS;
inline constexpr Time REPEAT_PERIOD = 50 * NS_PER_MS;

class Keyboard {
public:
    // What the work area holds, for tests and the host.
    struct State {
        std::vector<std::uint16_t> waiting; // buffer entries, oldest first
        std::array<std::uint8_t, KEY_MATRIX_GROUPS> matrix{};
        std::uint8_t shift = 0;
    };

    Keyboard(Memory& memory, Clock& clock) : memory_(memory), clock_(clock) {}

    // Buffer empty, matrix clear, shift byte 0, nothing repeating.
    void reset();

    // ---- The host's side: keys go down and up ----
    void press(std::uint8_t scan);
    void release(std::uint8_t scan);
    // An input method's byte, entered as a character with scan code 00h.
    // False when the buffer is full and the byte was not taken.
    bool put_code(std::uint8_t byte);
    bool buffer_full() const { return count() >= KEY_BUFFER_WORDS; }

    // ---- The BIOS's side ----
    bool buffer_empty() const { return count() == 0; }
    // The oldest entry, taken out of the buffer.
    std::optional<std::uint16_t> take();
    void clear_buffer();
    std::uint8_t shift_byte() const { return memory_.read(SHIFT_BYTE); }
    // Matrix group `group`, read from memory.
    std::uint8_t group(std::uint8_t group) const { return memory_.read(KEY_MATRIX + group); }

    State state() const;

private:
    // The count byte and the two pointers are the program's to read (and,
    // as on the real machine, to spoil); whatever they hold, the device
    // stays inside its 16 words.
    int count() const { return std::min<int>(memory_.read(KEY_BUFFER_COUNT), KEY_BUFFER_WORDS); }
    std::uint16_t pointer(std::uint16_t cell) const;
    bool enter(std::uint16_t code);
    void type(std::uint8_t scan);
    void schedule_repeat(std::uint8_t scan, Time at);
    bool is_down(std::uint8_t scan) const;
    void set_down(std::uint8_t scan, bool down);

    Memory& memory_;
    Clock& clock_;
    // The queued repeat of the key pressed last: a new press takes it back.
    Clock::EventId repeat_;
};

} // namespace pc98
