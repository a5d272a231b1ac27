// A PNG decoded by the host's own reading of the common files against the
// same file through libpng alone, in the same run: a 640 x 400 photo-like
// RGB picture as ImageMagick and libpng write one (each row with the
// filter libpng finds best, most of them Paeth), and the built-in picture
// as `--out` writes it (4-bit indexed).
#include "bench/photo_like.h"
#include "host/image/picture.h"
#include "host/image/png_io.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <vector>

namespace {

struct Nothing : host::PictureSink {
    std::size_t sum = 0;
    void begin(const host::PictureLayout&) override {}
    void row(int, const std::uint8_t* pixels) override { sum += pixels[0]; }
};

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<host::Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

bool write_rgb_png(host::Bytes& out, const std::vector<std::uint8_t>& rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, 640, 400, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_ALL_FILTERS);
    png_write_info(png, info);
    for (int y = 0; y < 400; ++y) {
        png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * 640 * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The photo-like picture as an 8-bit RGB PNG.
host::Bytes photo_png() {
    host::Bytes file;
    write_rgb_png(file, bench::photo_like_rgb());
    return file;
}

// Two indices a byte, as `--out` packs them.
host::Bytes builtin_png() {
    const host::Picture picture = host::default_picture();
    host::Bytes packed(picture.indices.size() / 2);
    for (std::size_t i = 0; i < packed.size(); ++i) {
        packed[i] =
            static_cast<std::uint8_t>(picture.indices[i * 2] << 4 | picture.indices[i * 2 + 1]);
    }
    std::array<host::Rgb8, 16> palette{};
    for (std::size_t i = 0; i < 16; ++i) {
        const pc98::Grb4 entry = picture.palette[i];
        palette[i] = {static_cast<std::uint8_t>(entry.red * 17),
                      static_cast<std::uint8_t>(entry.green * 17),
                      static_cast<std::uint8_t>(entry.blue * 17)};
    }
    return host::encode_packed_png(640, 400, packed, palette);
}

void decode(benchmark::State& state, const host::Bytes& file,
            void (*decoder)(const host::Bytes&, host::PictureRows&)) {
    for (auto _ : state) {
        Nothing sink;
        host::PictureRows rows(sink, "bench", host::MAX_PICTURE_PIXELS);
        decoder(file, rows);
        benchmark::DoNotOptimize(sink.sum);
    }
}

const host::Bytes& photo() {
    static const host::Bytes file = photo_png();
    return file;
}

const host::Bytes& builtin() {
    static const host::Bytes file = builtin_png();
    return file;
}

void BM_PhotoPngDirect(benchmark::State& state) {
    decode(state, photo(), host::decode_png);
}
void BM_PhotoPngLibpng(benchmark::State& state) {
    decode(state, photo(), host::decode_png_by_libpng);
}
void BM_BuiltinPngDirect(benchmark::State& state) {
    decode(state, builtin(), host::decode_png);
}
void BM_BuiltinPngLibpng(benchmark::State& state) {
    decode(state, builtin(), host::decode_png_by_libpng);
}

BENCHMARK(BM_PhotoPngDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhotoPngLibpng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuiltinPngDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuiltinPngLibpng)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
