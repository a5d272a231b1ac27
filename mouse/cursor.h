// The software cursor: drawn into the graphics planes by the driver itself,
// with the picture under it saved and written back when it is erased or
// moves. Every operation runs with the mouse interrupt excluded.
#pragma once

#include <cstdint>

// The eight pre-shifted copies of a cursor form (mouse.h), made once per
// form so that a move never shifts.
void cursor_build_shapes(const std::uint8_t* form);
// Draws the cursor at the pointer, saving what it covers.
void cursor_draw();
// Writes back what the last draw saved.
void cursor_erase();
// Erases the cursor at its old place and draws it at the pointer.
void cursor_move();
