// A fresh machine with the console loaded, and keys scheduled on its clock
// the way a person types them: each key held 40 ms, 40 ms between keys.
#pragma once

#include "console/con.h"
#include "console/screen.h"
#include "machine/attach.h"
#include "machine/keyboard_layout.h"
#include "machine/machine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace console_test {

// PC-9801 scan codes of the keys the tests press.
using pc98::SCAN_ESC, pc98::SCAN_BS, pc98::SCAN_TAB, pc98::SCAN_RETURN, pc98::SCAN_ROLL_UP,
    pc98::SCAN_ROLL_DOWN, pc98::SCAN_INS, pc98::SCAN_DEL, pc98::SCAN_UP, pc98::SCAN_LEFT,
    pc98::SCAN_RIGHT, pc98::SCAN_DOWN, pc98::SCAN_SHIFT, pc98::SCAN_CTRL;
// Letter keys, which the layout names by their characters.
inline constexpr std::uint8_t SCAN_Y = 0x15;
inline constexpr std::uint8_t SCAN_K = 0x24;

inline constexpr pc98::Time KEY_HOLD = 40 * pc98::NS_PER_MS;

// One scripted step: a key pressed and released, a shift-type key going
// down or up, or character bytes as an input method enters them.
struct Step {
    enum Kind { KEY, DOWN, UP, BYTES } kind;
    std::uint8_t scan = 0;
    std::string bytes;
};

inline Step key(std::uint8_t scan) {
    return {Step::KEY, scan, {}};
}
inline Step down(std::uint8_t scan) {
    return {Step::DOWN, scan, {}};
}
inline Step up(std::uint8_t scan) {
    return {Step::UP, scan, {}};
}
inline Step type(std::string bytes) {
    return {Step::BYTES, 0, std::move(bytes)};
}

class Session {
public:
    Session() : attach_(machine) { console_load(); }

    // Queue the steps from the current script time on.
    void script(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            schedule(step);
        }
    }

    // Runs `check` at the current script time, between the steps.
    template <typename Check> void at_this_point(Check check) {
        machine.clock().schedule(time_, check);
        time_ += KEY_HOLD;
    }

    // When the steps queued so far are done.
    pc98::Time script_end() const { return time_; }

    // Text VRAM of the console's planes, 1-based column and row.
    std::uint16_t char_at(int x, int y) const {
        return machine.memory().read_word(con_state.char_segment, cell(x, y));
    }
    std::uint16_t attr_at(int x, int y) const {
        return machine.memory().read_word(con_state.attr_segment, cell(x, y));
    }
    // Cells of one row as their low bytes, for rows of one-byte text.
    std::string row_text(int x, int y, int count) const {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += static_cast<char>(char_at(x + i, y) & 0xFF);
        }
        return text;
    }

    pc98::Machine machine;

private:
    static std::uint16_t cell(int x, int y) {
        return static_cast<std::uint16_t>((y - 1) * 160 + (x - 1) * 2);
    }

    void schedule(const Step& step) {
        pc98::Keyboard& keyboard = machine.keyboard();
        switch (step.kind) {
        case Step::KEY: {
            const std::uint8_t scan = step.scan;
            machine.clock().schedule(time_, [&keyboard, scan] { keyboard.press(scan); });
            machine.clock().schedule(time_ + KEY_HOLD,
                                     [&keyboard, scan] { keyboard.release(scan); });
            time_ += 2 * KEY_HOLD;
            break;
        }
        case Step::DOWN:
        case Step::UP: {
            const std::uint8_t scan = step.scan;
            const bool press = step.kind == Step::DOWN;
            machine.clock().schedule(time_, [&keyboard, scan, press] {
                if (press) {
                    keyboard.press(scan);
                } else {
                    keyboard.release(scan);
                }
            });
            time_ += KEY_HOLD;
            break;
        }
        case Step::BYTES:
            for (const char c : step.bytes) {
                const auto byte = static_cast<std::uint8_t>(c);
                machine.clock().schedule(time_, [&keyboard, byte] { keyboard.put_code(byte); });
                time_ += KEY_HOLD;
            }
            break;
        }
    }

    pc98::Attach attach_;
    pc98::Time time_ = 10 * pc98::NS_PER_MS;
};

} // namespace console_test
