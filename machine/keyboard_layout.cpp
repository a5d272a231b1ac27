#include "machine/keyboard_layout.h"

#include <array>

namespace pc98 {
namespace {

constexpr std::uint8_t NONE = 0xFF; // the key types nothing in this state

// The BIOS's translation layers, chosen from the shift byte.
enum class Layer { NORMAL, SHIFT, CAPS, SHIFT_CAPS, KANA, KANA_SHIFT, GRPH, CTRL };

Layer layer_of(std::uint8_t shift_byte) {
    const bool shift = shift_byte & SHIFT_BIT_SHIFT;
    if (shift_byte & SHIFT_BIT_CTRL) {
        return Layer::CTRL;
    }
    if (shift_byte & SHIFT_BIT_GRPH) {
        return Layer::GRPH;
    }
    if (shift_byte & SHIFT_BIT_KANA) {
        return shift ? Layer::KANA_SHIFT : Layer::KANA;
    }
    if (shift_byte & SHIFT_BIT_CAPS) {
        return shift ? Layer::SHIFT_CAPS : Layer::CAPS;
    }
    return shift ? Layer::SHIFT : Layer::NORMAL;
}

bool shifted(Layer layer) {
    return layer == Layer::SHIFT || layer == Layer::SHIFT_CAPS || layer == Layer::KANA_SHIFT;
}

// What one main key types in each layer. CAPS is not listed: it is the
// plain (or shifted) character with the letter's case turned.
struct MainKey {
    std::uint8_t normal, shift, kana, kana_shift, grph, ctrl;
};

// Scan codes 00h..34h: ESC, the typewriter keys, BS, TAB, RETURN, SPACE.
// KANA follows the JIS half-width katakana layout; GRPH gives the
// PC-9801's graphic characters; CTRL gives the control codes.
constexpr std::array<MainKey, 0x35> MAIN_KEYS = {{
    {0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B}, // 00 ESC
    {'1', '!', 0xC7, 0xC7, NONE, NONE},   // 01 1
    {'2', '"', 0xCC, 0xCC, NONE, NONE},   // 02 2
    {'3', '#', 0xB1, 0xA7, NONE, NONE},   // 03 3
    {'4', '$', 0xB3, 0xA9, NONE, NONE},   // 04 4
    {'5', '%', 0xB4, 0xAA, 0xF2, NONE},   // 05 5
    {'6', '&', 0xB5, 0xAB, 0xF3, NONE},   // 06 6
    {'7', '\'', 0xD4, 0xAC, 0xF4, NONE},  // 07 7
    {'8', '(', 0xD5, 0xAD, 0xF5, NONE},   // 08 8
    {'9', ')', 0xD6, 0xAE, 0xF6, NONE},   // 09 9
    {'0', '0', 0xDC, 0xA6, 0xF7, NONE},   // 0A 0
    {'-', '=', 0xCE, 0xCE, 0x8C, NONE},   // 0B -
    {'^', '`', 0xCD, 0xCD, 0x8B, 0x1E},   // 0C ^
    {'\\', '|', 0xB0, 0xB0, 0xF1, 0x1C},  // 0D ¥ (5Ch, shown as a yen sign)
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // 0E BS
    {0x09, 0x09, 0x09, 0x09, 0x09, 0x09}, // 0F TAB
    {'q', 'Q', 0xC0, 0xC0, 0x9C, 0x11},   // 10 Q
    {'w', 'W', 0xC3, 0xC3, 0x9D, 0x17},   // 11 W
    {'e', 'E', 0xB2, 0xA8, 0xE4, 0x05},   // 12 E
    {'r', 'R', 0xBD, 0xBD, 0xE5, 0x12},   // 13 R
    {'t', 'T', 0xB6, 0xB6, 0xEE, 0x14},   // 14 T
    {'y', 'Y', 0xDD, 0xDD, 0xEF, 0x19},   // 15 Y
    {'u', 'U', 0xC5, 0xC5, 0xF0, 0x15},   // 16 U
    {'i', 'I', 0xC6, 0xC6, 0xE8, 0x09},   // 17 I
    {'o', 'O', 0xD7, 0xD7, 0xE9, 0x0F},   // 18 O
    {'p', 'P', 0xBE, 0xBE, 0x8D, 0x10},   // 19 P
    {'@', '~', 0xDE, 0xDE, 0x8A, 0x00},   // 1A @
    {'[', '{', 0xDF, 0xA2, NONE, 0x1B},   // 1B [
    {0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D}, // 1C RETURN
    {'a', 'A', 0xC1, 0xC1, 0x9E, 0x01},   // 1D A
    {'s', 'S', 0xC4, 0xC4, 0x9F, 0x13},   // 1E S
    {'d', 'D', 0xBC, 0xBC, 0xE6, 0x04},   // 1F D
    {'f', 'F', 0xCA, 0xCA, 0xE7, 0x06},   // 20 F
    {'g', 'G', 0xB7, 0xB7, 0xEC, 0x07},   // 21 G
    {'h', 'H', 0xB8, 0xB8, 0xED, 0x08},   // 22 H
    {'j', 'J', 0xCF, 0xCF, 0xEA, 0x0A},   // 23 J
    {'k', 'K', 0xC9, 0xC9, 0xEB, 0x0B},   // 24 K
    {'l', 'L', 0xD8, 0xD8, 0x8E, 0x0C},   // 25 L
    {';', '+', 0xDA, 0xDA, 0x89, NONE},   // 26 ;
    {':', '*', 0xB9, 0xB9, 0x94, NONE},   // 27 :
    {']', '}', 0xD1, 0xA3, NONE, 0x1D},   // 28 ]
    {'z', 'Z', 0xC2, 0xAF, 0x80, 0x1A},   // 29 Z
    {'x', 'X', 0xBB, 0xBB, 0x81, 0x18},   // 2A X
    {'c', 'C', 0xBF, 0xBF, 0x82, 0x03},   // 2B C
    {'v', 'V', 0xCB, 0xCB, 0x83, 0x16},   // 2C V
    {'b', 'B', 0xBA, 0xBA, 0x84, 0x02},   // 2D B
    {'n', 'N', 0xD0, 0xD0, 0x85, 0x0E},   // 2E N
    {'m', 'M', 0xD3, 0xD3, 0x86, 0x0D},   // 2F M
    {',', '<', 0xC8, 0xA4, 0x87, NONE},   // 30 ,
    {'.', '>', 0xD9, 0xA1, 0x88, NONE},   // 31 .
    {'/', '?', 0xD2, 0xA5, 0x97, NONE},   // 32 /
    {NONE, '_', 0xDB, 0xDB, NONE, 0x1F},  // 33 _ (types only with SHIFT, or ロ)
    {' ', ' ', ' ', ' ', ' ', ' '},       // 34 SPACE
}};

// The keypad, scan codes 40h..50h: the same in every layer but GRPH.
constexpr std::uint8_t KEYPAD_FIRST = 0x40;
constexpr std::array<std::uint8_t, 17> KEYPAD = {'-', '/', '7', '8', '9', '*', '4', '5', '6',
                                                 '+', '1', '2', '3', '=', '0', ',', '.'};
constexpr std::array<std::uint8_t, 17> KEYPAD_GRPH = {'-',  '/',  0x98, 0x91, 0x99, 0x95,
                                                      0xE1, 0xE2, 0xE3, 0xE0, 0x93, 0x8F,
                                                      0x92, 0x96, 0x9A, 0x90, 0x9B};
constexpr std::uint8_t KEYPAD_DIGIT_SCAN[10] = {0x4E, 0x4A, 0x4B, 0x4C, 0x46,
                                                0x47, 0x48, 0x42, 0x43, 0x44};

constexpr std::uint8_t SCAN_F10 = SCAN_F1 + 9;

bool is_letter(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::uint8_t turn_case(std::uint8_t c) {
    return is_letter(c) ? static_cast<std::uint8_t>(c ^ 0x20) : c;
}

std::uint8_t main_key_character(const MainKey& key, Layer layer) {
    switch (layer) {
    case Layer::NORMAL: return key.normal;
    case Layer::SHIFT: return key.shift;
    case Layer::CAPS: return is_letter(key.normal) ? turn_case(key.normal) : key.normal;
    case Layer::SHIFT_CAPS: return is_letter(key.shift) ? turn_case(key.shift) : key.shift;
    case Layer::KANA: return key.kana;
    case Layer::KANA_SHIFT: return key.kana_shift;
    case Layer::GRPH: return key.grph;
    case Layer::CTRL: return key.ctrl;
    }
    return NONE;
}

std::uint16_t entry(std::uint8_t scan, std::uint8_t character) {
    return static_cast<std::uint16_t>(scan << 8 | character);
}

// XFER, NFER, HOME/CLR and the function keys tell SHIFT and CTRL apart by
// a different scan code in the entry, with character 00h.
std::optional<std::uint16_t> coded_key(std::uint8_t scan, Layer layer, std::uint8_t with_shift,
                                       std::uint8_t with_ctrl, bool types_with_grph) {
    if (layer == Layer::CTRL) {
        return with_ctrl == NONE ? std::nullopt : std::optional<std::uint16_t>(entry(with_ctrl, 0));
    }
    if (layer == Layer::GRPH && !types_with_grph) {
        return std::nullopt;
    }
    return entry(shifted(layer) ? with_shift : scan, 0);
}

} // namespace

std::uint8_t keypad_scan(int digit) {
    return KEYPAD_DIGIT_SCAN[digit];
}

std::optional<char> key_legend(std::uint8_t scan) {
    if (scan >= MAIN_KEYS.size()) {
        return std::nullopt;
    }
    const MainKey& key = MAIN_KEYS[scan];
    const std::uint8_t code = key.normal != NONE ? key.normal : key.shift;
    if (code <= 0x20 || code > 0x7E) {
        return std::nullopt;
    }
    return static_cast<char>(code);
}

std::optional<KeyStroke> key_for_ascii(char c) {
    const auto code = static_cast<std::uint8_t>(c);
    switch (code) {
    case 0x1B: return KeyStroke{SCAN_ESC, false};
    case 0x09: return KeyStroke{SCAN_TAB, false};
    case 0x08: return KeyStroke{SCAN_BS, false};
    case 0x0D:
    case 0x0A: return KeyStroke{SCAN_RETURN, false};
    default: break;
    }
    if (code < 0x20 || code > 0x7E) {
        return std::nullopt;
    }
    for (std::uint8_t scan = 0; scan < MAIN_KEYS.size(); ++scan) {
        if (MAIN_KEYS[scan].normal == code) {
            return KeyStroke{scan, false};
        }
    }
    for (std::uint8_t scan = 0; scan < MAIN_KEYS.size(); ++scan) {
        if (MAIN_KEYS[scan].shift == code) {
            return KeyStroke{scan, true};
        }
    }
    return std::nullopt;
}

std::optional<std::uint16_t> key_buffer_code(std::uint8_t scan, std::uint8_t shift_byte) {
    const Layer layer = layer_of(shift_byte);
    if (scan < MAIN_KEYS.size()) {
        const std::uint8_t c = main_key_character(MAIN_KEYS[scan], layer);
        return c == NONE ? std::nullopt : std::optional<std::uint16_t>(entry(scan, c));
    }
    if (scan == SCAN_XFER) {
        return coded_key(scan, layer, 0xA5, 0xB5, true);
    }
    if (scan >= SCAN_ROLL_UP && scan <= SCAN_HELP && scan != SCAN_HOME_CLR) {
        return entry(scan, 0); // the editing keys: the same code in every state
    }
    if (scan == SCAN_HOME_CLR) {
        return coded_key(scan, layer, 0xAE, NONE, false);
    }
    if (scan >= KEYPAD_FIRST && scan < KEYPAD_FIRST + KEYPAD.size()) {
        const auto& table = layer == Layer::GRPH ? KEYPAD_GRPH : KEYPAD;
        return entry(scan, table[scan - KEYPAD_FIRST]);
    }
    if (scan == SCAN_NFER) {
        return coded_key(scan, layer, 0xA1, 0xB1, true);
    }
    if (scan >= SCAN_F1 && scan <= SCAN_F10) {
        return coded_key(scan, layer, static_cast<std::uint8_t>(scan + 0x20),
                         static_cast<std::uint8_t>(scan + 0x30), false);
    }
    return std::nullopt; // vf·1-vf·5, STOP, COPY, the shift keys, unused codes
}

} // namespace pc98
