// The three option dialogs: the text colour, the size and decoration, and
// the shadow colour, each a loop of marks, a wait for a click and its
// effect, until the OK button or escape.
#include "panel/dialog.h"

#include "machine/pc98.h"
#include "panel/panel.h"

namespace {

// Shift-JIS bytes (written with tools/sjis_literal.py).
constexpr const char* TEXT_COLOR_TITLE = "\x95\xB6\x8E\x9A\x90"
                                         "F\x82\xCC\x91I\x91\xF0"; // 文字色の選択
constexpr const char* SHADOW_COLOR_TITLE = "\x89"
                                           "e\x82\xCC\x90"
                                           "F\x82\xCC\x91I\x91\xF0"; // 影の色の選択
constexpr const char* OK_MARK = "\x81\x9A";                          // ★
constexpr const char* CHOSEN_MARK = "\x81^";                         // ／
constexpr const char* SIZE_TITLE = " \x83T\x83"
                                   "C\x83Y\x81@\x91\x95\x8F\xFC"; //  サイズ　装飾
constexpr const char* X_ROW_LABEL = "\x82\x98       \x89"
                                    "e";                       // ｘ       影
constexpr const char* Y_ROW_LABEL = "\x82\x99       \x91\xBE"; // ｙ       太
constexpr const char* SIZE_DIGITS = "  \x82O\x82P\x82Q";       //   ０１２
constexpr const char* KEEPER_MARK = "\x81\x9D";                // ◎

// The OK button over cells 14 and 15 of the top row.
constexpr std::int16_t OK_COLUMN = 14;
constexpr std::int16_t OK_COLOR = 8;
constexpr std::int16_t BUTTON_COLOR = 7;
// The shadow (row 1) and bold (row 2) buttons.
constexpr std::int16_t FLAG_COLUMN = 11;
constexpr std::int16_t KEEPER_COLUMN = 13;

// Pauses after an accepted click, so that a held button repeats at this
// rate, and after OK before the next dialog.
constexpr unsigned COLOR_CLICK_PAUSE_MS = 100;
constexpr unsigned SIZE_CLICK_PAUSE_MS = 150;
constexpr unsigned TEXT_COLOR_OK_PAUSE_MS = 100;
constexpr unsigned SIZE_OK_PAUSE_MS = 100;

void draw_ok_button() {
    panel_swatch(OK_COLUMN, 0, OK_COLOR);
    panel_mark(OK_COLUMN, 0, OK_MARK);
}

// Colours 0 ... 7 on row 1 and 8 ... 15 on row 2, two cells each.
std::int16_t color_button_column(std::int16_t color) {
    return static_cast<std::int16_t>(2 * (color % 8));
}

std::int16_t color_button_row(std::int16_t color) {
    return static_cast<std::int16_t>(color / 8 + 1);
}

std::int16_t dialog_color(const char* title, std::int16_t* field, std::int16_t start,
                          unsigned ok_pause_ms) {
    panel_clear();
    panel_label(1, 0, title);
    std::int16_t v = start;
    *field = v;
    for (std::int16_t b = 0; b < 16; ++b) {
        panel_swatch(color_button_column(b), color_button_row(b), b);
    }
    draw_ok_button();
    for (;;) {
        panel_mark(color_button_column(v), color_button_row(v), CHOSEN_MARK);
        std::int16_t column, row;
        if (panel_wait_click(&column, &row) == PANEL_ESCAPE) {
            return DIALOG_ESCAPE;
        }
        const auto b = static_cast<std::int16_t>(column / 2);
        const bool ok = b == OK_COLUMN / 2 && row == 0;
        if (row == 0 && !ok) {
            continue;
        }
        pc98::delay(COLOR_CLICK_PAUSE_MS);
        if (ok) {
            if (ok_pause_ms != 0) {
                pc98::delay(ok_pause_ms);
            }
            return DIALOG_CHOSEN;
        }
        panel_swatch(color_button_column(v), color_button_row(v), v);
        v = static_cast<std::int16_t>((row - 1) * 8 + b);
        *field = v;
    }
}

bool is_size_button(std::int16_t column, std::int16_t row) {
    return column >= 2 && column <= 7 && (row == 1 || row == 2);
}

bool is_flag_button(std::int16_t column, std::int16_t row) {
    return (column == FLAG_COLUMN || column == FLAG_COLUMN + 1) && (row == 1 || row == 2);
}

bool is_ok_button(std::int16_t column, std::int16_t row) {
    return column >= OK_COLUMN && row == 0;
}

// The size buttons 0, 1, 2 stand on cells 2, 4 and 6 of rows 1 (width)
// and 2 (height).
std::int16_t size_button_column(std::int16_t size) {
    return static_cast<std::int16_t>(2 * size + 2);
}

// Each chosen button carries the mark, or loses it when drawn as a plain
// button again.
void size_marks(const DialogOptions* options) {
    panel_mark(size_button_column(options->x_size), 1, CHOSEN_MARK);
    panel_mark(size_button_column(options->y_size), 2, CHOSEN_MARK);
    if (options->shadow == 1) {
        panel_mark(FLAG_COLUMN, 1, CHOSEN_MARK);
    }
    if (options->bold == 1) {
        panel_mark(FLAG_COLUMN, 2, CHOSEN_MARK);
    }
}

void size_unmark(const DialogOptions* options) {
    panel_swatch(size_button_column(options->x_size), 1, BUTTON_COLOR);
    panel_swatch(size_button_column(options->y_size), 2, BUTTON_COLOR);
    if (options->shadow == 1) {
        panel_swatch(FLAG_COLUMN, 1, BUTTON_COLOR);
    }
    if (options->bold == 1) {
        panel_swatch(FLAG_COLUMN, 2, BUTTON_COLOR);
    }
}

void draw_size_panel(std::int16_t block_found) {
    panel_clear();
    for (std::int16_t row = 1; row <= 2; ++row) {
        for (std::int16_t size = 0; size <= 2; ++size) {
            panel_swatch(size_button_column(size), row, BUTTON_COLOR);
        }
        panel_swatch(FLAG_COLUMN, row, BUTTON_COLOR);
    }
    draw_ok_button();
    panel_label(0, 0, SIZE_TITLE);
    panel_label(0, 1, X_ROW_LABEL);
    panel_label(0, 2, Y_ROW_LABEL);
    if (block_found) {
        panel_label(KEEPER_COLUMN, 2, KEEPER_MARK);
    }
}

} // namespace

