// The key-state reader. The sense mode reads the BIOS key matrix, where bit
// b of group g is the key with scan code 8g + b, and leaves the key buffer
// alone; the wait and poll modes take one key from the buffer and map it.
#include "mouse/key_state.h"

#include "machine/pc98.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::uint8_t BIOS_READ_KEY = 0x00;
constexpr std::uint8_t BIOS_SHIFT_STATUS = 0x02;
constexpr std::uint8_t BIOS_KEYBOARD_RESET = 0x03;
constexpr std::uint8_t BIOS_KEY_GROUP = 0x04;
constexpr std::uint8_t BIOS_POLL_KEY = 0x05;

constexpr std::uint8_t SHIFT_HELD = 0x01;
constexpr std::uint8_t CTRL_HELD = 0x10;

// The counter starts at 1, so that a poll reports a key only after a poll
// that found none.
constexpr std::int16_t KEY_REPEAT_START = 1;

std::int16_t key_repeat_count = KEY_REPEAT_START;

std::uint8_t key_group(std::uint8_t group) {
    return bios_int18(BIOS_KEY_GROUP, group).ah();
}

// A key as scan code x 256 + character code; 0 when none is waiting.
std::uint16_t poll_key() {
    const pc98::Regs regs = bios_int18(BIOS_POLL_KEY);
    return regs.bh() != 0 ? regs.ax : 0;
}

struct SensedKey {
    std::uint8_t group;
    std::uint8_t bit;
    std::uint16_t event;
    bool letter; // left out with KEY_MODE_NO_LETTERS
};

// In the order the groups are asked.
constexpr SensedKey SENSED_KEYS[] = {
    {6, 4, KEY_EV_ACTION1, false},   // space
    {3, 4, KEY_EV_ACTION2, false},   // return
    {5, 2, KEY_EV_ACTION1, true},    // X
    {5, 1, KEY_EV_ACTION2, true},    // Z
    {0, 0, KEY_EV_ESCAPE, false},    // escape
    {1, 7, KEY_EV_TAB, false},       // tab
    {1, 6, KEY_EV_BACKSPACE, false}, // back space
    {7, 0, KEY_EV_INSERT, false},    // insert
    {7, 1, KEY_EV_DELETE, false},    // delete
    {7, 2, KEY_EV_UP, false},        // cursor up
    {7, 3, KEY_EV_LEFT, false},      // cursor left
    {7, 4, KEY_EV_RIGHT, false},     // cursor right
    {7, 5, KEY_EV_DOWN, false},      // cursor down
    {8, 3, KEY_EV_UP, true},         // keypad 8
    {8, 6, KEY_EV_LEFT, true},       // keypad 4
    {9, 0, KEY_EV_RIGHT, true},      // keypad 6
    {9, 3, KEY_EV_DOWN, true},       // keypad 2
};

// The keys of one group, as the table lists them one after another: the
// event of each bit, and which bits are keys at all and which letters.
struct SensedGroup {
    std::uint8_t group = 0;
    std::uint8_t keys = 0;
    std::uint8_t letters = 0;
    std::uint16_t events[8] = {};
};

constexpr std::size_t count_groups() {
    std::size_t count = 0;
    int last = -1;
    for (const SensedKey& key : SENSED_KEYS) {
        count += key.group != last ? 1 : 0;
        last = key.group;
    }
    return count;
}

// The table folded into its groups once, in the order they are asked, so
// that a pass makes the same calls and looks only at the bits that are set.
constexpr std::array<SensedGroup, count_groups()> fold_groups() {
    std::array<SensedGroup, count_groups()> groups{};
    std::size_t g = 0;
    int last = -1;
    for (const SensedKey& key : SENSED_KEYS) {
        if (key.group != last) {
            g += last >= 0 ? 1 : 0;
            last = key.group;
            groups[g].group = key.group;
        }
        const auto bit = static_cast<std::uint8_t>(1u << key.bit);
        groups[g].keys |= bit;
        groups[g].letters |= key.letter ? bit : 0;
        groups[g].events[key.bit] |= key.event;
    }
    return groups;
}

constexpr std::array<SensedGroup, count_groups()> SENSED_GROUPS = fold_groups();

