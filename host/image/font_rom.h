// The character-generator ROM image the machine is built with: by default
// the image tools/romgen made from Debian's Shinonome bitmap fonts when the
// command was built, linked into the command; or a user's own dump.
#pragma once

#include "machine/font_rom_layout.h"

#include <string>

namespace host {

// The image built into the command, for a machine to read where it lies.
pc98::FontRomImage builtin_font_rom_in_place();
// A copy of it, to read or change.
pc98::FontRom builtin_font_rom();

// A user's image; InputError naming the file unless it is FONT_ROM_SIZE
// bytes.
pc98::FontRom load_font_rom(const std::string& path);

} // namespace host
