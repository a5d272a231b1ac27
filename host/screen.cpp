#include "host/screen.h"

#include "host/picture.h"
#include "host/planes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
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

// Every colour a pixel can show has an index: 0-15 the palette's, then the
// text's eight pure colours as TEXT_INDEX + attribute bits 7-5, TEXT_INDEX
// itself being black, which also stands for the graphics switched off. Five
// bits hold every index, and tables of pixel pairs' RGB bytes turn them,
// or the plane and text bits they come from, into the frame's bytes.
constexpr std::uint8_t TEXT_INDEX = 16;
constexpr std::uint8_t BLACK_INDEX = TEXT_INDEX;
constexpr std::size_t INDEX_COUNT = 24;
constexpr int INDEX_BITS = 5;
constexpr std::uint64_t EVERY_BYTE = 0x0101010101010101;

// Text colours are pure: attribute bits 5, 6, 7 are blue, red, green.
Rgb8 text_colour(std::uint8_t attribute) {
    return {static_cast<std::uint8_t>(attribute & 0x40 ? 255 : 0),
            static_cast<std::uint8_t>(attribute & 0x80 ? 255 : 0),
            static_cast<std::uint8_t>(attribute & 0x20 ? 255 : 0)};
}

std::uint8_t text_index(std::uint8_t attribute) {
    return static_cast<std::uint8_t>(TEXT_INDEX + (attribute >> 5));
}

std::array<Rgb8, INDEX_COUNT> index_colours(const pc98::PaletteEntries& palette) {
    std::array<Rgb8, INDEX_COUNT> colours{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colours[i] = {to_8bit(palette[i].red), to_8bit(palette[i].green), to_8bit(palette[i].blue)};
    }
    for (unsigned bits = 0; bits < 8; ++bits) {
        colours[TEXT_INDEX + bits] = text_colour(static_cast<std::uint8_t>(bits << 5));
    }
    return colours;
}

// Two pixels' six bytes R, G, B, R, G, B in the first six bytes of a word,
// keyed by their indices (left << 5 | right).
using PairColours = std::array<std::uint64_t, std::size_t{1} << (2 * INDEX_BITS)>;

PairColours pair_colours(const pc98::PaletteEntries& palette) {
    const std::array<Rgb8, INDEX_COUNT> colours = index_colours(palette);
    PairColours pairs{};
    for (std::size_t left = 0; left < INDEX_COUNT; ++left) {
        for (std::size_t right = 0; right < INDEX_COUNT; ++right) {
            const Rgb8 l = colours[left];
            const Rgb8 r = colours[right];
            const std::array<std::uint8_t, 8> bytes = {l.r, l.g, l.b, r.r, r.g, r.b, 0, 0};
            pairs[left << INDEX_BITS | right] = std::bit_cast<std::uint64_t>(bytes);
        }
    }
    return pairs;
}

// A pixel pair's two indices from its plane bits: two bits of each plane,
// the left pixel's the higher, plane 0's the lowest two bits of the key.
// Graphics switched off show black whatever the planes hold.
struct PairIndices {
    unsigned left;
    unsigned right;
};

PairIndices pair_indices(unsigned plane_key, bool graphics_on) {
    if (!graphics_on) {
        return {BLACK_INDEX, BLACK_INDEX};
    }
    PairIndices pair{0, 0};
    for (unsigned plane = 0; plane < 4; ++plane) {
        pair.left |= ((plane_key >> (2 * plane + 1)) & 1) << plane;
        pair.right |= ((plane_key >> (2 * plane)) & 1) << plane;
    }
    return pair;
}

// The pairs keyed straight by their plane bits: on lines without text a
// pixel pair's colour is one lookup.
using PlanePairColours = std::array<std::uint64_t, 256>;

PlanePairColours plane_pair_colours(const PairColours& pairs, bool graphics_on) {
    PlanePairColours by_planes{};
    for (unsigned key = 0; key < by_planes.size(); ++key) {
        const PairIndices pair = pair_indices(key, graphics_on);
        by_planes[key] = pairs[pair.left << INDEX_BITS | pair.right];
    }
    return by_planes;
}

// For one text colour, the pairs keyed by their plane bits and above them
// the pixels the text lights (bit 9 the left, bit 8 the right), which take
// that colour: where each cell's pixels stay in the cell, a pair's colour is
// again one lookup.
using TextPairColours = std::array<std::uint64_t, 1024>;