// Each group is asked once, in table order; a group of letters alone is
// not asked without letters.
std::uint16_t sense_keys(std::uint16_t result, bool letters, bool ctrl) {
    for (const SensedGroup& group : SENSED_GROUPS) {
        const auto sensed =
            static_cast<std::uint8_t>(letters ? group.keys : group.keys & ~group.letters);
        if (sensed == 0) {
            continue;
        }
        for (unsigned bits = key_group(group.group) & sensed; bits != 0; bits &= bits - 1) {
            result |= group.events[std::countr_zero(bits)];
        }
    }
    // The control letters of the cursor diamond. CTRL with X stands for
    // down alone: it replaces whatever was gathered so far, the letter X's
    // own bit among it.
    if (ctrl) {
        if (key_group(2) & 0x04) { // E
            result |= KEY_EV_UP;
        }
        if (key_group(5) & 0x04) { // X
            result = KEY_EV_DOWN;
        }
        const std::uint8_t group3 = key_group(3);
        if (group3 & 0x40) { // S
            result |= KEY_EV_LEFT;
        }
        if (group3 & 0x80) { // D
            result |= KEY_EV_RIGHT;
        }
    }
    return result;
}

struct MappedKey {
    std::uint8_t code;
    std::uint16_t event;
};

constexpr MappedKey SCAN_CODES[] = {
    {0x3A, KEY_EV_UP},  {0x3D, KEY_EV_DOWN},      {0x3B, KEY_EV_LEFT},   {0x3C, KEY_EV_RIGHT},
    {0x0F, KEY_EV_TAB}, {0x0E, KEY_EV_BACKSPACE}, {0x39, KEY_EV_DELETE}, {0x38, KEY_EV_INSERT},
};
constexpr MappedKey CHARACTERS[] = {
    {0x20, KEY_EV_ACTION1},
    {0x0D, KEY_EV_ACTION2},
    {0x1B, KEY_EV_ESCAPE},
};
// "x", "X", "z", "Z" and the digits of the cursor diamond, on the main keys
// and the keypad alike.
constexpr MappedKey LETTERS[] = {
    {0x78, KEY_EV_ACTION1}, {0x58, KEY_EV_ACTION1}, {0x7A, KEY_EV_ACTION2}, {0x5A, KEY_EV_ACTION2},
    {0x38, KEY_EV_UP},      {0x32, KEY_EV_DOWN},    {0x34, KEY_EV_LEFT},    {0x36, KEY_EV_RIGHT},
};
// CTRL with E, X, S and D.
constexpr MappedKey CONTROL_CHARACTERS[] = {
    {0x05, KEY_EV_UP},
    {0x18, KEY_EV_DOWN},
    {0x13, KEY_EV_LEFT},
    {0x04, KEY_EV_RIGHT},
};

template <std::size_t N>
std::uint16_t match(const MappedKey (&table)[N], std::uint8_t code, std::uint16_t result) {
    for (const MappedKey& key : table) {
        if (key.code == code) {
            result = key.event;
        }
    }
    return result;
}

// Every match replaces the result, so the last one wins and a match drops
// the shift bit.
std::uint16_t map_key(std::uint16_t key, std::uint16_t result, bool letters, bool ctrl) {
    const auto scan = static_cast<std::uint8_t>(key >> 8);
    const auto character = static_cast<std::uint8_t>(key);
    result = match(SCAN_CODES, scan, result);
    result = match(CHARACTERS, character, result);
    if (letters) {
        result = match(LETTERS, character, result);
    }
    if (ctrl) {
        result = match(CONTROL_CHARACTERS, character, result);
    }
    return result;
}

// A held key with auto-repeat reports once: a poll reports the key it finds
// only when the poll before found none, or after the counter has passed
// its limit. Other keys found are taken and ignored.
std::uint16_t read_one_key(std::int16_t mode, std::uint16_t result, bool letters, bool ctrl) {
    std::uint16_t key;
    if ((mode & 7) == KEY_MODE_WAIT) {
        key = bios_int18(BIOS_READ_KEY).ax;
        key_repeat_count = 1;
    } else {
        key = poll_key();
        key_repeat_count = static_cast<std::int16_t>(key_repeat_count + 1);
    }
    if (key != 0 && key_repeat_count == 1) {
        return map_key(key, result, letters, ctrl);
    }
    if (key_repeat_count > KEY_REPEAT_LIMIT || key == 0) {
        key_repeat_count = 0;
    }
    return result;
}

} // namespace

void key_state_load() {
    key_repeat_count = KEY_REPEAT_START;
}

std::uint16_t key_state_read(std::int16_t mode) {
    const std::uint8_t shift = bios_int18(BIOS_SHIFT_STATUS).al();
    const std::uint16_t result = (shift & SHIFT_HELD) ? KEY_EV_SHIFT : 0;
    const bool ctrl = shift & CTRL_HELD;
    if (mode == KEY_MODE_RESET) {
        bios_int18(BIOS_KEYBOARD_RESET);
        return 0;
    }
    const bool letters = !(mode & KEY_MODE_NO_LETTERS);
    if ((mode & 7) == KEY_MODE_SENSE) {
        return sense_keys(result, letters, ctrl);
    }
    return read_one_key(mode, result, letters, ctrl);
}
