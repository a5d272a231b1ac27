// The software cursor on the four graphics planes.
#include "mouse/cursor.h"

#include "machine/pc98.h"
#include "mouse/mouse.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// clang-format off
const std::uint8_t ARROW_CURSOR[CURSOR_FORM_BYTES] = {
    // screen mask, rows 0-15
    0x3F, 0xFF, 0x1F, 0xFF, 0x0F, 0xFF, 0x07, 0xFF,
    0x03, 0xFF, 0x01, 0xFF, 0x00, 0xFF, 0x00, 0x7F,
    0x00, 0x3F, 0x00, 0x3F, 0x01, 0xFF, 0x10, 0xFF,
    0x30, 0xFF, 0xF8, 0x7F, 0xF8, 0x7F, 0xFC, 0xFF,
    // cursor image, rows 0-15
    0x00, 0x00, 0x40, 0x00, 0x60, 0x00, 0x70, 0x00,
    0x78, 0x00, 0x7C, 0x00, 0x7E, 0x00, 0x7F, 0x00,
    0x7F, 0x80, 0x7C, 0x00, 0x6C, 0x00, 0x46, 0x00,
    0x06, 0x00, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00,
};

const std::uint8_t MOUSE_DEFAULT_CURSOR[CURSOR_FORM_BYTES] = {
    // screen mask, rows 0-15
    0x7F, 0xFF, 0x3F, 0xFF, 0x1F, 0xFF, 0x0F, 0xFF,
    0x07, 0xFF, 0x03, 0xFF, 0x01, 0xFF, 0x00, 0xFF,
    0x00, 0x7F, 0x00, 0x3F, 0x00, 0x1F, 0x07, 0xFF,
    0x0F, 0xFF, 0x1F, 0xFF, 0x3F, 0xFF, 0x7F, 0xFF,
    // cursor image, rows 0-15
    0x80, 0x00, 0xC0, 0x00, 0xE0, 0x00, 0xF0, 0x00,
    0xF8, 0x00, 0xFC, 0x00, 0xFE, 0x00, 0xFF, 0x00,
    0xFF, 0x80, 0xFF, 0xC0, 0xFF, 0xE0, 0xF8, 0x00,
    0xF0, 0x00, 0xE0, 0x00, 0xC0, 0x00, 0x80, 0x00,
};
// clang-format on

