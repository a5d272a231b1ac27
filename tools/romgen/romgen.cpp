// romgen: writes the 288,768-byte character-generator ROM image the
// command is built with, from Debian's Shinonome 16-dot bitmap fonts.
//
//   romgen KANJI_FONT ANK_FONT OUTPUT
//
// KANJI_FONT is the JIS X 0208 16 x 16 font (shnmk16.pcf.gz), ANK_FONT the
// JIS X 0201 8 x 16 font (shnm8x16r.pcf.gz). The build runs it once; the
// image is then linked into the command, so a run opens no font file.
//
// What the image holds (machine/font_rom_layout.h has the layout):
//   8 x 16 ANK   codes 00h-7Fh and A1h-DFh from the 8 x 16 font (5Ch is the
//                yen sign); the other codes blank.
//   8 x 8 ANK    the same codes squeezed from the 8 x 16 glyphs: each line
//                is the OR of two lines.
//   kanji        every JIS X 0208 code of the 16 x 16 font.
//   rows 29h-2Bh the half-width rows, drawn in the left half from the 8 x 16
//                font: 29h cells 21h-7Eh the ASCII characters 21h-7Eh, 2Ah
//                cells 21h-5Fh the katakana A1h-DFh. The font has no set
//                for row 2Bh, which stays blank.
// A glyph the fonts lack reads as blank.
#include "machine/font_rom_layout.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Glyph16 = std::array<std::uint16_t, 16>; // 16 lines, bit 15 leftmost

struct FreeTypeLibrary {
    FT_Library library = nullptr;
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&library) != 0) {
            throw std::runtime_error("cannot start FreeType");
        }
    }
    ~FreeTypeLibrary() { FT_Done_FreeType(library); }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

struct FaceDone {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Face = std::unique_ptr<FT_FaceRec_, FaceDone>;

// One of the Shinonome bitmap fonts, its charmap the font's own encoding
// (the JIS code of the character set its registry names).
struct BitmapFont {
    Face face;
    int ascent = 0;
    int cell_width = 0;
};

BitmapFont open_font(FT_Library library, const std::string& path, const char* registry,
                     int cell_width) {
    FT_Face raw = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &raw) != 0) {
        throw std::runtime_error("cannot build the font ROM: cannot open the font " + path +
                                 " (install xfonts-shinonome)");
    }
    BitmapFont font{Face(raw), 0, cell_width};
    const char* encoding = nullptr;
    const char* font_registry = nullptr;
    if (FT_Get_BDF_Charset_ID(raw, &encoding, &font_registry) != 0 ||
        std::string(font_registry) != registry || raw->num_charmaps < 1 ||
        raw->num_fixed_sizes < 1 || FT_Select_Size(raw, 0) != 0 ||
        FT_Set_Charmap(raw, raw->charmaps[0]) != 0) {
        throw std::runtime_error("cannot build the font ROM: " + path + " is not a " + registry +
                                 " bitmap font");
    }
    BDF_PropertyRec ascent;
    font.ascent = FT_Get_BDF_Property(raw, "FONT_ASCENT", &ascent) == 0
                      ? static_cast<int>(ascent.u.integer)
                      : static_cast<int>(raw->size->metrics.ascender >> 6);
    return font;
}

// The glyph of `code` in the font's own encoding, placed in its 16-line
// cell on the font's baseline; blank when the font has none.
Glyph16 glyph(const BitmapFont& font, unsigned code) {
    Glyph16 lines{};
    FT_Face face = font.face.get();
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        return lines;
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
        return lines;
    }
    const int top = font.ascent - face->glyph->bitmap_top;
    const int left = face->glyph->bitmap_left;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= 16) {
            continue;
        }
        const unsigned char* bits = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int x = left + static_cast<int>(column);
            if (x >= 0 && x < font.cell_width && (bits[column / 8] & (0x80 >> (column % 8)))) {
                lines[static_cast<std::size_t>(y)] |= static_cast<std::uint16_t>(0x8000 >> x);
            }
        }
    }
    return lines;
}

bool one_byte_code_in_font(unsigned code) {
    return code <= 0x7F || (code >= 0xA1 && code <= 0xDF);
}

void put_ank(pc98::FontRom& rom, unsigned code, const Glyph16& lines) {
    for (std::size_t line = 0; line < 16; ++line) {
        rom[pc98::FONT_ROM_ANK16 + code * 16 + line] = static_cast<std::uint8_t>(lines[line] >> 8);
    }
    for (std::size_t line = 0; line < 8; ++line) {
        rom[pc98::FONT_ROM_ANK8 + code * 8 + line] =
            static_cast<std::uint8_t>((lines[line * 2] | lines[line * 2 + 1]) >> 8);
    }
}

// A kanji cell: the 16 lines of the left half, then those of the right.
void put_kanji(pc98::FontRom& rom, int j1, int j2, const Glyph16& lines) {
    const std::size_t cell = pc98::font_rom_kanji_offset(j1, j2);
    for (std::size_t line = 0; line < 16; ++line) {
        rom[cell + line] = static_cast<std::uint8_t>(lines[line] >> 8);
        rom[cell + 16 + line] = static_cast<std::uint8_t>(lines[line]);
    }
}

pc98::FontRom build_font_rom(const std::string& kanji_font, const std::string& ank_font) {
    FreeTypeLibrary freetype;
    const BitmapFont kanji = open_font(freetype.library, kanji_font, "JISX0208.1983", 16);
    const BitmapFont ank = open_font(freetype.library, ank_font, "JISX0201.1976", 8);
    pc98::FontRom rom(pc98::FONT_ROM_SIZE);

    for (unsigned code = 0; code < 256; ++code) {
        if (one_byte_code_in_font(code)) {
            put_ank(rom, code, glyph(ank, code));
        }
    }
    for (int j1 = pc98::FONT_ROM_FIRST_ROW; j1 <= pc98::FONT_ROM_LAST_ROW; ++j1) {
        for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
            put_kanji(rom, j1, j2, glyph(kanji, static_cast<unsigned>(j1 << 8 | j2)));
        }
    }
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
        put_kanji(rom, 0x29, cell, glyph(ank, static_cast<unsigned>(cell)));
    }
    for (int cell = 0x21; cell <= 0x5F; ++cell) {
        put_kanji(rom, 0x2A, cell, glyph(ank, static_cast<unsigned>(cell + 0x80)));
    }
    return rom;
}

void write_image(const pc98::FontRom& rom, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: romgen KANJI_FONT ANK_FONT OUTPUT\n");
        return 2;
    }
    try {
        write_image(build_font_rom(argv[1], argv[2]), argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "romgen: %s\n", error.what());
        return 1;
    }
    return 0;
}
