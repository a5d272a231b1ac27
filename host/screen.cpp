#include "host/screen.h"

#include "host/picture.h"
#include "host/planes.h"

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

// The frame's bytes are written as words in memory order.
static_assert(std::endian::native == std::endian::little);

// Eight pixels' 24 RGB bytes as three words, in memory order. A frame row
// is 1,920 bytes and each eight start at a multiple of 24, so in a buffer on
// an 8-byte boundary every word is stored aligned and none crosses a cache
// line.
using Eight = std::array<std::uint64_t, 3>;

void store(std::uint8_t* p, const Eight& eight) {
    for (std::size_t w = 0; w < 3; ++w) {
        std::memcpy(p + 8 * w, &eight[w], 8);
    }
}

Eight load(const std::uint8_t* p) {
    Eight eight;
    for (std::size_t w = 0; w < 3; ++w) {
        std::memcpy(&eight[w], p + 8 * w, 8);
    }
    return eight;
}

// A pixel pair's colour is keyed by its eight plane bits, two of each
// plane, the left pixel's the higher: plane 0's at bits 1-0, plane 2's at
// 3-2, plane 1's at 5-4 and plane 3's at 7-6.
constexpr std::array<unsigned, 4> KEY_BIT = {0, 4, 2, 6};

// Eight plane bytes are read as a word, eight groups of eight pixels, and
// the keys of pair p of every group (pixels 2p and 2p + 1, plane bits
// 7 - 2p and 6 - 2p) made at once as the eight bytes of a word, by shifts
// and masks. Planes 0 and 2, and 1 and 3, are merged first so that each
// nibble of a byte holds one pair's bits of both planes; two nibbles, one
// of each merge, make a key.
std::array<std::uint64_t, 4> pair_keys(const std::array<std::uint64_t, 4>& planes) {
    constexpr std::uint64_t PAIRS_1_3 = 0x3333333333333333; // bits 5-4 and 1-0 of each byte
    constexpr std::uint64_t LOW_NIBBLES = 0x0F0F0F0F0F0F0F0F;
    // Pairs 0 and 2 of planes a and b, b's bits above a's: pair 0 in the
    // high nibble, pair 2 in the low.
    const auto pairs_0_2 = [](std::uint64_t a, std::uint64_t b) {
        return (a >> 2 & PAIRS_1_3) | (b & ~PAIRS_1_3);
    };
    // Pairs 1 and 3 the same way.
    const auto pairs_1_3 = [](std::uint64_t a, std::uint64_t b) {
        return (a & PAIRS_1_3) | (b & PAIRS_1_3) << 2;
    };
    const std::uint64_t even02 = pairs_0_2(planes[0], planes[2]);
    const std::uint64_t odd02 = pairs_1_3(planes[0], planes[2]);
    const std::uint64_t even13 = pairs_0_2(planes[1], planes[3]);
    const std::uint64_t odd13 = pairs_1_3(planes[1], planes[3]);
    return {(even02 >> 4 & LOW_NIBBLES) | (even13 & ~LOW_NIBBLES),
            (odd02 >> 4 & LOW_NIBBLES) | (odd13 & ~LOW_NIBBLES),
            (even02 & LOW_NIBBLES) | (even13 << 4 & ~LOW_NIBBLES),
            (odd02 & LOW_NIBBLES) | (odd13 << 4 & ~LOW_NIBBLES)};
}

// The colours of a pixel pair keyed by its plane bits, made once a frame
// from the palette, and held as the pair's share of each word of an Eight
// it falls in, already in place: pair k's six bytes start at byte 6k, so
// pair 0 fills bytes 0-5 of word 0, pair 1 bytes 6-7 of word 0 and 0-3 of
// word 1, pair 2 bytes 4-7 of word 1 and 0-1 of word 2, pair 3 bytes 2-7 of
// word 2. A word is then two lookups ORed.
struct PairColours {
    std::array<std::uint64_t, 256> pair0;
    std::array<std::uint64_t, 256> pair1_word0;
    std::array<std::uint64_t, 256> pair1_word1;
    std::array<std::uint64_t, 256> pair2_word1;
    std::array<std::uint64_t, 256> pair2_word2;
    std::array<std::uint64_t, 256> pair3;
};

