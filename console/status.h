// The line editor's status rows: the shift-type keys that are on and an
// INSERT indicator on the last row, the function-key labels on the row
// above, switching to the SHIFT or CTRL labels while those keys are held.
#pragma once

#include <cstdint>

// Load-time values: no shift state seen, no labels read.
void status_load();

// At editor entry, with the editor's non-zero flags.
void status_init(std::uint16_t flags);
// Gives 1 when the shift state changed since the last call, else 0.
std::int16_t status_update(std::uint16_t flags);
// "INSERT" when on is non-zero, six blanks when 0.
void status_insert(std::int16_t on);
// Labels for the keys first, first + 1, ... from text, one per 8-byte slot.
void labels_from_string(std::int16_t row, std::uint16_t colour, std::int16_t first,
                        const char* text);
