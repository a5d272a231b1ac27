// The stamp renderer: one string drawn large onto the four graphics planes.
#pragma once

#include <cstdint>

inline constexpr std::int16_t STAMP_WEIGHT_NORMAL = 1;
inline constexpr std::int16_t STAMP_WEIGHT_BOLD = 2;
inline constexpr std::int16_t STAMP_SIZE_HALF = 0;
inline constexpr std::int16_t STAMP_SIZE_NORMAL = 1;
inline constexpr std::int16_t STAMP_SIZE_DOUBLE = 2;
inline constexpr std::int16_t STAMP_NO_SHADOW = -1;

struct StampStyle {
    std::int16_t color;
    std::int16_t weight;
    std::int16_t width_mode;
    std::int16_t height_mode;
    std::int16_t shadow_color;
};

void stamp_text(std::int16_t x, std::int16_t y, const char* text, const StampStyle* style);
