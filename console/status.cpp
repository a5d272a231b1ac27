// The status rows: shift-key names, the INSERT indicator and the
// function-key labels.
#include "console/status.h"

#include "console/con.h"
#include "console/editor.h"
#include "console/keys.h"
#include "console/sjis.h"
#include "machine/pc98.h"

#include <cstring>

namespace {

// The BIOS's shift-state byte: bit 0 SHIFT, 1 CAPS, 2 カナ, 3 GRPH, 4 CTRL.
constexpr std::uint16_t BIOS_SHIFT_STATE = 0x053A;
constexpr int SHIFT_KEYS = 5;
constexpr int SHIFT_BIT = 0;
constexpr int CTRL_BIT = 4;

// Bit i's name stands at column 44 + 6 × i of the last row.
const char* const SHIFT_NAMES[SHIFT_KEYS] = {
    "SHIFT", "CAPS", "\x83\x4A\x83\x69" /* カナ */, "GRPH", "CTRL",
};
constexpr std::int16_t SHIFT_NAME_COLUMN = 44;
constexpr std::int16_t FIELD_WIDTH = 6;
constexpr std::int16_t INSERT_COLUMN = 74;

// DOS's definitions of f·1-f·10, SHIFT+f·1-f·10 and CTRL+f·1-f·10.
constexpr int FUNCTION_KEYS = 10;
constexpr int LABEL_SETS = 3;
struct FunctionKeyDefs {
    std::uint8_t defs[LABEL_SETS * FUNCTION_KEYS][KEY_DEF_SIZE_FUNCTION];
};
constexpr std::int16_t FIRST_CTRL_KEY = 42;

// Set 0 for the plain keys, 1 for SHIFT, 2 for CTRL: key i's label is the
// 8 bytes at 8 × i.
constexpr int SLOT_BYTES = 8;
constexpr int LABEL_BYTES = 6;
struct KeyLabelSets {
    char sets[LABEL_SETS][FUNCTION_KEYS * SLOT_BYTES + 1];
};

// Label colours, drawn with reverse added.
constexpr std::uint16_t PLAIN_COLOUR = 5;
constexpr std::uint16_t SHIFT_COLOUR = 6;
constexpr std::uint16_t CTRL_COLOUR = 4;

std::uint8_t last_shift;
FunctionKeyDefs function_key_defs;
KeyLabelSets key_label_sets;

// Keys 1..5 and 6..10 stand in two groups of five boxes.
std::int16_t label_column(int key) {
    return static_cast<std::int16_t>(key <= 5 ? 7 * key - 2 : 7 * key + 1);
}

void read_function_keys() {
    for (int i = 0; i < 2 * FUNCTION_KEYS; ++i) {
        key_get_def(static_cast<std::int16_t>(1 + i), function_key_defs.defs[i]);
    }
    for (int i = 0; i < FUNCTION_KEYS; ++i) {
        key_get_def(static_cast<std::int16_t>(FIRST_CTRL_KEY + i),
                    function_key_defs.defs[2 * FUNCTION_KEYS + i]);
    }
}

// Each slot takes the first 8 bytes of its definition, zero bytes after a
// shorter one; a zero byte ends the set there.
void build_label_sets() {
    for (int s = 0; s < LABEL_SETS; ++s) {
        char* set = key_label_sets.sets[s];
        std::memset(set, ' ', FUNCTION_KEYS * SLOT_BYTES);
        set[FUNCTION_KEYS * SLOT_BYTES] = 0;
        for (int i = 0; i < FUNCTION_KEYS; ++i) {
            const std::uint8_t* def = function_key_defs.defs[FUNCTION_KEYS * s + i];
            bool ended = false;
            for (int j = 0; j < SLOT_BYTES; ++j) {
                ended = ended || def[j] == 0;
                set[SLOT_BYTES * i + j] = ended ? 0 : static_cast<char>(def[j]);
            }
        }
    }
}

// Up to six bytes of a slot. A two-byte character that the sixth byte or
// the slot's end would cut in half is left out and a blank stands in its
// place, so no lead byte is left waiting in the console for a second byte.
void draw_label(std::int16_t column, std::int16_t row, const char* slot) {
    char label[LABEL_BYTES + 1];
    int n = 0;
    while (n < LABEL_BYTES && slot[n] != 0) {
        if (!sjis_is_lead(static_cast<std::uint8_t>(slot[n]))) {
            label[n] = slot[n];
            ++n;
        } else if (n + 1 < LABEL_BYTES && slot[n + 1] != 0) {
            label[n] = slot[n];
            label[n + 1] = slot[n + 1];
            n += 2;
        } else {
            label[n++] = ' ';
            break;
        }
    }
    label[n] = 0;
    con_printf_at(column, row, "%s", label);
}

void draw_shift_name(int bit) {
    con_set_color(CON_CYAN_REVERSE);
    con_goto(static_cast<std::int16_t>(SHIFT_NAME_COLUMN + FIELD_WIDTH * bit), con_state.rows);
    con_puts(SHIFT_NAMES[bit]);
}

void erase_shift_name(int bit) {
    con_set_color(CON_WHITE);
    con_goto(static_cast<std::int16_t>(SHIFT_NAME_COLUMN + FIELD_WIDTH * bit), con_state.rows);
    con_spaces(FIELD_WIDTH);
}

void draw_labels(std::uint16_t colour, int set) {
    labels_from_string(static_cast<std::int16_t>(con_state.rows - 1), colour, 1,
                       key_label_sets.sets[set]);
}

} // namespace

