// The stamp renderer: one string drawn large onto the four graphics planes.
#pragma once

#include <cstdint>

inline constexpr std::int16_t STAMP_WEIGHT_NORMAL = 1;
inline constexpr std::int16_t STAMP_WEIGHT_BOLD = 2;
inline constexpr std::int16_t STAMP_SIZE_HALF = 0;
inline constexpr std::int16_t STAMP_SIZE_NORMAL = 1;
inline constexpr std::int16_t STAMP_SIZE_DOUBLE = 2;
inline constexpr std::int16_t STAMP_NO_SHADOW = -1;

// Only weight 2 emboldens; a size other than half (0) and double (2) is
// normal; any shadow colour but -1 draws the shadow. Colours take bits 0-3.
struct StampStyle {
    std::int16_t color;
    std::int16_t weight;
    std::int16_t width_mode;
    std::int16_t height_mode;
    std::int16_t shadow_color;
};

// The longest text stamped; a longer one is cut before the first character
// that does not fit whole.
inline constexpr int STAMP_TEXT_LIMIT = 168;

// Draws `text` (zero-terminated Shift-JIS) with its top-left corner at pixel
// (x, y). The bytes of a pixel row that pass its right end continue at the
// left of the next pixel row; nothing is written outside the planes. The
// caller keeps the software cursor hidden meanwhile.
void stamp_text(std::int16_t x, std::int16_t y, const char* text, const StampStyle* style);

struct GlyphBuffer;

// The renderer of stamp_text after its glyph collection: draws the first
// `columns` glyph columns of `glyphs` (as glyph_collect fills them, at most
// 162; more are not drawn) at pixel (x, y) in the same way.
void stamp_glyphs(std::int16_t x, std::int16_t y, const GlyphBuffer& glyphs, std::uint16_t columns,
                  const StampStyle* style);

// One pixel row of a stamp, bit 7 of byte 0 its leftmost pixel: room for
// the double-width row of the widest text.
inline constexpr int STAMP_ROW_BYTES = 340;

struct RowBuffer {
    std::uint8_t bytes[STAMP_ROW_BYTES];
};

// The row steps, on the first n bytes of a row (n at most 170).
// Every set pixel also sets the pixel to its right, across byte borders; the
// carry out of byte n - 1 is dropped.
void stamp_bold_row(RowBuffer* row, std::uint16_t n);
// Every pixel doubled: byte j becomes bytes 2j and 2j + 1.
void stamp_widen_row(RowBuffer* row, std::uint16_t n);
// Every second pixel kept (the right one of each pair): bytes 2j and 2j + 1
// become byte j, and the byte after the last one written is cleared. For an
// odd n the last pair takes byte n as its right byte.
void stamp_narrow_row(RowBuffer* row, std::uint16_t n);