void fill_text_pair_colours(TextPairColours& table, const PairColours& pairs, bool graphics_on,
                            unsigned colour) {
    for (unsigned key = 0; key < table.size(); ++key) {
        PairIndices pair = pair_indices(key & 0xFF, graphics_on);
        if (key & 0x200) {
            pair.left = TEXT_INDEX + colour;
        }
        if (key & 0x100) {
            pair.right = TEXT_INDEX + colour;
        }
        table[key] = pairs[pair.left << INDEX_BITS | pair.right];
    }
}

// A plane byte's four pixel pairs in four bytes, the leftmost pair first,
// each pair's two bits in the low bits of its byte, the left pixel's higher.
// Shifting by 2k places plane k's bits in a plane pair key.
constexpr std::array<std::uint32_t, 256> PAIR_SPREAD = [] {
    std::array<std::uint32_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        for (unsigned pair = 0; pair < 4; ++pair) {
            table[value] |= ((value >> (6 - 2 * pair)) & 3) << (8 * pair);
        }
    }
    return table;
}();

// The same four pairs' bits in four 16-bit lanes, for keys of ten bits.
constexpr std::array<std::uint64_t, 256> PAIR_SPREAD_WIDE = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        for (unsigned pair = 0; pair < 4; ++pair) {
            table[value] |= std::uint64_t{(value >> (6 - 2 * pair)) & 3} << (16 * pair);
        }
    }
    return table;
}();

// Eight pixels' 24 bytes, a pair at a time: each store writes two bytes past
// its pair, which the next store overwrites, so `p` needs room for 26 bytes.
template <typename Table>
void put_pairs(std::uint8_t* p, const Table& pairs, std::uint64_t keys, int key_bits) {
    for (int pair = 0; pair < 4; ++pair) {
        std::memcpy(p + pair * 6, &pairs[(keys >> (pair * key_bits)) & (pairs.size() - 1)], 8);
    }
}

// From eight indices, one a byte.
void put_eight(std::uint8_t* p, const PairColours& pairs, std::uint64_t eight) {
    constexpr std::uint64_t EVEN = 0x00FF00FF00FF00FF;
    put_pairs(p, pairs, (eight & EVEN) << INDEX_BITS | ((eight >> 8) & EVEN), 16);
}

// From the four plane bytes that hold them.
void put_eight_from_planes(std::uint8_t* p, const PlanePairColours& pairs,
                           const std::uint8_t bytes[4]) {
    const std::uint32_t keys = PAIR_SPREAD[bytes[0]] | PAIR_SPREAD[bytes[1]] << 2 |
                               PAIR_SPREAD[bytes[2]] << 4 | PAIR_SPREAD[bytes[3]] << 6;
    put_pairs(p, pairs, keys, 8);
}

// What the graphics show on each raster line.
struct GraphicsFrame {
    bool on;
    bool fourth_plane; // in 8-colour mode the fourth plane takes no part
    PairColours pairs;
    PlanePairColours plane_pairs;
};

GraphicsFrame graphics_frame(const pc98::HostDoor& door) {
    const pc98::Display::State& display = door.display();
    const PairColours pairs = pair_colours(door.palette());
    return {display.graphics_on, display.colour16, pairs,
            plane_pair_colours(pairs, display.graphics_on)};
}

// The text's pixels on one raster line, in one of two forms. Where each
// cell's pixels stay in the cell: each cell's eight bits and colour. Where
// an underline reaches into the next cell: FFh in `lit` where the text
// lights a pixel and the index it lights it with; the spare word past the
// line takes what the last cell's underline would draw off the screen.
struct TextLine {
    std::array<std::uint8_t, COLUMNS> bits;
    std::array<std::uint8_t, COLUMNS> colour;
    std::array<std::uint8_t, SCREEN_WIDTH + 8> lit;
    std::array<std::uint8_t, SCREEN_WIDTH + 8> index;
};

// What lies over the graphics on a line.
enum class Over { NOTHING, CELLS, PIXELS };

// A table for each text colour the frame shows, filled when first needed.
class TextColours {
public:
    TextColours(const PairColours& pairs, bool graphics_on)
        : pairs_(pairs), graphics_on_(graphics_on) {}
    void need(unsigned colour) {
        if (!(filled_ & (1u << colour))) {
            fill_text_pair_colours(tables_[colour], pairs_, graphics_on_, colour);
            filled_ |= 1u << colour;
        }
    }
    const TextPairColours& operator[](unsigned colour) const { return tables_[colour]; }

private:
    const PairColours& pairs_;
    bool graphics_on_;
    unsigned filled_ = 0;
    std::array<TextPairColours, 8> tables_;
};

