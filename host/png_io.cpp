#include "host/png_io.h"

#include "host/error.h"

#include <png.h>

#include <cstring>

namespace host {
namespace {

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
