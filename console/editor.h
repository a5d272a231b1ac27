// The line editor.
#pragma once

#include <cstdint>

std::int16_t edit_input(char* text, std::int16_t limit, std::int16_t x, std::int16_t y,
                        std::int16_t clear_colour);
