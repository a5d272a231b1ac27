#include "host/image/font_rom.h"

#include "host/base/error.h"
#include "host/base/file_io.h"

// Laid down by builtin_images.S: FONT_ROM_SIZE bytes.
extern "C" const std::uint8_t mojistamp_font_rom[];

namespace host {

pc98::FontRomImage builtin_font_rom_in_place() {
    return pc98::FontRomImage::in_place({mojistamp_font_rom, pc98::FONT_ROM_SIZE});
}

pc98::FontRom builtin_font_rom() {
    return pc98::FontRom(mojistamp_font_rom, mojistamp_font_rom + pc98::FONT_ROM_SIZE);
}

pc98::FontRom load_font_rom(const std::string& path) {
    Bytes image = read_file(path, pc98::FONT_ROM_SIZE);
    if (image.size() != pc98::FONT_ROM_SIZE) {
        throw InputError(path, 0,
                         "a font ROM image is " + std::to_string(pc98::FONT_ROM_SIZE) +
                             " bytes; this file has " + std::to_string(image.size()));
    }
    return image;
}

} // namespace host
