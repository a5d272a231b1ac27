// Picture files of any kind through the command's decoding and on to the
// screen picture, fitted while the rows are decoded: a picture, or a
// refusal naming the file. A PNG the host reads itself must come out as
// libpng's reading gives it, rows or refusal.
#include "host/base/error.h"
#include "host/image/picture.h"
#include "host/image/png_io.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

// Pictures a little larger than the screen still decode in full; larger
// sizes are refused, by the same check as the command's limit, so that
// each input stays quick.
constexpr long FUZZ_PICTURE_PIXELS = 1L << 20;

struct Collected : host::PictureSink {
    host::PictureLayout layout;
    std::vector<std::uint8_t> pixels;
    std::string refusal;

    void begin(const host::PictureLayout& given) override { layout = given; }
    void row(int y, const std::uint8_t* row) override {
        const std::size_t bytes = static_cast<std::size_t>(layout.width) * layout.pixel_bytes();
        pixels.resize(static_cast<std::size_t>(layout.height) * bytes);
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * bytes, row, bytes);
    }
};

Collected decoded(void (*decode)(const host::Bytes&, host::PictureRows&), const host::Bytes& file) {
    Collected picture;
    host::PictureRows rows(picture, "fuzz", FUZZ_PICTURE_PIXELS);
    try {
        decode(file, rows);
    } catch (const host::InputError& error) {
        picture.refusal = error.message();
    }
    return picture;
}

void check_png_readings_agree(const host::Bytes& file) {
    const Collected mine = decoded(host::decode_png, file);
    const Collected libpngs = decoded(host::decode_png_by_libpng, file);
    if (mine.refusal != libpngs.refusal || mine.layout.width != libpngs.layout.width ||
        mine.layout.height != libpngs.layout.height ||
        mine.layout.palette != libpngs.layout.palette || mine.pixels != libpngs.pixels) {
        std::abort();
    }
}

// The file with every whole chunk's CRC made right, so that a change
// inside a chunk reaches the readings instead of failing its check.
host::Bytes with_crcs_mended(host::Bytes file) {
    std::size_t at = 8;
    while (file.size() - at >= 12) {
        const std::uint32_t length = std::uint32_t{file[at]} << 24 |
                                     std::uint32_t{file[at + 1]} << 16 |
                                     std::uint32_t{file[at + 2]} << 8 | file[at + 3];
        if (length > file.size() - at - 12) {
            break;
        }
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, &file[at + 4], length + 4));
        for (int i = 0; i < 4; ++i) {
            file[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        }
        at += 12 + std::size_t{length};
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const host::Bytes file(data, data + size);
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
        check_png_readings_agree(file);
        check_png_readings_agree(with_crcs_mended(file));
    }
    try {
        std::ostringstream notes;
        host::picture_from_file(file, "fuzz", notes, FUZZ_PICTURE_PIXELS);
    } catch (const host::InputError&) {
    }
    return 0;
}