// Each set bit of `bits` lights its pixel from `at` on with `index`; blended
// by masks rather than tested bit by bit, as glyph bits follow no pattern a
// branch could guess.
void light(TextLine& text, std::size_t at, unsigned bits, std::uint8_t index) {
    const std::uint64_t mask = PLANE_SPREAD[bits & 0xFF] * 0xFF;
    std::uint64_t lit;
    std::uint64_t indices;
    std::memcpy(&lit, &text.lit[at], 8);
    std::memcpy(&indices, &text.index[at], 8);
    lit |= mask;
    indices = (indices & ~mask) | (index * EVERY_BYTE & mask);
    std::memcpy(&text.lit[at], &lit, 8);
    std::memcpy(&text.index[at], &indices, 8);
}

// Eight pixels of a line at `byte` into `p`, each pair's colour looked up
// from its plane bits and the text's over them. Where an underline reaches
// into the next cell and the text lights any of the eight, they are
// composed as indices with the text laid over.
template <Over OVER>
void draw_eight(const std::uint8_t* const plane[4], std::uint64_t base, const GraphicsFrame& frame,
                const TextColours& colours, const TextLine& text, int byte, std::uint8_t* p) {
    const std::uint8_t bytes[4] = {plane[0][byte], plane[1][byte], plane[2][byte], plane[3][byte]};
    if constexpr (OVER == Over::CELLS) {
        const auto cell = static_cast<std::size_t>(byte);
        const std::uint64_t keys = PAIR_SPREAD_WIDE[bytes[0]] | PAIR_SPREAD_WIDE[bytes[1]] << 2 |
                                   PAIR_SPREAD_WIDE[bytes[2]] << 4 |
                                   PAIR_SPREAD_WIDE[bytes[3]] << 6 |
                                   PAIR_SPREAD_WIDE[text.bits[cell]] << 8;
        put_pairs(p, colours[text.colour[cell]], keys, 16);
        return;
    }
    if constexpr (OVER == Over::PIXELS) {
        const auto at = static_cast<std::size_t>(byte * 8);
        std::uint64_t lit;
        std::memcpy(&lit, &text.lit[at], 8);
        if (lit) {
            std::uint64_t indices;
            std::memcpy(&indices, &text.index[at], 8);
            const std::uint64_t eight =
                eight_indices(bytes[0], bytes[1], bytes[2], bytes[3]) | base;
            put_eight(p, frame.pairs, (eight & ~lit) | (indices & lit));
            return;
        }
    }
    put_eight_from_planes(p, frame.plane_pairs, bytes);
}

