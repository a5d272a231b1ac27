// Reading text VRAM cells and DOS work-area bytes in tests.
#pragma once

#include "machine/dos.h"
#include "machine/machine.h"
#include "machine/text_screen.h"

#include <cstdint>
#include <string>

namespace test_support {

// 1-based column and row, as the consoles count them.
inline std::uint16_t char_at(const pc98::Machine& m, int column, int row) {
    return m.memory().read_word(pc98::TEXT_CHAR_SEGMENT,
                                pc98::TextScreen::offset(column - 1, row - 1));
}

inline std::uint16_t attr_at(const pc98::Machine& m, int column, int row) {
    return m.memory().read_word(pc98::TEXT_ATTR_SEGMENT,
                                pc98::TextScreen::offset(column - 1, row - 1));
}

// The one-byte characters of `count` cells from (column, row).
inline std::string text_at(const pc98::Machine& m, int column, int row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text.push_back(static_cast<char>(char_at(m, column + i, row) & 0xFF));
    }
    return text;
}

inline std::uint8_t dos_byte(const pc98::Machine& m, std::uint16_t offset) {
    return m.memory().read(pc98::linear(pc98::DOS_SEGMENT, offset));
}

} // namespace test_support