// Graphics switched off show black whatever the planes hold.
void fill_pair_colours(PairColours& pairs, const pc98::PaletteEntries& palette, bool graphics_on) {
    std::array<std::uint64_t, 16> rgb{}; // a colour's three bytes in a word's low bytes
    for (std::size_t i = 0; i < palette.size() && graphics_on; ++i) {
        rgb[i] = std::uint64_t{to_8bit(palette[i].red)} |
                 std::uint64_t{to_8bit(palette[i].green)} << 8 |
                 std::uint64_t{to_8bit(palette[i].blue)} << 16;
    }
    for (unsigned key = 0; key < 256; ++key) {
        unsigned left = 0;
        unsigned right = 0;
        for (unsigned plane = 0; plane < 4; ++plane) {
            left |= ((key >> (KEY_BIT[plane] + 1)) & 1) << plane;
            right |= ((key >> KEY_BIT[plane]) & 1) << plane;
        }
        const std::uint64_t pair = rgb[left] | rgb[right] << 24;
        pairs.pair0[key] = pair;
        pairs.pair1_word0[key] = pair << 48;
        pairs.pair1_word1[key] = pair >> 16;
        pairs.pair2_word1[key] = pair << 32;
        pairs.pair2_word2[key] = pair >> 32;
        pairs.pair3[key] = pair << 16;
    }
}

Eight graphics_eight(const PairColours& pairs, unsigned k0, unsigned k1, unsigned k2, unsigned k3) {
    return {pairs.pair0[k0] | pairs.pair1_word0[k1], pairs.pair1_word1[k1] | pairs.pair2_word1[k2],
            pairs.pair2_word2[k2] | pairs.pair3[k3]};
}

// One raster line of the graphics into the frame's row `out`, 64 pixels at
// a time.
void draw_graphics_line(const std::uint8_t* const plane[4], const PairColours& pairs,
                        std::uint8_t* out) {
    static_assert(PLANE_ROW_BYTES % 8 == 0);
    for (int byte = 0; byte < PLANE_ROW_BYTES; byte += 8) {
        std::array<std::uint64_t, 4> planes;
        for (std::size_t k = 0; k < 4; ++k) {
            std::memcpy(&planes[k], plane[k] + byte, 8);
        }
        std::array<std::uint64_t, 4> keys = pair_keys(planes);
        for (int group = 0; group < 8; ++group) {
            store(out + (byte + group) * 24, graphics_eight(pairs, keys[0] & 0xFF, keys[1] & 0xFF,
                                                            keys[2] & 0xFF, keys[3] & 0xFF));
            for (std::uint64_t& k : keys) {
                k >>= 8;
            }
        }
    }
}

// Eight pixels' bits (the leftmost in bit 7) as masks of their RGB bytes.
constexpr std::array<Eight, 256> PIXEL_MASKS = [] {
    std::array<Eight, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (unsigned pixel = 0; pixel < 8; ++pixel) {
            if ((bits >> (7 - pixel)) & 1) {
                for (unsigned byte = 3 * pixel; byte < 3 * pixel + 3; ++byte) {
                    masks[bits][byte / 8] |= std::uint64_t{0xFF} << (8 * (byte % 8));
                }
            }
        }
    }
    return masks;
}();

// Text colours are pure: attribute bits 5, 6, 7 are blue, red, green. Each
// of the eight as eight pixels of it.
constexpr std::array<Eight, 8> TEXT_COLOURS = [] {
    std::array<Eight, 8> colours{};
    for (unsigned colour = 0; colour < 8; ++colour) {
        const unsigned bits = colour << 5;
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(bits & 0x40 ? 0xFF : 0),
                                     static_cast<std::uint8_t>(bits & 0x80 ? 0xFF : 0),
                                     static_cast<std::uint8_t>(bits & 0x20 ? 0xFF : 0)};
        for (unsigned byte = 0; byte < 24; ++byte) {
            colours[colour][byte / 8] |= std::uint64_t{rgb[byte % 3]} << (8 * (byte % 8));
        }
    }
    return colours;
}();

