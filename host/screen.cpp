#include "host/screen.h"

#include "host/picture.h"
#include "host/planes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

namespace host {
namespace {

constexpr int COLUMNS = 80;
constexpr std::size_t TEXT_VRAM_CELLS = pc98::TEXT_VRAM_BYTES / 2;
constexpr std::size_t ROW_BYTES = SCREEN_WIDTH * 3;
constexpr std::size_t FRAME_BYTES = ROW_BYTES * SCREEN_HEIGHT;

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

// The pixels are composed eight at a time as words, read in memory order.
static_assert(std::endian::native == std::endian::little);

// Two pixels' six bytes R, G, B, R, G, B in the first six bytes of a word,
// keyed by their indices (left << 4 | right).
using PairColours = std::array<std::uint64_t, 256>;

PairColours pair_colours(const pc98::PaletteEntries& palette) {
    PairColours pairs{};
    for (std::size_t key = 0; key < pairs.size(); ++key) {
        const pc98::Grb4& left = palette[key >> 4];
        const pc98::Grb4& right = palette[key & 15];
        const std::array<std::uint8_t, 8> bytes = {to_8bit(left.red),
                                                   to_8bit(left.green),
                                                   to_8bit(left.blue),
                                                   to_8bit(right.red),
                                                   to_8bit(right.green),
                                                   to_8bit(right.blue),
                                                   0,
                                                   0};
        pairs[key] = std::bit_cast<std::uint64_t>(bytes);
    }
    return pairs;
}

// Eight pixels' 24 bytes from their indices, a pair at a time: each store
// writes two bytes past its pair, which the next store overwrites; the line
// buffer has room for the last one's.
void put_eight(std::uint8_t* p, const PairColours& pairs, std::uint64_t eight) {
    constexpr std::uint64_t EVEN = 0x00FF00FF00FF00FF;
    const std::uint64_t keys = (eight & EVEN) << 4 | ((eight >> 8) & EVEN);
    for (int pair = 0; pair < 4; ++pair) {
        std::memcpy(p + pair * 6, &pairs[(keys >> (pair * 16)) & 0xFF], 8);
    }
}

// What the graphics show on each raster line.
struct GraphicsFrame {
    bool on;
    bool fourth_plane; // in 8-colour mode the fourth plane takes no part
    PairColours pairs;
};

GraphicsFrame graphics_frame(const pc98::HostDoor& door) {
    const pc98::Display::State& display = door.display();
    return {display.graphics_on, display.colour16, pair_colours(door.palette())};
}

void draw_graphics_line(const pc98::HostDoor& door, const GraphicsFrame& frame, int y,
                        std::uint8_t* line) {
    if (!frame.on) {
        std::memset(line, 0, ROW_BYTES);
        return;
    }
    const std::uint8_t* plane[4];
    for (int k = 0; k < 4; ++k) {
        plane[k] = plane_row(door, k, y);
    }
    for (int byte = 0; byte < PLANE_ROW_BYTES; ++byte) {
        const std::uint64_t eight = eight_indices(plane[0][byte], plane[1][byte], plane[2][byte],
                                                  frame.fourth_plane ? plane[3][byte] : 0);
        put_eight(line + byte * 24, frame.pairs, eight);
    }
}

// Text colours are pure: attribute bits 5, 6, 7 are blue, red, green.
Rgb8 text_colour(std::uint8_t attribute) {
    return {static_cast<std::uint8_t>(attribute & 0x40 ? 255 : 0),
            static_cast<std::uint8_t>(attribute & 0x80 ? 255 : 0),
            static_cast<std::uint8_t>(attribute & 0x20 ? 255 : 0)};
}

// Eight pixels' 24 bytes as three words, for the pixels a cell line lights.
using EightPixels = std::array<std::uint64_t, 3>;

// For each set bit of a line's byte, its pixel's three bytes all ones.
constexpr std::array<EightPixels, 256> PIXEL_MASKS = [] {
    std::array<EightPixels, 256> table{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        std::array<std::uint8_t, 24> bytes{};
        for (int i = 0; i < 8; ++i) {
            if (bits & (0x80u >> i)) {
                for (int c = 0; c < 3; ++c) {
                    bytes[static_cast<std::size_t>(i * 3 + c)] = 0xFF;
                }
            }
        }
        table[bits] = std::bit_cast<EightPixels>(bytes);
    }
    return table;
}();

EightPixels eight_of(Rgb8 colour) {
    std::array<std::uint8_t, 24> bytes{};
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[i * 3] = colour.r;
        bytes[i * 3 + 1] = colour.g;
        bytes[i * 3 + 2] = colour.b;
    }
    return std::bit_cast<EightPixels>(bytes);
}

struct TextFrame {
    Layout layout;
    bool on;
    bool blink_shown;
    bool cursor_shown;
    bool vertical_lines; // attribute bit 4 draws a line (not simple graphics)
    const pc98::Display::Cursor* cursor;
    std::size_t first_cell; // the text start's cell
    std::span<const std::uint8_t> chars;
    std::span<const std::uint8_t> attributes;
};

// One text cell of a row, decoded once for all its raster lines: a line's
// pixels are the glyph's line (none when secret or blinking off) ^ reverse,
// inverted again under the cursor, with the vertical line ORed in.
struct Cell {
    const std::uint8_t* glyph; // 16 lines, or nullptr when blank or not shown
    std::uint8_t reverse;      // FFh or 0
    std::uint8_t vertical_line;
    bool cursor; // the hardware cursor sits on it
    bool underline;
    bool ink; // lights a pixel on some line
    EightPixels colour;
};

Cell cell_at(const pc98::HostDoor& door, const TextFrame& frame, std::size_t index) {
    const auto offset = static_cast<std::uint16_t>(index * 2);
    const std::uint8_t low = frame.chars[offset];       // one-byte code, or JIS first byte - 20h
    const std::uint8_t high = frame.chars[offset + 1u]; // 0, or JIS second byte
    const std::uint8_t attribute = frame.attributes[offset];
    // Bit 7 of the first byte marks the right half of a kanji.
    const bool left = high == 0 || !(low & 0x80);
    const bool hidden =
        !(attribute & ATTR_SHOWN) || ((attribute & ATTR_BLINK) && !frame.blink_shown);
    Cell cell{};
    cell.glyph = hidden ? nullptr : door.glyph(low, high, left);
    if (cell.glyph && std::all_of(cell.glyph, cell.glyph + 16, [](auto b) { return b == 0; })) {
        cell.glyph = nullptr;
    }
    cell.reverse = attribute & ATTR_REVERSE ? 0xFF : 0;
    cell.vertical_line =
        frame.vertical_lines && (attribute & ATTR_VERTICAL_LINE) ? VERTICAL_LINE_BITS : 0;
    cell.cursor = frame.cursor_shown && frame.cursor->offset / 2 == index;
    cell.underline = attribute & ATTR_UNDERLINE;
    // A blank cell without lines, cursor or reverse leaves the graphics as
    // they are: most of a screen.
    cell.ink = cell.glyph || cell.reverse || cell.vertical_line || cell.cursor || cell.underline;
    cell.colour = eight_of(text_colour(attribute));
    return cell;
}

// The eight pixels a cell shows on one raster line of its row.
std::uint8_t cell_bits(const TextFrame& frame, const Cell& cell, int line) {
    const int glyph_line = line - frame.layout.glyph_top;
    const std::uint8_t glyph = cell.glyph && glyph_line >= 0 && glyph_line < 16
                                   ? cell.glyph[static_cast<std::size_t>(glyph_line)]
                                   : 0;
    auto bits = static_cast<std::uint8_t>(glyph ^ cell.reverse);
    if (cell.cursor && line >= frame.cursor->top && line <= frame.cursor->bottom) {
        bits = static_cast<std::uint8_t>(~bits);
    }
    return bits | cell.vertical_line;
}

// The lit pixels of eight from x take the colour; the others stay. Blended
// by masks rather than tested bit by bit, as glyph bits follow no pattern
// a branch could guess.
void put_bits(std::uint8_t* row, int x, unsigned bits, const EightPixels& colour) {
    if (x + 8 > SCREEN_WIDTH) {
        bits &= 0xFFu << (x + 8 - SCREEN_WIDTH);
        std::array<std::uint8_t, 24> lit = std::bit_cast<std::array<std::uint8_t, 24>>(colour);
        for (int i = 0; i < SCREEN_WIDTH - x; ++i) {
            if (bits & (0x80u >> i)) {
                std::memcpy(row + (x + i) * 3, &lit[static_cast<std::size_t>(i * 3)], 3);
            }
        }
        return;
    }
    const EightPixels& mask = PIXEL_MASKS[bits & 0xFF];
    std::uint8_t* p = row + x * 3;
    for (std::size_t word = 0; word < 3; ++word) {
        std::uint64_t old;
        std::memcpy(&old, p + word * 8, 8);
        const std::uint64_t blended = (old & ~mask[word]) | (colour[word] & mask[word]);
        std::memcpy(p + word * 8, &blended, 8);
    }
}

// The cells of one text row that show anything, in column order: on most
// rows of a screen there are none or a few.
struct RowCells {
    std::array<Cell, COLUMNS> cells;
    std::array<std::uint8_t, COLUMNS> columns;
    int count = 0;
};

void decode_row(const pc98::HostDoor& door, const TextFrame& frame, int row, RowCells& inked) {
    inked.count = 0;
    for (int column = 0; column < COLUMNS; ++column) {
        const Cell cell =
            cell_at(door, frame,
                    (frame.first_cell + static_cast<std::size_t>(row * COLUMNS + column)) %
                        TEXT_VRAM_CELLS);
        if (cell.ink) {
            const auto i = static_cast<std::size_t>(inked.count++);
            inked.cells[i] = cell;
            inked.columns[i] = static_cast<std::uint8_t>(column);
        }
    }
}

// Raster line `line` of a text row over the graphics already in `pixels`.
void draw_text_line(const TextFrame& frame, const RowCells& inked, int line, std::uint8_t* pixels) {
    const bool underline_line = line == frame.layout.row_height - 1;
    for (int i = 0; i < inked.count; ++i) {
        const Cell& cell = inked.cells[static_cast<std::size_t>(i)];
        const int x = inked.columns[static_cast<std::size_t>(i)] * 8;
        if (const std::uint8_t bits = cell_bits(frame, cell, line)) {
            put_bits(pixels, x, bits, cell.colour);
        }
        // The underline runs 4 pixels late: the cell's pixels 4-7 and the
        // next cell's 0-3.
        if (cell.underline && underline_line) {
            put_bits(pixels, x + 4, 0xFF, cell.colour);
        }
    }
}

TextFrame text_frame(const pc98::HostDoor& door) {
    const pc98::Display::State& display = door.display();
    const pc98::Time now = door.now();
    return {text_layout(display),
            display.text_on,
            now % BLINK_CYCLE < BLINK_SHOWN,
            display.cursor.shown && (display.cursor.steady || now % CURSOR_CYCLE < CURSOR_SHOWN),
            !(display.mode_ff1 & 0x01) && !(display.crt_mode & 0x04),
            &display.cursor,
            display.text_start / 2u,
            door.text_chars(),
            door.text_attributes()};
}

} // namespace