void status_load() {
    last_shift = 0;
    function_key_defs = FunctionKeyDefs{};
    key_label_sets = KeyLabelSets{};
}

// The editor puts the last row back whenever its flags are non-zero, so the
// row is saved for every such call, not only when the shift names will be
// drawn on it.
void status_init(std::uint16_t flags) {
    con_save_row(con_state.rows);
    if ((flags & EDIT_FLAG_STATUS) != 0) {
        last_shift = 0;
    }
    if ((flags & EDIT_FLAG_KEY_LABELS) != 0) {
        read_function_keys();
        build_label_sets();
        draw_labels(PLAIN_COLOUR, 0);
    }
}

std::int16_t status_update(std::uint16_t flags) {
    const std::uint8_t s = pc98::peekb(0, BIOS_SHIFT_STATE);
    const std::uint8_t changed = s ^ last_shift;
    last_shift = s;
    if (changed == 0) {
        return 0;
    }
    for (int bit = 0; bit < SHIFT_KEYS; ++bit) {
        if ((changed & (1 << bit)) == 0) {
            continue;
        }
        const bool on = (s & (1 << bit)) != 0;
        if ((flags & EDIT_FLAG_STATUS) != 0) {
            if (on) {
                draw_shift_name(bit);
            } else {
                erase_shift_name(bit);
            }
        }
        if ((flags & EDIT_FLAG_KEY_LABELS) != 0) {
            if (!on) {
                draw_labels(PLAIN_COLOUR, 0);
            } else if (bit == SHIFT_BIT) {
                draw_labels(SHIFT_COLOUR, 1);
            } else if (bit == CTRL_BIT) {
                draw_labels(CTRL_COLOUR, 2);
            }
        }
    }
    return 1;
}

void status_insert(std::int16_t on) {
    if (on != 0) {
        con_set_color(CON_WHITE_REVERSE);
        con_goto(INSERT_COLUMN, con_state.rows);
        con_puts("INSERT");
    } else {
        con_set_color(CON_WHITE);
        con_goto(INSERT_COLUMN, con_state.rows);
        con_spaces(FIELD_WIDTH);
    }
}

void labels_from_string(std::int16_t row, std::uint16_t colour, std::int16_t first,
                        const char* text) {
    con_set_color(static_cast<ConsoleColor>(colour | CON_REVERSE));
    const int last = first + static_cast<int>(std::strlen(text) / SLOT_BYTES) - 1;
    for (int key = 1; key <= FUNCTION_KEYS; ++key) {
        if (key >= first && key <= last) {
            draw_label(label_column(key), row, text + SLOT_BYTES * (key - first));
        }
    }
}
