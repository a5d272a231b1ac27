// The PC-9801 keyboard's layout: which scan code each key sends, and the
// code the keyboard BIOS enters into the key buffer for a key under the
// current shift state. The keyboard device uses it for every key; the host
// uses it to type ASCII text through the keys that would type it.
#pragma once

#include <cstdint>
#include <optional>

namespace pc98 {

// Scan codes of the keys that the BIOS, DOS and the host name.
inline constexpr std::uint8_t SCAN_ESC = 0x00;
inline constexpr std::uint8_t SCAN_BS = 0x0E;
inline constexpr std::uint8_t SCAN_TAB = 0x0F;
inline constexpr std::uint8_t SCAN_RETURN = 0x1C;
inline constexpr std::uint8_t SCAN_SPACE = 0x34;
inline constexpr std::uint8_t SCAN_XFER = 0x35;
inline constexpr std::uint8_t SCAN_ROLL_UP = 0x36;
inline constexpr std::uint8_t SCAN_ROLL_DOWN = 0x37;
inline constexpr std::uint8_t SCAN_INS = 0x38;
inline constexpr std::uint8_t SCAN_DEL = 0x39;
inline constexpr std::uint8_t SCAN_UP = 0x3A;
inline constexpr std::uint8_t SCAN_LEFT = 0x3B;
inline constexpr std::uint8_t SCAN_RIGHT = 0x3C;
inline constexpr std::uint8_t SCAN_DOWN = 0x3D;
inline constexpr std::uint8_t SCAN_HOME_CLR = 0x3E;
inline constexpr std::uint8_t SCAN_HELP = 0x3F;
inline constexpr std::uint8_t SCAN_NFER = 0x51;
inline constexpr std::uint8_t SCAN_STOP = 0x60;
inline constexpr std::uint8_t SCAN_F1 = 0x62; // f·1..f·10 are 62h..6Bh
inline constexpr std::uint8_t SCAN_SHIFT = 0x70;
inline constexpr std::uint8_t SCAN_CAPS = 0x71;
inline constexpr std::uint8_t SCAN_KANA = 0x72;
inline constexpr std::uint8_t SCAN_GRPH = 0x73;
inline constexpr std::uint8_t SCAN_CTRL = 0x74;
inline constexpr std::uint8_t SCAN_LIMIT = 0x80; // scan codes are 7 bits

// Bits of the BIOS shift byte (0000:053Ah): bit n is the key SCAN_SHIFT + n.
inline constexpr std::uint8_t SHIFT_BIT_SHIFT = 0x01;
inline constexpr std::uint8_t SHIFT_BIT_CAPS = 0x02;
inline constexpr std::uint8_t SHIFT_BIT_KANA = 0x04;
inline constexpr std::uint8_t SHIFT_BIT_GRPH = 0x08;
inline constexpr std::uint8_t SHIFT_BIT_CTRL = 0x10;

// SHIFT, CAPS, KANA, GRPH and CTRL: they change the shift byte and type
// nothing themselves.
constexpr bool is_shift_key(std::uint8_t scan) {
    return scan >= SCAN_SHIFT && scan <= SCAN_CTRL;
}

// The scan code of keypad digit 0..9.
std::uint8_t keypad_scan(int digit);

// The key that types ASCII character c on the PC-9801 main keys, with SHIFT
// when the layout needs it. Also ESC (1Bh), TAB (09h), BS (08h) and RETURN
// (0Dh, and 0Ah as the line end of host text). None for other characters.
struct KeyStroke {
    std::uint8_t scan;
    bool shift;
};
std::optional<KeyStroke> key_for_ascii(char c);

// The printable character (21h..7Eh) a main key is known by: what it types
// without SHIFT, or with SHIFT for the key that types nothing without it
// (33h, "_"). None for the keys that type no such character.
std::optional<char> key_legend(std::uint8_t scan);

// The key-buffer entry (scan code × 256 + character) that the keyboard BIOS
// makes of a press of `scan` under `shift_byte`, or none when that key types
// nothing in that state. CTRL takes precedence over GRPH, GRPH over KANA,
// KANA over CAPS.
std::optional<std::uint16_t> key_buffer_code(std::uint8_t scan, std::uint8_t shift_byte);

} // namespace pc98
