// The line editor run on a fresh machine as the program runs it: the screen
// set up, the text drawn where the editor starts, keys on the clock.
#pragma once

#include "console/con.h"
#include "console/editor.h"
#include "console/screen.h"
#include "session.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace console_test {

inline constexpr std::int16_t X = 9;
inline constexpr std::int16_t Y = 17;
inline constexpr std::int16_t LIMIT = 61;

inline const std::string A = "\x82\xA0";  // あ
inline const std::string I = "\x82\xA2";  // い
inline const std::string KA = "\x88\x9F"; // 亜

inline std::vector<Step> shifted(std::uint8_t scan) {
    return {down(SCAN_SHIFT), key(scan), up(SCAN_SHIFT)};
}
inline std::vector<Step> ctrl(std::uint8_t scan) {
    return {down(SCAN_CTRL), key(scan), up(SCAN_CTRL)};
}
inline std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

struct Outcome {
    std::string text;
    int result = -1;
    int pos = -1; // what reached pos_out; -1 when nothing did
};

// The screen as the program has it when the editor starts: set up, the text
// drawn at (X, Y). The editor runs until it returns; a deadline far after
// the script fails the test instead of hanging it.
struct Editing {
    Editing() { con_screen_setup(); }

    Outcome edit(const std::string& initial, const std::vector<Step>& steps,
                 std::int16_t limit = LIMIT, std::uint16_t flags = 0) {
        std::memcpy(buffer.data(), initial.data(), initial.size());
        con_goto(X, Y);
        con_puts(buffer.data());
        s.script(steps);
        s.at(s.script_end() + 10 * pc98::NS_PER_S, [this] { s.door.power_off(99); });
        Outcome outcome;
        std::int16_t pos = -1;
        try {
            outcome.result = edit_line(buffer.data(), limit, X, Y, &pos, 0, 7, flags);
        } catch (const pc98::PowerOff&) {
            ADD_FAILURE() << "the editor did not return";
        }
        outcome.text = buffer.data();
        outcome.pos = pos;
        return outcome;
    }

    Session s;
    std::array<char, 256> buffer{};
};

} // namespace console_test