namespace {

constexpr std::uint16_t GDC_STATUS_PORT = 0xA0;
constexpr std::uint8_t GDC_FIFO_EMPTY = 0x04;
constexpr std::uint8_t GDC_DRAWING = 0x08;
constexpr std::uint8_t GDC_VERTICAL_SYNC = 0x20;
// The GDC needs a moment after its FIFO empties before it reports drawing.
constexpr unsigned GDC_SETTLE_TURNS = 18;

constexpr std::uint16_t CHARGER_MODE_PORT = 0x7C;
constexpr std::uint16_t CHARGER_TILE_PORT = 0x7E;
// BIOS work area: the charger's four tiles, after its mode copy.
constexpr std::uint16_t BIOS_CHARGER_TILES = 0x0496;
constexpr std::uint16_t MACHINE_HAS_CHARGER = 0x0002;

constexpr std::uint32_t FIELD_COLUMNS_ALL = 0xFFFFFF;

// The screen pixel of the form's top-left corner for the current position.
struct FieldPlace {
    std::int16_t x0;
    std::int16_t y0;
};

std::uint32_t row_bits(const std::uint8_t* row) {
    return std::uint32_t{row[0]} << 16 | std::uint32_t{row[1]} << 8 | row[2];
}

void set_row_bits(std::uint8_t* row, std::uint32_t bits) {
    row[0] = static_cast<std::uint8_t>(bits >> 16);
    row[1] = static_cast<std::uint8_t>(bits >> 8);
    row[2] = static_cast<std::uint8_t>(bits);
}

bool charger_present() {
    return mouse_state.machine_flags & MACHINE_HAS_CHARGER;
}

int plane_count() {
    return (mouse_state.options & MOUSE_OPT_FOURTH_PLANE) ? 4 : 3;
}

// The display controller must be idle before the processor touches the
// planes, and a graphic charger in the way must be switched off.
void cursor_begin() {
    while (!(pc98::inportb(GDC_STATUS_PORT) & GDC_FIFO_EMPTY)) {
    }
    pc98::spin(GDC_SETTLE_TURNS);
    while (pc98::inportb(GDC_STATUS_PORT) & GDC_DRAWING) {
    }
    if (charger_present()) {
        pc98::outportb(CHARGER_MODE_PORT, 0x00);
    }
}

// The charger goes back to what the BIOS work area says graphics software
// left it at.
void cursor_end() {
    if (!charger_present()) {
        return;
    }
    pc98::outportb(CHARGER_MODE_PORT, pc98::peekb(0, BIOS_CHARGER_MODE));
    for (std::uint16_t i = 0; i < 4; ++i) {
        pc98::outportb(CHARGER_TILE_PORT,
                       pc98::peekb(0, static_cast<std::uint16_t>(BIOS_CHARGER_TILES + i)));
    }
}

// Columns of the field whose screen column lies inside the clip window, as
// a 24-bit mask (bit 23 the field's leftmost column).
std::uint32_t clip_columns(int first_column) {
    std::uint32_t inside = 0;
    for (int c = 0; c < 3 * 8; ++c) {
        const int column = first_column + c;
        if (column >= mouse_state.clip_x1 && column <= mouse_state.clip_x2) {
            inside |= 1u << (23 - c);
        }
    }
    return inside;
}

// The working mask and image for the pointer's position, with every pixel
// outside the clip window made transparent.
FieldPlace cursor_prepare() {
    MouseState& m = mouse_state;
    const FieldPlace place{static_cast<std::int16_t>(m.x - m.hot_x),
                           static_cast<std::int16_t>(m.y - m.hot_y)};
    const int shift = place.x0 & 7;
    const std::uint8_t* entry = m.shifted_shapes[shift];
    std::memcpy(m.work_mask, entry, CURSOR_FIELD_BYTES);
    std::memcpy(m.work_image, entry + CURSOR_FIELD_BYTES, CURSOR_FIELD_BYTES);

    const std::uint32_t inside = clip_columns(place.x0 - shift);
    if (inside != FIELD_COLUMNS_ALL) {
        for (int r = 0; r < CURSOR_ROWS; ++r) {
            std::uint8_t* mask = m.work_mask + CURSOR_ROW_BYTES * r;
            std::uint8_t* image = m.work_image + CURSOR_ROW_BYTES * r;
            set_row_bits(mask, row_bits(mask) | (~inside & FIELD_COLUMNS_ALL));
            set_row_bits(image, row_bits(image) & inside);
        }
    }
    for (int r = 0; r < CURSOR_ROWS; ++r) {
        const int row = place.y0 + r;
        if (row < m.clip_y1 || row > m.clip_y2) {
            std::memset(m.work_mask + CURSOR_ROW_BYTES * r, 0xFF, CURSOR_ROW_BYTES);
            std::memset(m.work_image + CURSOR_ROW_BYTES * r, 0x00, CURSOR_ROW_BYTES);
        }
    }
    return place;
}

void cursor_locate(FieldPlace place) {
    MouseState& m = mouse_state;
    m.drawn_row = place.y0;
    m.drawn_column = static_cast<std::int16_t>(place.x0 >> 3);
    m.vram_offset = static_cast<std::uint16_t>(place.y0 * GRAPH_BYTES_PER_ROW + m.drawn_column);
}

// Field bytes are touched only where they lie on the 640 x 400 screen: a
// field hanging over an edge would otherwise reach the end of the row
// above, the unused tail of a plane or, through the 16-bit offset's wrap,
// another plane. Those are the field's rows [r0, r1) and bytes [j0, j1),
// worked out once for a draw.
struct FieldSpan {
    int r0;
    int r1;
    int j0;
    int j1;
};

FieldSpan on_screen_span() {
    const int row = mouse_state.drawn_row;
    const int column = mouse_state.drawn_column;
    return {std::max(0, -row), std::clamp(MOUSE_SCREEN_HEIGHT - row, 0, int{CURSOR_ROWS}),
            std::max(0, -column),
            std::clamp(GRAPH_BYTES_PER_ROW - column, 0, int{CURSOR_ROW_BYTES})};
}

std::uint16_t field_offset(int r, int j) {
    return static_cast<std::uint16_t>(mouse_state.vram_offset + GRAPH_BYTES_PER_ROW * r + j);
}

void cursor_paint() {
    MouseState& m = mouse_state;
    if (m.options & MOUSE_OPT_RETRACE_WAIT) {
        while (pc98::inportb(GDC_STATUS_PORT) & GDC_VERTICAL_SYNC) {
        }
    }
    const FieldSpan span = on_screen_span();
    for (int k = 0; k < plane_count(); ++k) {
        const bool colour_bit = (m.color >> k) & 1;
        for (int r = span.r0; r < span.r1; ++r) {
            for (int j = span.j0; j < span.j1; ++j) {
                const int i = CURSOR_ROW_BYTES * r + j;
                std::uint8_t byte = pc98::peekb(PLANE_SEGMENTS[k], field_offset(r, j));
                m.save_under[k][i] = byte;
                byte &= m.work_mask[i];
                if (colour_bit) {
                    byte |= m.work_image[i];
                }
                pc98::pokeb(PLANE_SEGMENTS[k], field_offset(r, j), byte);
            }
        }
    }
}

void cursor_restore_under() {
    MouseState& m = mouse_state;
    const FieldSpan span = on_screen_span();
    for (int k = 0; k < plane_count(); ++k) {
        for (int r = span.r0; r < span.r1; ++r) {
            for (int j = span.j0; j < span.j1; ++j) {
                pc98::pokeb(PLANE_SEGMENTS[k], field_offset(r, j),
                            m.save_under[k][CURSOR_ROW_BYTES * r + j]);
            }
        }
    }
}

} // namespace

