#include "machine/text_screen.h"

#include <array>

namespace pc98 {

// The standard conversion: each lead byte covers two JIS rows, the trail
// byte tells which and gives the cell (trail bytes skip 7Fh).
std::uint16_t sjis_to_jis(std::uint8_t lead, std::uint8_t trail) {
    int row = (lead >= 0xE0 ? lead - 0x40 : lead) - 0x81;
    row = row * 2 + 0x21;
    int cell;
    if (trail >= 0x9F) {
        ++row;
        cell = trail - 0x7E;
    } else {
        cell = trail - (trail >= 0x80 ? 0x20 : 0x1F);
    }
    return static_cast<std::uint16_t>(((row & 0xFF) << 8) | (cell & 0xFF));
}

std::uint16_t TextScreen::character(int column, int row) const {
    return memory_.read_word(TEXT_CHAR_SEGMENT, offset(column, row));
}

std::uint16_t TextScreen::attribute(int column, int row) const {
    return memory_.read_word(TEXT_ATTR_SEGMENT, offset(column, row));
}

void TextScreen::put(int column, int row, std::uint16_t character, std::uint16_t attribute) {
    memory_.write_word(TEXT_CHAR_SEGMENT, offset(column, row), character);
    memory_.write_word(TEXT_ATTR_SEGMENT, offset(column, row), attribute);
}

void TextScreen::put_double(int column, int row, std::uint8_t lead, std::uint8_t trail,
                            std::uint16_t attribute) {
    const std::uint16_t jis = sjis_to_jis(lead, trail);
    const auto low = static_cast<std::uint8_t>((jis >> 8) - 0x20);
    const auto high = static_cast<std::uint16_t>((jis & 0xFF) << 8);
    put(column, row, static_cast<std::uint16_t>(high | low), attribute);
    put(column + 1, row, static_cast<std::uint16_t>(high | low | 0x80), attribute);
}

// A row's characters and attributes each lie in one run of memory: the
// row is written as two blocks of its cells' words.
void TextScreen::clear_row(int row, std::uint16_t attribute) {
    std::array<std::uint8_t, 2 * TEXT_COLUMNS> characters;
    std::array<std::uint8_t, 2 * TEXT_COLUMNS> attributes;
    for (std::size_t i = 0; i < characters.size(); i += 2) {
        characters[i] = static_cast<std::uint8_t>(BLANK_CELL);
        characters[i + 1] = static_cast<std::uint8_t>(BLANK_CELL >> 8);
        attributes[i] = static_cast<std::uint8_t>(attribute);
        attributes[i + 1] = static_cast<std::uint8_t>(attribute >> 8);
    }
    memory_.write_block(TEXT_CHAR_SEGMENT, offset(0, row), characters.data(), characters.size());
    memory_.write_block(TEXT_ATTR_SEGMENT, offset(0, row), attributes.data(), attributes.size());
}

void TextScreen::scroll_up(int top, int bottom, std::uint16_t attribute) {
    for (int row = top; row < bottom; ++row) {
        for (int column = 0; column < TEXT_COLUMNS; ++column) {
            put(column, row, character(column, row + 1), this->attribute(column, row + 1));
        }
    }
    clear_row(bottom, attribute);
}

} // namespace pc98