// The text's lit pixels among eight at `p` take its colour; the others keep
// what the graphics left. Blended by masks rather than tested bit by bit, as
// glyph bits follow no pattern a branch could guess.
void lay_text(std::uint8_t* p, std::uint8_t bits, const Eight& colour) {
    Eight eight = load(p);
    for (std::size_t w = 0; w < 3; ++w) {
        eight[w] ^= (eight[w] ^ colour[w]) & PIXEL_MASKS[bits][w];
    }
    store(p, eight);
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

// Whether a glyph's 16 lines light nothing, two words at a time.
bool blank(const std::uint8_t* glyph) {
    std::uint64_t lines[2];
    std::memcpy(lines, glyph, 16);
    return (lines[0] | lines[1]) == 0;
}

constexpr int MOST_ROW_LINES = 20;

// A text cell that shows something, decoded once for all the raster lines
// of its row.
struct Cell {
    // Each line's eight pixels: the glyph's line (none when secret or
    // blinking off) ^ reverse, inverted again under the cursor, with the
    // vertical line ORed in, and on the row's last line the underline's
    // pixels 4-7 in the cell.
    std::array<std::uint8_t, MOST_ROW_LINES> lines;
    std::uint16_t at;    // its first byte in a frame row
    bool underline;      // reaches pixels 0-3 of the next cell
    const Eight* colour; // attribute bits 7-5 in TEXT_COLOURS
};

// The cell at VRAM cell `index` into `cell`; false where it leaves the
// graphics as they are (blank, without lines, cursor or reverse): most of a
// screen.
bool decode_cell(const pc98::HostDoor& door, const TextFrame& frame, std::size_t index,
                 Cell& cell) {
    const auto offset = static_cast<std::uint16_t>(index * 2);
    const std::uint8_t low = frame.chars[offset];       // one-byte code, or JIS first byte - 20h
    const std::uint8_t high = frame.chars[offset + 1u]; // 0, or JIS second byte
    const std::uint8_t attribute = frame.attributes[offset];
    // Bit 7 of the first byte marks the right half of a kanji.
    const bool left = high == 0 || !(low & 0x80);
    const bool hidden =
        !(attribute & ATTR_SHOWN) || ((attribute & ATTR_BLINK) && !frame.blink_shown);
    const std::uint8_t* glyph = hidden ? nullptr : door.glyph(low, high, left);
    if (glyph && blank(glyph)) {
        glyph = nullptr;
    }
    const std::uint8_t reverse = attribute & ATTR_REVERSE ? 0xFF : 0;
    const std::uint8_t vertical_line =
        frame.vertical_lines && (attribute & ATTR_VERTICAL_LINE) ? VERTICAL_LINE_BITS : 0;
    const bool cursor = frame.cursor_shown && frame.cursor->offset / 2 == index;
    const bool underline = attribute & ATTR_UNDERLINE;
    if (!glyph && !reverse && !vertical_line && !cursor && !underline) {
        return false;
    }
    const int height = frame.layout.row_height;
    cell.lines.fill(0);
    if (glyph) {
        std::memcpy(&cell.lines[static_cast<std::size_t>(frame.layout.glyph_top)], glyph, 16);
    }
    for (int line = 0; line < height; ++line) {
        auto bits = static_cast<std::uint8_t>(cell.lines[static_cast<std::size_t>(line)] ^ reverse);
        if (cursor && line >= frame.cursor->top && line <= frame.cursor->bottom) {
            bits = static_cast<std::uint8_t>(~bits);
        }
        cell.lines[static_cast<std::size_t>(line)] = bits | vertical_line;
    }
    if (underline) {
        cell.lines[static_cast<std::size_t>(height - 1)] |= 0x0F;
    }
    cell.colour = &TEXT_COLOURS[attribute >> 5];
    cell.underline = underline;
    return true;
}

// The cells of one text row that show anything, in column order: on most
// rows of a screen there are none or a few.
struct RowCells {
    std::array<Cell, COLUMNS> cells;
    int count = 0;
};

// What a cell shows follows from its code, its attribute and whether the
// cursor sits on it, as one number.
std::uint32_t cell_key(const TextFrame& frame, std::size_t index) {
    const std::size_t offset = index * 2;
    const bool cursor = frame.cursor_shown && frame.cursor->offset / 2 == index;
    return static_cast<std::uint32_t>(frame.chars[offset] | frame.chars[offset + 1] << 8 |
                                      frame.attributes[offset] << 16 | (cursor ? 1u << 24 : 0));
}

// Runs of one cell, blanks above all, are most of a screen: a cell like
// the one before it is decoded as that one was.
void decode_row(const pc98::HostDoor& door, const TextFrame& frame, int row, RowCells& inked) {
    inked.count = 0;
    std::uint32_t previous_key = ~0u; // no cell has it
    bool previous_inked = false;
    for (int column = 0; column < COLUMNS; ++column) {
        const std::size_t index =
            (frame.first_cell + static_cast<std::size_t>(row * COLUMNS + column)) % TEXT_VRAM_CELLS;
        const std::uint32_t key = cell_key(frame, index);
        Cell& cell = inked.cells[static_cast<std::size_t>(inked.count)];
        if (key != previous_key) {
            previous_key = key;
            previous_inked = decode_cell(door, frame, index, cell);
        } else if (previous_inked) {
            cell = inked.cells[static_cast<std::size_t>(inked.count - 1)];
        }
        if (previous_inked) {
            cell.at = static_cast<std::uint16_t>(column * 24);
            ++inked.count;
        }
    }
}

// The text's pixels on raster line `line` of a row laid over the graphics
// in `out`, cell by cell.
void lay_text_line(const RowCells& inked, int line, std::uint8_t* out) {
    for (int i = 0; i < inked.count; ++i) {
        const Cell& cell = inked.cells[static_cast<std::size_t>(i)];
        lay_text(out + cell.at, cell.lines[static_cast<std::size_t>(line)], *cell.colour);
    }
}

// The underline, on the row's last line, runs 4 pixels late: the cell's
// pixels 4-7, in its lines, and the next cell's 0-3, laid here under that
// cell's own pixels.
void lay_underline_tails(const RowCells& inked, int line, std::uint8_t* out) {
    for (int i = 0; i < inked.count; ++i) {
        const Cell& cell = inked.cells[static_cast<std::size_t>(i)];
        const std::size_t next = cell.at + 24u;
        if (!cell.underline || next == ROW_BYTES) {
            continue;
        }
        // The next cell's pixels on the line, when it shows something.
        std::uint8_t own = 0;
        if (i + 1 < inked.count && inked.cells[static_cast<std::size_t>(i + 1)].at == next) {
            own =
                inked.cells[static_cast<std::size_t>(i + 1)].lines[static_cast<std::size_t>(line)];
        }
        lay_text(out + next, static_cast<std::uint8_t>(0xF0 & ~own), *cell.colour);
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

// Line by line straight into the frame: the graphics, then the text of the
// row, decoded once for all its lines, over the cells that show some.
void render_screen(const pc98::HostDoor& door, std::vector<std::uint8_t>& rgb) {
    rgb.resize(FRAME_BYTES);
    const pc98::Display::State& display = door.display();
    if (!(display.mode_ff1 & 0x80)) {
        std::memset(rgb.data(), 0, FRAME_BYTES); // display disabled: the monitor is black
        return;
    }
    PairColours pairs;
    fill_pair_colours(pairs, door.palette(), display.graphics_on);
    const TextFrame text = text_frame(door);
    // In 8-colour mode the fourth plane takes no part: it reads as zeros.
    static constexpr std::array<std::uint8_t, PLANE_ROW_BYTES> NO_PLANE{};
    RowCells inked;
    // Either layout's rows cover the 400 lines exactly.
    for (int row = 0; row < text.layout.rows; ++row) {
        inked.count = 0;
        if (text.on) {
            decode_row(door, text, row, inked);
        }
        for (int line = 0; line < text.layout.row_height; ++line) {
            const int y = row * text.layout.row_height + line;
            const std::uint8_t* plane[4];
            for (int k = 0; k < 4; ++k) {
                plane[k] = k < 3 || display.colour16 ? plane_row(door, k, y) : NO_PLANE.data();
            }
            std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * ROW_BYTES;
            draw_graphics_line(plane, pairs, out);
            lay_text_line(inked, line, out);
            if (line == text.layout.row_height - 1) {
                lay_underline_tails(inked, line, out);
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
