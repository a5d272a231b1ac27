#include "host/screen.h"

#include "host/picture.h"

namespace host {
namespace {

constexpr int COLUMNS = 80;
constexpr std::size_t TEXT_VRAM_CELLS = pc98::TEXT_VRAM_BYTES / 2;

// Attribute bits of a text cell.
constexpr std::uint8_t ATTR_SHOWN = 0x01; // 0: secret
constexpr std::uint8_t ATTR_BLINK = 0x02;
constexpr std::uint8_t ATTR_REVERSE = 0x04;
constexpr std::uint8_t ATTR_UNDERLINE = 0x08;
constexpr std::uint8_t ATTR_VERTICAL_LINE = 0x10;

// Pixel column 4 of a cell.
constexpr std::uint8_t VERTICAL_LINE_BITS = 0x08;

struct Layout {
    int rows;
    int row_height;
    int glyph_top; // first raster line of the 16-line glyph in the row
};

// CRT mode bit 0: 20 lines of 20 raster lines.
Layout text_layout(const pc98::Display::State& display) {
    return (display.crt_mode & 0x01) ? Layout{20, 20, 2} : Layout{25, 16, 0};
}

void put(std::vector<std::uint8_t>& rgb, int x, int y, Rgb8 colour) {
    std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * SCREEN_WIDTH + x) * 3];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

void draw_graphics(const pc98::HostDoor& door, std::vector<std::uint8_t>& rgb) {
    const pc98::Display::State& display = door.display();
    if (!display.graphics_on) {
        return;
    }
    std::array<Rgb8, 16> colours;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const pc98::Grb4& entry = door.palette()[i];
        colours[i] = {to_8bit(entry.red), to_8bit(entry.green), to_8bit(entry.blue)};
    }
    // In 8-colour mode the fourth plane takes no part in the display.
    const int planes = display.colour16 ? 4 : 3;
    for (std::size_t byte = 0; byte < pc98::PLANE_BYTES; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            int index = 0;
            for (int plane = 0; plane < planes; ++plane) {
                if (door.plane(plane)[byte] & (0x80 >> bit)) {
                    index |= 1 << plane;
                }
            }
            const int pixel = static_cast<int>(byte) * 8 + bit;
            put(rgb, pixel % SCREEN_WIDTH, pixel / SCREEN_WIDTH, colours[index]);
        }
    }
}

// Text colours are pure: attribute bits 5, 6, 7 are blue, red, green.
Rgb8 text_colour(std::uint8_t attribute) {
    return {static_cast<std::uint8_t>(attribute & 0x40 ? 255 : 0),
            static_cast<std::uint8_t>(attribute & 0x80 ? 255 : 0),
            static_cast<std::uint8_t>(attribute & 0x20 ? 255 : 0)};
}

struct Cell {
    std::uint8_t low;  // one-byte code, or JIS first byte - 20h (| 80h: right half)
    std::uint8_t high; // 0, or JIS second byte
    std::uint8_t attribute;
};

Cell cell_at(const pc98::HostDoor& door, std::size_t index) {
    const auto offset = static_cast<std::uint16_t>(index * 2);
    return {door.text_chars()[offset], door.text_chars()[offset + 1u],
            door.text_attributes()[offset]};
}

// The eight pixels a cell shows on one raster line, before the lines drawn
// over the glyph.
std::uint8_t glyph_bits(const pc98::HostDoor& door, const Cell& cell, int glyph_line) {
    if (glyph_line < 0 || glyph_line >= 16) {
        return 0;
    }
    const bool left = cell.high == 0 || !(cell.low & 0x80);
    return door.glyph_line(cell.low, cell.high, glyph_line, left);
}

struct TextFrame {
    Layout layout;
    bool blink_shown;
    bool cursor_shown;
    bool vertical_lines; // attribute bit 4 draws a line (not simple graphics)
    const pc98::Display::Cursor* cursor;
};

std::uint8_t cell_bits(const pc98::HostDoor& door, const TextFrame& frame, std::size_t index,
                       const Cell& cell, int line) {
    std::uint8_t bits = glyph_bits(door, cell, line - frame.layout.glyph_top);
    if (!(cell.attribute & ATTR_SHOWN) || ((cell.attribute & ATTR_BLINK) && !frame.blink_shown)) {
        bits = 0;
    }
    if (cell.attribute & ATTR_REVERSE) {
        bits = static_cast<std::uint8_t>(~bits);
    }
    if (frame.cursor_shown && frame.cursor->offset / 2 == index && line >= frame.cursor->top &&
        line <= frame.cursor->bottom) {
        bits = static_cast<std::uint8_t>(~bits);
    }
    if (frame.vertical_lines && (cell.attribute & ATTR_VERTICAL_LINE)) {
        bits |= VERTICAL_LINE_BITS;
    }
    return bits;
}

void put_bits(std::vector<std::uint8_t>& rgb, int x, int y, unsigned bits, int count, Rgb8 colour) {
    for (int i = 0; i < count && x + i < SCREEN_WIDTH; ++i) {
        if (bits & (1u << (count - 1 - i))) {
            put(rgb, x + i, y, colour);
        }
    }
}

void draw_text(const pc98::HostDoor& door, std::vector<std::uint8_t>& rgb) {
    const pc98::Display::State& display = door.display();
    if (!display.text_on) {
        return;
    }
    const pc98::Time now = door.now();
    TextFrame frame{text_layout(display), now % BLINK_CYCLE < BLINK_SHOWN,
                    display.cursor.shown &&
                        (display.cursor.steady || now % CURSOR_CYCLE < CURSOR_SHOWN),
                    !(display.mode_ff1 & 0x01) && !(display.crt_mode & 0x04), &display.cursor};
    const std::size_t first = display.text_start / 2;
    for (int row = 0; row < frame.layout.rows; ++row) {
        for (int line = 0; line < frame.layout.row_height; ++line) {
            const int y = row * frame.layout.row_height + line;
            for (int column = 0; column < COLUMNS; ++column) {
                const std::size_t index =
                    (first + static_cast<std::size_t>(row * COLUMNS + column)) % TEXT_VRAM_CELLS;
                const Cell cell = cell_at(door, index);
                const Rgb8 colour = text_colour(cell.attribute);
                put_bits(rgb, column * 8, y, cell_bits(door, frame, index, cell, line), 8, colour);
                // The underline runs 4 pixels late: the cell's pixels 4-7
                // and the next cell's 0-3.
                if ((cell.attribute & ATTR_UNDERLINE) && line == frame.layout.row_height - 1) {
                    put_bits(rgb, column * 8 + 4, y, 0xFF, 8, colour);
                }
            }
        }
    }
}

} // namespace

std::vector<std::uint8_t> render_screen(const pc98::HostDoor& door) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(SCREEN_PIXELS) * 3);
    if (!(door.display().mode_ff1 & 0x80)) {
        return rgb; // display disabled: the monitor is black
    }
    draw_graphics(door, rgb);
    draw_text(door, rgb);
    return rgb;
}

} // namespace host
