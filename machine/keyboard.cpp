#include "machine/keyboard.h"

#include "machine/keyboard_layout.h"

#include <algorithm>

namespace pc98 {

void Keyboard::reset() {
    for (std::uint16_t cell = KEY_BUFFER; cell < KEY_BUFFER_END; cell += 2) {
        memory_.write_word(0, cell, 0);
    }
    clear_buffer();
    for (int g = 0; g < KEY_MATRIX_GROUPS; ++g) {
        memory_.write(KEY_MATRIX + g, 0);
    }
    memory_.write(SHIFT_BYTE, 0);
    clock_.cancel(repeat_);
}

std::uint16_t Keyboard::pointer(std::uint16_t cell) const {
    const std::uint16_t value = memory_.read_word(0, cell);
    return static_cast<std::uint16_t>(KEY_BUFFER + ((value - KEY_BUFFER) & 0x1E));
}

static std::uint16_t next_slot(std::uint16_t slot) {
    slot = static_cast<std::uint16_t>(slot + 2);
    return slot >= KEY_BUFFER_END ? KEY_BUFFER : slot;
}

bool Keyboard::enter(std::uint16_t code) {
    const int n = count();
    if (n >= KEY_BUFFER_WORDS) {
        return false;
    }
    const std::uint16_t tail = pointer(KEY_BUFFER_TAIL);
    memory_.write_word(0, tail, code);
    memory_.write_word(0, KEY_BUFFER_TAIL, next_slot(tail));
    memory_.write(KEY_BUFFER_COUNT, static_cast<std::uint8_t>(n + 1));
    return true;
}

std::optional<std::uint16_t> Keyboard::take() {
    const int n = count();
    if (n == 0) {
        return std::nullopt;
    }
    const std::uint16_t head = pointer(KEY_BUFFER_HEAD);
    const std::uint16_t code = memory_.read_word(0, head);
    memory_.write_word(0, KEY_BUFFER_HEAD, next_slot(head));
    memory_.write(KEY_BUFFER_COUNT, static_cast<std::uint8_t>(n - 1));
    return code;
}

void Keyboard::clear_buffer() {
    memory_.write_word(0, KEY_BUFFER_HEAD, KEY_BUFFER);
    memory_.write_word(0, KEY_BUFFER_TAIL, KEY_BUFFER);
    memory_.write(KEY_BUFFER_COUNT, 0);
}

bool Keyboard::is_down(std::uint8_t scan) const {
    return memory_.read(KEY_MATRIX + scan / 8) & (1u << (scan % 8));
}

void Keyboard::set_down(std::uint8_t scan, bool down) {
    const std::uint32_t address = KEY_MATRIX + scan / 8;
    const auto bit = static_cast<std::uint8_t>(1u << (scan % 8));
    const std::uint8_t old = memory_.read(address);
    memory_.write(address, static_cast<std::uint8_t>(down ? old | bit : old & ~bit));
    if (is_shift_key(scan)) {
        const auto shift_bit = static_cast<std::uint8_t>(1u << (scan - SCAN_SHIFT));
        const std::uint8_t shift = shift_byte();
        memory_.write(SHIFT_BYTE,
                      static_cast<std::uint8_t>(down ? shift | shift_bit : shift & ~shift_bit));
    }
}

// The key's code under the shift state of this moment. A full buffer drops
// it; the real BIOS also beeps, which this keyboard leaves out.
void Keyboard::type(std::uint8_t scan) {
    if (const auto code = key_buffer_code(scan, shift_byte())) {
        enter(*code);
    }
}

void Keyboard::press(std::uint8_t scan) {
    if (scan >= SCAN_LIMIT) {
        return;
    }
    set_down(scan, true);
    if (is_shift_key(scan)) {
        return;
    }
    type(scan);
    clock_.cancel(repeat_);
    schedule_repeat(scan, clock_.now() + REPEAT_DELAY);
}

void Keyboard::schedule_repeat(std::uint8_t scan, Time at) {
    repeat_ = clock_.schedule(at, [this, scan] {
        if (!is_down(scan)) {
            return;
        }
        type(scan);
        schedule_repeat(scan, clock_.now() + REPEAT_PERIOD);
    });
}

void Keyboard::release(std::uint8_t scan) {
    if (scan >= SCAN_LIMIT) {
        return;
    }
    set_down(scan, false);
}

bool Keyboard::put_code(std::uint8_t byte) {
    return enter(byte);
}

Keyboard::State Keyboard::state() const {
    State s;
    std::uint16_t slot = pointer(KEY_BUFFER_HEAD);
    for (int i = 0; i < count(); ++i) {
        s.waiting.push_back(memory_.read_word(0, slot));
        slot = next_slot(slot);
    }
    for (int g = 0; g < KEY_MATRIX_GROUPS; ++g) {
        s.matrix[g] = group(static_cast<std::uint8_t>(g));
    }
    s.shift = shift_byte();
    return s;
}

} // namespace pc98
