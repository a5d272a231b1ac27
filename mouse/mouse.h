// The program's own bus-mouse driver.
#pragma once

#include <cstdint>

// Load-time values of the driver's state record and of the key-state reader.
void mouse_load();

void graphics_setup();
std::int16_t mouse_install();
void mouse_remove();
void mouse_show_cursor(std::int16_t show);
void mouse_read(std::int16_t* x, std::int16_t* y, std::int16_t* left, std::int16_t* right);
void mouse_set_position(std::int16_t x, std::int16_t y);
void mouse_set_cursor_form(std::int16_t hot_x, std::int16_t hot_y, const std::uint8_t* form);
void mouse_set_cursor_color(std::int16_t color);

// The arrow the program installs: 16 rows of screen mask, then 16 rows of
// cursor image, two bytes a row.
extern const std::uint8_t ARROW_CURSOR[64];
