#include "host/png_io.h"

#include "host/error.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace host {
namespace {

// What the read routines share with libpng's callbacks. It lives in the
// caller's frame, so libpng's error jump never skips its destructor.
struct PngRead {
    const Bytes* file = nullptr;
    std::size_t position = 0;
    std::string error;
    int width = 0;
    int height = 0;
    int channels = 0; // 1: palette indices, 3: RGB, 4: RGBA
    std::vector<Rgb8> palette;
    Bytes raw;
    std::vector<png_bytep> rows;
};

void read_data(png_structp png, png_bytep out, png_size_t count) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (read->file->size() - read->position < count) {
        png_error(png, "the file ends too soon");
    }
    std::memcpy(out, read->file->data() + read->position, count);
    read->position += count;
}

void on_error(png_structp png, png_const_charp message) {
    static_cast<PngRead*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Asks libpng for palette indices (a palette of at most 16 entries) or for
// 8-bit RGB with or without alpha.
void choose_transforms(png_structp png, png_infop info, PngRead& read) {
    const int colour_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    png_colorp entries = nullptr;
    int count = 0;
    if (colour_type == PNG_COLOR_TYPE_PALETTE &&
        png_get_PLTE(png, info, &entries, &count) == PNG_INFO_PLTE &&
        static_cast<std::size_t>(count) <= MAX_KEPT_PALETTE) {
        for (int i = 0; i < count; ++i) {
            read.palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
        }
        png_set_packing(png);
        return;
    }
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colour_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    png_set_strip_16(png);
}

// libpng reports errors by a long jump back into this function. Its own
// locals are all set before the jump point and never changed after it;
// everything else lives in `read`.
bool run_libpng(PngRead& read) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, on_error, on_warning);
    if (!png) {
        read.error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        read.error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &read, read_data);
    png_set_user_limits(png, MAX_PICTURE_SIDE, MAX_PICTURE_SIDE);
    png_read_info(png, info);
    read.width = static_cast<int>(png_get_image_width(png, info));
    read.height = static_cast<int>(png_get_image_height(png, info));
    if (static_cast<long>(read.width) * read.height > MAX_PICTURE_PIXELS) {
        png_error(png, "the picture is too large");
    }
    choose_transforms(png, info, read);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    read.channels = png_get_channels(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    read.raw.resize(row_bytes * static_cast<std::size_t>(read.height));
    read.rows.resize(static_cast<std::size_t>(read.height));
    for (std::size_t y = 0; y < read.rows.size(); ++y) {
        read.rows[y] = read.raw.data() + y * row_bytes;
    }
    png_read_image(png, read.rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Alpha composed over black, as the picture would show on a black screen.
std::uint8_t over_black(std::uint8_t value, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((value * alpha + 127) / 255);
}

Bytes to_rgb(const PngRead& read) {
    const std::size_t pixels = static_cast<std::size_t>(read.width) * read.height;
    if (read.channels == 3) {
        return Bytes(read.raw.begin(), read.raw.begin() + static_cast<long>(pixels * 3));
    }
    Bytes rgb(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = &read.raw[i * 4];
        for (int c = 0; c < 3; ++c) {
            rgb[i * 3 + c] = over_black(p[c], p[3]);
        }
    }
    return rgb;
}

Bytes write_with_libpng(png_image& image, const void* buffer, const void* colormap) {
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, buffer, 0, colormap)) {
        throw HostError(std::string("cannot encode a PNG: ") + image.message);
    }
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, buffer, 0, colormap)) {
        throw HostError(std::string("cannot encode a PNG: ") + image.message);
    }
    out.resize(size);
    png_image_free(&image);
    return out;
}

png_image image_header(int width, int height, png_uint_32 format) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    return image;
}

} // namespace

Image decode_png(const Bytes& file, const std::string& name) {
    PngRead read;
    read.file = &file;
    if (!run_libpng(read)) {
        throw InputError(name, 0, "cannot decode the PNG: " + read.error);
    }
    Image image;
    image.width = read.width;
    image.height = read.height;
    if (read.channels == 1) {
        image.palette = read.palette;
        image.pixels = read.raw;
        image.pixels.resize(static_cast<std::size_t>(read.width) * read.height);
        for (std::uint8_t index : image.pixels) {
            if (index >= image.palette.size()) {
                throw InputError(name, 0,
                                 "a pixel has index " + std::to_string(index) +
                                     " but the palette has " +
                                     std::to_string(image.palette.size()) + " entries");
            }
        }
    } else {
        image.pixels = to_rgb(read);
    }
    return image;
}

Bytes encode_indexed_png(int width, int height, const std::vector<std::uint8_t>& indices,
                         const std::array<Rgb8, 16>& palette) {
    png_image image = image_header(width, height, PNG_FORMAT_RGB_COLORMAP);
    image.colormap_entries = 16;
    std::array<std::uint8_t, 48> colormap{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colormap[i * 3] = palette[i].r;
        colormap[i * 3 + 1] = palette[i].g;
        colormap[i * 3 + 2] = palette[i].b;
    }
    return write_with_libpng(image, indices.data(), colormap.data());
}

Bytes encode_rgb_png(int width, int height, const std::vector<std::uint8_t>& rgb) {
    png_image image = image_header(width, height, PNG_FORMAT_RGB);
    return write_with_libpng(image, rgb.data(), nullptr);
}

} // namespace host
