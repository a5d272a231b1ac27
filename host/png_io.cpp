#include "host/png_io.h"

#include "host/error.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace host {
namespace {

// What the write routines share with libpng's callbacks. It lives in the
// caller's frame, so libpng's error jump never skips its destructor.
struct PngWrite {
    Bytes out;
    std::string error;
};

void write_data(png_structp png, png_bytep data, png_size_t count) {
    Bytes& out = static_cast<PngWrite*>(png_get_io_ptr(png))->out;
    out.insert(out.end(), data, data + count);
}

void flush_data(png_structp) {}

void on_warning(png_structp, png_const_charp) {}

void on_write_error(png_structp png, png_const_charp message) {
    static_cast<PngWrite*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

// The rows of one image and how libpng is to lay them down.
struct PngLayout {
    int width = 0;
    int height = 0;
    int colour_type = 0;
    int bit_depth = 8;
    std::size_t row_bytes = 0;
    const std::uint8_t* pixels = nullptr; // row_bytes a row, packed as the file packs them
    const png_color* palette = nullptr;
    int palette_entries = 0;
};

// Written in one pass into memory. zlib's fastest level with no row
// filter: on a dithered 16-colour photo it packs within 5 % of level 6 in
// 40 % of the time, on flat areas within 1.5 KB; the row filters only
// cost size on 4-bit rows (bench/README.md has the figures).
constexpr int COMPRESSION_LEVEL = 1;
bool run_libpng_write(PngWrite& write, const PngLayout& layout) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &write, on_write_error, on_warning);
    if (!png) {
        write.error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        write.error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &write, write_data, flush_data);
    png_set_compression_level(png, COMPRESSION_LEVEL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
                 static_cast<png_uint_32>(layout.height), layout.bit_depth, layout.colour_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (layout.palette) {
        png_set_PLTE(png, info, layout.palette, layout.palette_entries);
    }
    png_write_info(png, info);
    for (int y = 0; y < layout.height; ++y) {
        png_write_row(png, layout.pixels + static_cast<std::size_t>(y) * layout.row_bytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

Bytes write_with_libpng(const PngLayout& layout) {
    PngWrite write;
    write.out.reserve(layout.row_bytes * static_cast<std::size_t>(layout.height) / 4 + 1024);
    if (!run_libpng_write(write, layout)) {
        throw HostError("cannot encode a PNG: " + write.error);
    }
    return std::move(write.out);
}

} // namespace

Bytes encode_indexed_png(int width, int height, const std::vector<std::uint8_t>& indices,
                         const std::array<Rgb8, 16>& palette) {
    // Two pixels a byte, the left one in the high nibble.
    const std::size_t row_bytes = (static_cast<std::size_t>(width) + 1) / 2;
    Bytes packed(row_bytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = indices.data() + static_cast<std::size_t>(y) * width;
        std::uint8_t* out = packed.data() + static_cast<std::size_t>(y) * row_bytes;
        for (int x = 0; x + 1 < width; x += 2) {
            out[x / 2] = static_cast<std::uint8_t>((in[x] & 15) << 4 | (in[x + 1] & 15));
        }
        if (width % 2) {
            out[width / 2] = static_cast<std::uint8_t>((in[width - 1] & 15) << 4);
        }
    }
    return encode_packed_png(width, height, packed, palette);
}

Bytes encode_packed_png(int width, int height, const Bytes& packed,
                        const std::array<Rgb8, 16>& palette) {
    std::array<png_color, 16> entries;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        entries[i] = {palette[i].r, palette[i].g, palette[i].b};
    }
    const std::size_t row_bytes = (static_cast<std::size_t>(width) + 1) / 2;
    PngLayout layout{width,         height,         PNG_COLOR_TYPE_PALETTE,          4, row_bytes,
                     packed.data(), entries.data(), static_cast<int>(entries.size())};
    return write_with_libpng(layout);
}

Bytes encode_rgb_png(int width, int height, const std::vector<std::uint8_t>& rgb) {
    PngLayout layout{
        width,   height, PNG_COLOR_TYPE_RGB, 8, static_cast<std::size_t>(width) * 3, rgb.data(),
        nullptr, 0};
    return write_with_libpng(layout);
}

} // namespace host