// Line by line, each composed in a buffer that stays in the processor's
// nearest cache, graphics first and the text over them, then copied out.
void render_screen(const pc98::HostDoor& door, std::vector<std::uint8_t>& rgb) {
    rgb.resize(FRAME_BYTES);
    if (!(door.display().mode_ff1 & 0x80)) {
        std::memset(rgb.data(), 0, FRAME_BYTES); // display disabled: the monitor is black
        return;
    }
    const GraphicsFrame graphics = graphics_frame(door);
    const TextFrame text = text_frame(door);
    RowCells inked;
    alignas(64) std::uint8_t line_pixels[ROW_BYTES + 2]; // the last pair's spare bytes
    // Either layout's rows cover the 400 lines exactly.
    for (int row = 0; row < text.layout.rows; ++row) {
        if (text.on) {
            decode_row(door, text, row, inked);
        }
        for (int line = 0; line < text.layout.row_height; ++line) {
            const int y = row * text.layout.row_height + line;
            draw_graphics_line(door, graphics, y, line_pixels);
            if (text.on) {
                draw_text_line(text, inked, line, line_pixels);
            }
            std::memcpy(rgb.data() + static_cast<std::size_t>(y) * ROW_BYTES, line_pixels,
                        ROW_BYTES);
        }
    }
}

std::vector<std::uint8_t> render_screen(const pc98::HostDoor& door) {
    std::vector<std::uint8_t> rgb;
    render_screen(door, rgb);
    return rgb;
}

} // namespace host
