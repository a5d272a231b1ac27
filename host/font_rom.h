// The character-generator ROM image the machine is built with: by default
// drawn at start-up from Debian's Shinonome bitmap fonts through FreeType,
// or a user's own dump. Nothing is cached on disk.
//
// What the built image holds (machine/font_rom.h has the layout):
//   8 x 16 ANK   codes 00h-7Fh and A1h-DFh from the JIS X 0201 8 x 16 font
//                (5Ch is the yen sign); the other codes blank.
//   8 x 8 ANK    the same codes squeezed from the 8 x 16 glyphs: each line
//                is the OR of two lines.
//   kanji        every JIS X 0208 code of the 16 x 16 font.
//   rows 29h-2Bh the half-width rows, drawn in the left half from the 8 x 16
//                font: 29h cells 21h-7Eh the ASCII characters 21h-7Eh, 2Ah
//                cells 21h-5Fh the katakana A1h-DFh. The font has no set
//                for row 2Bh, which stays blank.
// A glyph the fonts lack reads as blank.
#pragma once

#include "machine/font_rom_layout.h"

#include <string>

namespace host {

inline constexpr const char* KANJI_FONT = "/usr/share/fonts/X11/misc/shnmk16.pcf.gz";
inline constexpr const char* ANK_FONT = "/usr/share/fonts/X11/misc/shnm8x16r.pcf.gz";

// HostError when a font cannot be opened or is not the JIS font it should be.
pc98::FontRom build_font_rom(const std::string& kanji_font = KANJI_FONT,
                             const std::string& ank_font = ANK_FONT);

// A user's image; InputError naming the file unless it is FONT_ROM_SIZE
// bytes.
pc98::FontRom load_font_rom(const std::string& path);

} // namespace host
