// The option panel: 16 x 3 cells of 8 x 16 pixels painted straight onto the
// graphics planes in the middle of the picture, and taken away again.
#pragma once

#include <cstdint>

inline constexpr int PANEL_COLUMNS = 16;
inline constexpr int PANEL_ROWS = 3;
inline constexpr int PANEL_X = 256;
inline constexpr int PANEL_Y = 176;
// A cell starts on a byte boundary: cell column c is this byte column + c.
inline constexpr int PANEL_BYTE_COLUMN = 32;
inline constexpr int PANEL_CELL_HEIGHT = 16;
inline constexpr int PANEL_HEIGHT = PANEL_ROWS * PANEL_CELL_HEIGHT;
// The panel's 48 rows and the row below, which the shadows of the labels
// on the bottom cell row reach.
inline constexpr int PANEL_SAVE_ROWS = PANEL_HEIGHT + 1;
inline constexpr int PANEL_PLANES = 4;
inline constexpr int PANEL_SAVE_BYTES = PANEL_PLANES * PANEL_COLUMNS * PANEL_SAVE_ROWS;
inline constexpr std::int16_t PANEL_BACKGROUND = 7;

// A mark is drawn one pixel up and left of its cell, so a mark on cell
// column 0 reaches byte column 31 and one on cell row 0 reaches pixel row
// 175. The edge keeps those bytes: the row above the saved area (byte
// columns 31 ... 47) and the byte column left of it (rows 176 ... 224).
inline constexpr int PANEL_EDGE_TOP_BYTES = PANEL_COLUMNS + 1;
inline constexpr int PANEL_EDGE_LEFT_ROWS = PANEL_SAVE_ROWS;

// The picture under the panel. The byte of plane p, byte column 32 + k and
// pixel row 176 + j is bytes[p * 784 + k * 49 + j].
struct PanelSave {
    std::uint8_t bytes[PANEL_SAVE_BYTES];
    std::uint8_t edge_top[PANEL_PLANES][PANEL_EDGE_TOP_BYTES];
    std::uint8_t edge_left[PANEL_PLANES][PANEL_EDGE_LEFT_ROWS];
};

inline constexpr std::int16_t PANEL_CLICK = 0;
inline constexpr std::int16_t PANEL_ESCAPE = 1;

// Load-time state of the panel module.
void panel_load();

// Copy the picture under the panel to panel_saved and back. The cursor is
// hidden meanwhile.
void panel_save();
void panel_restore();

// The drawing operations write the planes directly; the cursor is hidden.
// The whole panel in colour 7; the row below it is left alone.
void panel_clear();
// A zero-terminated Shift-JIS text, bold white with a black shadow, its
// top-left at cell (c, r).
void panel_label(std::int16_t c, std::int16_t r, const char* text);
// A text in black with a white shadow, one pixel up and left of cell
// (c, r), so that the shadow lies on the cell's corner.
void panel_mark(std::int16_t c, std::int16_t r, const char* text);
// A raised button of `color` over cells (c, r) and (c + 1, r): white edge
// at the top and left, black at the right and bottom. Row 0 of the cell
// row is not written.
void panel_swatch(std::int16_t c, std::int16_t r, std::int16_t color);

// Shows the cursor and polls until the left button is down over a cell
// (PANEL_CLICK, cursor hidden, cell in column and row) or escape alone is
// held (PANEL_ESCAPE, cursor still shown, outputs untouched).
std::int16_t panel_wait_click(std::int16_t* column, std::int16_t* row);