// Entry 0 is the form with a transparent third byte; each further entry is
// the one before shifted one pixel right, transparent mask bits entering
// at the left.
void cursor_build_shapes(const std::uint8_t* form) {
    std::uint8_t(*shapes)[2 * CURSOR_FIELD_BYTES] = mouse_state.shifted_shapes;
    for (int r = 0; r < CURSOR_ROWS; ++r) {
        std::uint8_t* mask = shapes[0] + CURSOR_ROW_BYTES * r;
        std::uint8_t* image = mask + CURSOR_FIELD_BYTES;
        mask[0] = form[2 * r];
        mask[1] = form[2 * r + 1];
        mask[2] = 0xFF;
        image[0] = form[2 * CURSOR_ROWS + 2 * r];
        image[1] = form[2 * CURSOR_ROWS + 2 * r + 1];
        image[2] = 0x00;
    }
    for (int k = 1; k < CURSOR_SHIFTS; ++k) {
        for (int r = 0; r < CURSOR_ROWS; ++r) {
            const int i = CURSOR_ROW_BYTES * r;
            set_row_bits(shapes[k] + i, row_bits(shapes[k - 1] + i) >> 1 | 0x800000);
            set_row_bits(shapes[k] + CURSOR_FIELD_BYTES + i,
                         row_bits(shapes[k - 1] + CURSOR_FIELD_BYTES + i) >> 1);
        }
    }
}

void cursor_draw() {
    cursor_begin();
    cursor_locate(cursor_prepare());
    cursor_paint();
    cursor_end();
}

void cursor_erase() {
    cursor_begin();
    cursor_restore_under();
    cursor_end();
}

void cursor_move() {
    cursor_begin();
    const FieldPlace place = cursor_prepare();
    cursor_restore_under();
    cursor_locate(place);
    cursor_paint();
    cursor_end();
}
