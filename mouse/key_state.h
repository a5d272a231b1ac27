// The key-state reader: the keyboard as a few event bits (directions, two
// action keys, escape, shift, editing keys), read through the keyboard BIOS.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t KEY_EV_ACTION1 = 0x0001;
inline constexpr std::uint16_t KEY_EV_ACTION2 = 0x0002;
inline constexpr std::uint16_t KEY_EV_ESCAPE = 0x0004;
inline constexpr std::uint16_t KEY_EV_SHIFT = 0x0008;
inline constexpr std::uint16_t KEY_EV_TAB = 0x0010;
inline constexpr std::uint16_t KEY_EV_BACKSPACE = 0x0020;
inline constexpr std::uint16_t KEY_EV_DELETE = 0x0030; // tab and back space together
inline constexpr std::uint16_t KEY_EV_INSERT = 0x0040;
inline constexpr std::uint16_t KEY_EV_UP = 0x0100;
inline constexpr std::uint16_t KEY_EV_DOWN = 0x0200;
inline constexpr std::uint16_t KEY_EV_LEFT = 0x0400;
inline constexpr std::uint16_t KEY_EV_RIGHT = 0x0800;

// Modes: exactly KEY_MODE_RESET initialises the keyboard; otherwise the low
// three bits choose: 1 senses the keys held now, 0 waits for one key, any
// other takes a waiting key if there is one. KEY_MODE_NO_LETTERS added
// leaves out X, Z and the digits.
inline constexpr std::int16_t KEY_MODE_WAIT = 0;
inline constexpr std::int16_t KEY_MODE_SENSE = 1;
inline constexpr std::int16_t KEY_MODE_POLL = 2;
inline constexpr std::int16_t KEY_MODE_RESET = 3;
inline constexpr std::int16_t KEY_MODE_NO_LETTERS = 8;

// Polls past this many that find a key report the next one again.
inline constexpr std::int16_t KEY_REPEAT_LIMIT = 200;

// Load-time value of the poll mode's repeat counter.
void key_state_load();

// The event bits for `mode`; 0 when nothing mapped is held or read.
std::uint16_t key_state_read(std::int16_t mode);
