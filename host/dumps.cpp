#include "host/dumps.h"

#include "host/picture.h"
#include "host/png_io.h"
#include "host/screen.h"

namespace host {
namespace {

constexpr std::size_t TEXT_SCREEN_BYTES = 80 * 25 * 2; // a word for each cell

} // namespace

Bytes dump_planes(const pc98::HostDoor& door) {
    Bytes out;
    out.reserve(4 * pc98::PLANE_BYTES);
    for (int k = 0; k < 4; ++k) {
        const std::span<const std::uint8_t> plane = door.plane(k);
        out.insert(out.end(), plane.begin(), plane.end());
    }
    return out;
}

Bytes dump_text(const pc98::HostDoor& door) {
    const std::span<const std::uint8_t> chars = door.text_chars().first(TEXT_SCREEN_BYTES);
    const std::span<const std::uint8_t> attributes =
        door.text_attributes().first(TEXT_SCREEN_BYTES);
    Bytes out(chars.begin(), chars.end());
    out.insert(out.end(), attributes.begin(), attributes.end());
    return out;
}

Bytes dump_palette(const pc98::HostDoor& door) {
    Bytes out;
    for (const pc98::Grb4& entry : door.palette()) {
        out.push_back(entry.green);
        out.push_back(entry.red);
        out.push_back(entry.blue);
    }
    return out;
}

void write_output(Output output, const std::string& path, const pc98::HostDoor& door) {
    switch (output) {
    case Output::PICTURE:
        write_file_atomically(path, encode_picture_png(screen_picture(door)));
        break;
    case Output::SCREENSHOT:
        write_file_atomically(path,
                              encode_rgb_png(SCREEN_WIDTH, SCREEN_HEIGHT, render_screen(door)));
        break;
    case Output::PLANES: write_file_atomically(path, dump_planes(door)); break;
    case Output::TEXT: write_file_atomically(path, dump_text(door)); break;
    case Output::PALETTE: write_file_atomically(path, dump_palette(door)); break;
    }
}

} // namespace host
