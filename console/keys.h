// The DOS key definitions of the eight editing keys, and DOS console input.
// While the line editor runs, ROLL UP, ROLL DOWN, INS, DEL and the four
// arrow keys each deliver one control code; the definitions DOS had are
// kept and put back byte for byte.
#pragma once

#include <cstdint>

// DOS key numbers: 1-10 f·1-f·10, 11-20 SHIFT+f·1-f·10, 21 ROLL UP,
// 22 ROLL DOWN, 23 INS, 24 DEL, 25 ↑, 26 ←, 27 →, 28 ↓, 29 HOME/CLR,
// 30 HELP, 42-51 CTRL+f·1-f·10.
inline constexpr std::int16_t KEY_FIRST_EDIT = 21;
inline constexpr int EDIT_KEY_COUNT = 8;
// An editing-key definition is 6 bytes, a function-key definition 16.
inline constexpr int KEY_DEF_SIZE_EDIT = 6;
inline constexpr int KEY_DEF_SIZE_FUNCTION = 16;

// Keys 21..28 each redefined to one control code: ROLL UP Ctrl+R, ROLL DOWN
// Ctrl+C, INS Ctrl+V, DEL Ctrl+G, ↑ Ctrl+E, ← Ctrl+S, → Ctrl+D, ↓ Ctrl+X.
extern const std::uint8_t EDIT_KEY_DEFS[EDIT_KEY_COUNT][KEY_DEF_SIZE_EDIT];

// The codes console input delivers for the arrows so redefined, and for
// RETURN.
inline constexpr std::uint8_t KEY_UP = 0x05;
inline constexpr std::uint8_t KEY_RIGHT = 0x04;
inline constexpr std::uint8_t KEY_LEFT = 0x13;
inline constexpr std::uint8_t KEY_DOWN = 0x18;
inline constexpr std::uint8_t KEY_RETURN = 0x0D;

// The definitions DOS had before keys_redefine.
struct KeyDefSave {
    std::uint8_t defs[EDIT_KEY_COUNT][KEY_DEF_SIZE_EDIT];
};

// Set while keys 21..28 carry EDIT_KEY_DEFS.
extern bool keys_redefined;

// Load-time values: nothing saved, keys not redefined.
void keys_load();

// The definition of a key read into `buffer` (6 or 16 bytes, by key
// number); gives buffer.
std::uint8_t* key_get_def(std::int16_t key, std::uint8_t* buffer);
void key_set_def(std::int16_t key, const std::uint8_t* definition);
void keys_redefine();
void keys_restore();

// DOS console input: the next byte typed, or 0 when none is waiting.
std::uint8_t key_read_now();
// DOS console input without echo: waits for the next byte typed.
std::uint8_t key_read_wait();
