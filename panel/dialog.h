// The three option dialogs shown on the panel.
#pragma once

#include <cstdint>

inline constexpr std::int16_t DIALOG_CHOSEN = 0;
inline constexpr std::int16_t DIALOG_ESCAPE = 1;

struct DialogOptions {
    std::int16_t text_color;
    std::int16_t x_size;
    std::int16_t y_size;
    std::int16_t shadow;
    std::int16_t bold;
    std::int16_t shadow_color;
};

std::int16_t dialog_text_color(DialogOptions* options);
std::int16_t dialog_size_decoration(DialogOptions* options, std::int16_t block_found);
std::int16_t dialog_shadow_color(DialogOptions* options);
