// Copy from screen: choose the start anywhere, then the end on the same row;
// the chosen cells are read back as Shift-JIS text.
#include "console/copy.h"

#include "console/con.h"
#include "console/keys.h"
#include "console/sjis.h"
#include "machine/pc98.h"

namespace {

constexpr const char* TITLE = "\x95\xA1\x8E\xCA";                             // 複写
constexpr const char* ASK_START = "\x82\xC7\x82\xB1\x82\xA9\x82\xE7\x81\x48"; // どこから？
constexpr const char* ASK_END = "\x82\xC7\x82\xB1\x82\xDC\x82\xC5\x81\x48";   // どこまで？
constexpr std::int16_t PROMPT_COLUMN = 5;
constexpr std::int16_t TITLE_AND_PROMPT_WIDTH = 14;

void ask(const char* prompt) {
    con_set_color(CON_WHITE_REVERSE);
    con_goto(PROMPT_COLUMN, con_state.rows);
    con_puts(prompt);
}

void save_attributes(std::int16_t row, std::uint16_t* saved) {
    const auto offset = static_cast<std::uint16_t>((row - 1) * TEXT_ROW_BYTES);
    for (int i = 0; i < TEXT_COLUMNS; ++i) {
        saved[i] = pc98::peekw(con_state.attr_segment, static_cast<std::uint16_t>(offset + i * 2));
    }
}

void restore_attributes(std::int16_t row, const std::uint16_t* saved) {
    const auto offset = static_cast<std::uint16_t>((row - 1) * TEXT_ROW_BYTES);
    for (int i = 0; i < TEXT_COLUMNS; ++i) {
        pc98::pokew(con_state.attr_segment, static_cast<std::uint16_t>(offset + i * 2), saved[i]);
    }
}

} // namespace

void copy_from_screen(std::int16_t x, std::int16_t y, char* out) {
    con_set_color(CON_CYAN_REVERSE);
    con_goto(1, con_state.rows);
    con_puts(TITLE);
    ask(ASK_START);

    std::int16_t column = x;
    std::int16_t row = y;
    std::uint8_t key;
    do {
        con_goto(column, row);
        key = key_read_wait();
        if (key == KEY_RIGHT && column < TEXT_COLUMNS) {
            ++column;
        } else if (key == KEY_LEFT && column > 1) {
            --column;
        } else if (key == KEY_UP && row > 1) {
            --row;
        } else if (key == KEY_DOWN && row < con_state.rows) {
            ++row;
        }
    } while (key != KEY_RETURN);

    ask(ASK_END);
    std::uint16_t saved[TEXT_COLUMNS];
    save_attributes(row, saved);
    std::int16_t end = column;
    do {
        con_goto(end, row);
        key = key_read_wait();
        if (key == KEY_RIGHT && end < TEXT_COLUMNS) {
            ++end;
        } else if (key == KEY_LEFT) {
            if (end > column) {
                --end;
            }
            restore_attributes(row, saved);
        }
        con_fill_attr(column, row, end, row, CON_CYAN_REVERSE);
    } while (key != KEY_RETURN);

    vram_read_text(column, row, static_cast<std::int16_t>(end - column + 1), out);
    restore_attributes(row, saved);
    con_set_color(CON_WHITE);
    con_goto(1, con_state.rows);
    con_spaces(TITLE_AND_PROMPT_WIDTH);
}
