#include "tests/support/png_fixtures.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fixtures {
namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

struct Input {
    const Bytes* bytes;
    std::size_t position;
};

void take(png_structp png, png_bytep data, png_size_t length) {
    auto* in = static_cast<Input*>(png_get_io_ptr(png));
    if (in->bytes->size() - in->position < length) {
        png_error(png, "short");
    }
    std::memcpy(data, in->bytes->data() + in->position, length);
    in->position += length;
}

// Rows packed at `bit_depth` bits a sample, `samples` samples a pixel.
std::vector<Bytes> pack_rows(int width, int height, const std::vector<std::uint8_t>& values,
                             int bit_depth, int samples) {
    std::vector<Bytes> rows(static_cast<std::size_t>(height));
    const std::size_t row_samples = static_cast<std::size_t>(width) * samples;
    for (int y = 0; y < height; ++y) {
        Bytes& row = rows[y];
        row.assign((row_samples * bit_depth + 7) / 8, 0);
        for (std::size_t i = 0; i < row_samples; ++i) {
            const std::size_t bit = i * bit_depth;
            row[bit / 8] |=
                static_cast<std::uint8_t>(values[y * row_samples + i] << (8 - bit_depth - bit % 8));
        }
    }
    return rows;
}

// libpng's errors jump back to the setjmp; what the jump must not lose
// lives in the caller's frame.
bool write_png_into(Bytes& out, int width, int height, int bit_depth, int colour_type,
                    const std::vector<png_color>& palette, const std::vector<Bytes>& rows,
                    bool interlaced, int filter) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append, nullptr);
    png_set_check_for_invalid_index(png, 0); // the tests write bad files on purpose too
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX); // and wide ones
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 bit_depth, colour_type, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (filter >= 0) {
        png_set_filter(png, 0, PNG_FILTER_NONE << filter);
    } else if (filter == ANY_FILTER) {
        png_set_filter(png, 0, PNG_ALL_FILTERS);
    }
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    png_write_info(png, info);
    // Every pass takes the rows whole and keeps its own pixels of them.
    for (int pass = png_set_interlace_handling(png); pass > 0; --pass) {
        for (const Bytes& row : rows) {
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

Bytes write_png(int width, int height, int bit_depth, int colour_type,
                const std::vector<Colour>& palette, const std::vector<Bytes>& rows,
                bool interlaced = false, int filter = DEFAULT_FILTER) {
    std::vector<png_color> entries;
    for (const Colour& c : palette) {
        entries.push_back({c.r, c.g, c.b});
    }
    Bytes out;
    return write_png_into(out, width, height, bit_depth, colour_type, entries, rows, interlaced,
                          filter)
               ? out
               : Bytes{};
}

struct ReadState {
    Input input;
    ReadPng result;
    std::vector<Bytes> rows;
};

bool read_png_into(ReadState& state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    ReadPng& result = state.result;
    png_set_read_fn(png, &state.input, take);
    png_read_info(png, info);
    result.width = static_cast<int>(png_get_image_width(png, info));
    result.height = static_cast<int>(png_get_image_height(png, info));
    result.bit_depth = png_get_bit_depth(png, info);
    result.colour_type = png_get_color_type(png, info);
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count)) {
        for (int i = 0; i < count; ++i) {
            result.palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
        }
    }
    png_set_packing(png);
    png_read_update_info(png, info);
    state.rows.assign(static_cast<std::size_t>(result.height), Bytes(png_get_rowbytes(png, info)));
    for (Bytes& row : state.rows) {
        png_read_row(png, row.data(), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

int png_channels_of(const PngShape& shape) {
    switch (shape.colour_type) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    default: return 1;
    }
}

} // namespace

Bytes indexed_png(int width, int height, const std::vector<std::uint8_t>& indices,
                  const std::vector<Colour>& palette, int bit_depth) {
    return write_png(width, height, bit_depth, PNG_COLOR_TYPE_PALETTE, palette,
                     pack_rows(width, height, indices, bit_depth, 1));
}

Bytes rgb_png(int width, int height, const std::vector<std::uint8_t>& rgb, bool interlaced) {
    return write_png(width, height, 8, PNG_COLOR_TYPE_RGB, {}, pack_rows(width, height, rgb, 8, 3),
                     interlaced);
}

Bytes png_file(const PngShape& shape, const std::vector<std::uint8_t>& samples) {
    const int per_pixel = shape.colour_type == PNG_COLOR_TYPE_PALETTE ? 1 : png_channels_of(shape);
    return write_png(shape.width, shape.height, shape.bit_depth, shape.colour_type, shape.palette,
                     pack_rows(shape.width, shape.height, samples, shape.bit_depth, per_pixel),
                     false, shape.filter);
}

ReadPng read_png(const Bytes& file) {
    ReadState state{{&file, 0}, {}, {}};
    if (!read_png_into(state)) {
        return {};
    }
    for (const Bytes& row : state.rows) {
        state.result.pixels.insert(state.result.pixels.end(), row.begin(), row.end());
    }
    return state.result;
}

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

} // namespace fixtures
