// Glyph collection: a Shift-JIS string becomes a row of 8 x 16 glyph
// columns, one byte a row.
#include "stamp/glyph.h"

#include "machine/pc98.h"

#include <cstring>

namespace {

// Port 68h sets the display's mode flip-flops; 0Bh gives the processor dot
// access to the character generator (a pattern byte per read), 0Ah puts it
// back to code access.
constexpr std::uint16_t PORT_MODE = 0x68;
constexpr std::uint8_t CG_DOT_ACCESS = 0x0B;
constexpr std::uint8_t CG_CODE_ACCESS = 0x0A;

// The character generator's window: the JIS code in two bytes, the line
// (bit 5 set for the left half), then the pattern byte of that line.
constexpr std::uint16_t PORT_CG_SECOND = 0xA1;
constexpr std::uint16_t PORT_CG_FIRST = 0xA3;
constexpr std::uint16_t PORT_CG_LINE = 0xA5;
constexpr std::uint16_t PORT_CG_PATTERN = 0xA9;
constexpr std::uint8_t CG_LEFT_HALF = 0x20;

// The window takes the JIS first byte less 20h.
constexpr std::uint16_t CG_CODE_BIAS = 0x2000;

std::uint8_t* glyph_column(GlyphBuffer* glyphs, std::uint16_t n) {
    return glyphs->bytes + n * GLYPH_ROWS;
}

bool is_rom_half_width(std::uint16_t code) {
    return code >= ROM_HALF_WIDTH_FIRST && code <= ROM_HALF_WIDTH_LAST;
}

} // namespace

std::uint16_t sjis_to_jis_strict(std::uint16_t code) {
    const unsigned lead = code >> 8;
    const unsigned trail = code & 0xFF;
    const bool lead_valid = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF);
    const bool trail_valid = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
    if (!lead_valid || !trail_valid) {
        return 0;
    }
    // Each lead byte covers two JIS rows: trail bytes 40h-9Eh (skipping 7Fh)
    // the cells of the odd row, 9Fh-FCh those of the even row.
    unsigned first = (lead - (lead >= 0xE0 ? 0xB0 : 0x70)) * 2;
    unsigned second;
    if (trail >= 0x9F) {
        second = trail - 0x7E;
    } else {
        first -= 1;
        second = trail - (trail >= 0x80 ? 0x20 : 0x1F);
    }
    return static_cast<std::uint16_t>(first << 8 | second);
}

// The pattern byte is there as soon as the line is written; the program
// reads it without an I/O wait. A code of 0 (a rejected conversion) wraps
// to E000h and reads whatever the ROM gives for it.
void font_rom_read(std::uint16_t jis, std::uint8_t* left, std::uint8_t* right) {
    const auto code = static_cast<std::uint16_t>(jis - CG_CODE_BIAS);
    pc98::outportb(PORT_CG_SECOND, static_cast<std::uint8_t>(code));
    pc98::outportb(PORT_CG_FIRST, static_cast<std::uint8_t>(code >> 8));
    for (int r = 0; r < GLYPH_ROWS; ++r) {
        pc98::outportb(PORT_CG_LINE, static_cast<std::uint8_t>(r | CG_LEFT_HALF));
        left[r] = pc98::inportb(PORT_CG_PATTERN);
        pc98::outportb(PORT_CG_LINE, static_cast<std::uint8_t>(r));
        right[r] = pc98::inportb(PORT_CG_PATTERN);
    }
}

// A half-width font-ROM character also reads its (blank) right half into
// the next column; that column is overwritten by the next character and is
// never counted.
std::uint16_t glyph_collect(const char* text, GlyphBuffer* glyphs) {
    pc98::outportb(PORT_MODE, CG_DOT_ACCESS);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    int i = 0;
    std::uint16_t n = 0;
    while (bytes[i] != 0 && n <= STAMP_COLUMN_LIMIT) {
        const std::uint8_t b = bytes[i];
        if (b <= 0x7E) {
            std::memcpy(glyph_column(glyphs, n), ASCII_GLYPHS + b * GLYPH_ROWS, GLYPH_ROWS);
            i += 1;
            n += 1;
        } else if (b >= KANA_FIRST && b <= 0xDF) {
            std::memcpy(glyph_column(glyphs, n), KANA_GLYPHS + (b - KANA_FIRST) * GLYPH_ROWS,
                        GLYPH_ROWS);
            i += 1;
            n += 1;
        } else {
            const std::uint8_t t = bytes[i + 1];
            const auto code = static_cast<std::uint16_t>(b << 8 | t);
            font_rom_read(sjis_to_jis_strict(code), glyph_column(glyphs, n),
                          glyph_column(glyphs, static_cast<std::uint16_t>(n + 1)));
            n = static_cast<std::uint16_t>(n + (is_rom_half_width(code) ? 1 : 2));
            // A lead byte just before the terminator is paired with it, but
            // the walk never steps past the end of the text.
            i += t == 0 ? 1 : 2;
        }
    }
    pc98::outportb(PORT_MODE, CG_CODE_ACCESS);
    return n;
}