std::int16_t dialog_text_color(DialogOptions* options) {
    return dialog_color(TEXT_COLOR_TITLE, &options->text_color, 15, TEXT_COLOR_OK_PAUSE_MS);
}

std::int16_t dialog_shadow_color(DialogOptions* options) {
    return dialog_color(SHADOW_COLOR_TITLE, &options->shadow_color, 0, 0);
}

std::int16_t dialog_size_decoration(DialogOptions* options, std::int16_t block_found) {
    draw_size_panel(block_found);
    options->x_size = 1;
    options->y_size = 1;
    options->shadow = 0;
    options->bold = 0;
    for (;;) {
        panel_label(0, 1, SIZE_DIGITS);
        panel_label(0, 2, SIZE_DIGITS);
        size_marks(options);
        std::int16_t column, row;
        do {
            if (panel_wait_click(&column, &row) == PANEL_ESCAPE) {
                return DIALOG_ESCAPE;
            }
        } while (!is_size_button(column, row) && !is_flag_button(column, row) &&
                 !is_ok_button(column, row));
        pc98::delay(SIZE_CLICK_PAUSE_MS);
        if (is_ok_button(column, row)) {
            pc98::delay(SIZE_OK_PAUSE_MS);
            return DIALOG_CHOSEN;
        }
        size_unmark(options);
        if (is_size_button(column, row)) {
            const auto size = static_cast<std::int16_t>(column / 2 - 1);
            (row == 1 ? options->x_size : options->y_size) = size;
        } else if (row == 1) {
            options->shadow = static_cast<std::int16_t>(options->shadow ^ 1);
        } else {
            options->bold = static_cast<std::int16_t>(options->bold ^ 1);
        }
    }
}