// One raster line of the graphics, with the text's pixels over them when
// the row has any, into the frame's row `out`.
template <Over OVER>
void draw_line(const std::uint8_t* const plane[4], std::uint64_t base, const GraphicsFrame& frame,
               const TextColours& colours, const TextLine& text, std::uint8_t* out) {
    // The last eight go through a spare buffer so that no store runs past
    // the row.
    constexpr int LAST = PLANE_ROW_BYTES - 1;
    std::uint8_t last[32];
    for (int byte = 0; byte < PLANE_ROW_BYTES; ++byte) {
        draw_eight<OVER>(plane, base, frame, colours, text, byte,
                         byte < LAST ? out + byte * 24 : last);
    }
    std::memcpy(out + LAST * 24, last, 24);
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
    bool ink;            // lights a pixel on some line
    std::uint8_t colour; // attribute bits 7-5
    std::uint8_t index;  // its colour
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
    cell.colour = static_cast<std::uint8_t>(attribute >> 5);
    cell.index = text_index(attribute);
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

// The cells of one text row that show anything, in column order: on most
// rows of a screen there are none or a few.
struct RowCells {
    std::array<Cell, COLUMNS> cells;
    std::array<std::uint8_t, COLUMNS> columns;
    int count = 0;
    bool underline = false; // some cell is underlined
};

void decode_row(const pc98::HostDoor& door, const TextFrame& frame, int row, RowCells& inked) {
    inked.count = 0;
    inked.underline = false;
    for (int column = 0; column < COLUMNS; ++column) {
        const Cell cell =
            cell_at(door, frame,
                    (frame.first_cell + static_cast<std::size_t>(row * COLUMNS + column)) %
                        TEXT_VRAM_CELLS);
        if (cell.ink) {
            const auto i = static_cast<std::size_t>(inked.count++);
            inked.cells[i] = cell;
            inked.columns[i] = static_cast<std::uint8_t>(column);
            inked.underline = inked.underline || cell.underline;
        }
    }
}

// The text's pixels on raster line `line` of a row, and the form they
// take: each cell's own on most lines, pixel by pixel on the underline's
// line, where an underline reaches into the next cell, whose own pixels are
// then laid over it.
Over draw_text_line(const TextFrame& frame, const RowCells& inked, int line, TextLine& text) {
    if (!inked.underline || line != frame.layout.row_height - 1) {
        text.bits.fill(0);
        text.colour.fill(0);
        for (int i = 0; i < inked.count; ++i) {
            const Cell& cell = inked.cells[static_cast<std::size_t>(i)];
            const std::size_t column = inked.columns[static_cast<std::size_t>(i)];
            text.bits[column] = cell_bits(frame, cell, line);
            text.colour[column] = cell.colour;
        }
        return Over::CELLS;
    }
    text.lit.fill(0);
    for (int i = 0; i < inked.count; ++i) {
        const Cell& cell = inked.cells[static_cast<std::size_t>(i)];
        const auto at = static_cast<std::size_t>(inked.columns[static_cast<std::size_t>(i)] * 8);
        light(text, at, cell_bits(frame, cell, line), cell.index);
        // The underline runs 4 pixels late: the cell's pixels 4-7 and the
        // next cell's 0-3.
        if (cell.underline) {
            light(text, at + 4, 0xFF, cell.index);
        }
    }
    return Over::PIXELS;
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

// Line by line straight into the frame, the text of a row decoded once for
// all its lines, and laid over the graphics only on rows that show some.
void render_screen(const pc98::HostDoor& door, std::vector<std::uint8_t>& rgb) {
    rgb.resize(FRAME_BYTES);
    if (!(door.display().mode_ff1 & 0x80)) {
        std::memset(rgb.data(), 0, FRAME_BYTES); // display disabled: the monitor is black
        return;
    }
    const GraphicsFrame graphics = graphics_frame(door);
    const TextFrame text = text_frame(door);
    // Graphics switched off read as black; a plane that takes no part reads
    // as zeros.
    static constexpr std::array<std::uint8_t, PLANE_ROW_BYTES> NO_PLANE{};
    const std::uint64_t base = graphics.on ? 0 : BLACK_INDEX * EVERY_BYTE;
    RowCells inked;
    TextLine text_line{};
    // Held apart from the stack: eight tables of 8 KB.
    const auto colours = std::make_unique<TextColours>(graphics.pairs, graphics.on);
    // Either layout's rows cover the 400 lines exactly.
    for (int row = 0; row < text.layout.rows; ++row) {
        inked.count = 0;
        if (text.on) {
            decode_row(door, text, row, inked);
        }
        if (inked.count != 0) {
            colours->need(0); // the cells that show nothing
            for (int i = 0; i < inked.count; ++i) {
                colours->need(inked.cells[static_cast<std::size_t>(i)].colour);
            }
        }
        for (int line = 0; line < text.layout.row_height; ++line) {
            const int y = row * text.layout.row_height + line;
            const std::uint8_t* plane[4];
            for (int k = 0; k < 4; ++k) {
                const bool shown = graphics.on && (k < 3 || graphics.fourth_plane);
                plane[k] = shown ? plane_row(door, k, y) : NO_PLANE.data();
            }
            std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * ROW_BYTES;
            const Over over =
                inked.count == 0 ? Over::NOTHING : draw_text_line(text, inked, line, text_line);
            switch (over) {
            case Over::NOTHING:
                draw_line<Over::NOTHING>(plane, base, graphics, *colours, text_line, out);
                break;
            case Over::CELLS:
                draw_line<Over::CELLS>(plane, base, graphics, *colours, text_line, out);
                break;
            case Over::PIXELS:
                draw_line<Over::PIXELS>(plane, base, graphics, *colours, text_line, out);
                break;
            }
        }
    }
}

std::vector<std::uint8_t> render_screen(const pc98::HostDoor& door) {
    std::vector<std::uint8_t> rgb;
    render_screen(door, rgb);
    return rgb;
}

} // namespace host
