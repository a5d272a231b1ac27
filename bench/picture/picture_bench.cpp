// A PNG decoded by the host's own reading of the common files against the
// same file through libpng alone, in the same run: a 640 x 400 photo-like
// RGB picture as ImageMagick and libpng write one (each row with the
// filter libpng finds best, most of them Paeth), and the built-in picture
// as `--out` writes it (4-bit indexed).
#include "bench/photo_like.h"
#include "host/image/picture.h"
#include "host/image/png_io.h"
#include "tests/support/picture_png.h"
#include "tests/support/png_fixtures.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Nothing : host::PictureSink {
    std::size_t sum = 0;
    void begin(const host::PictureLayout&) override {}
    void row(int, const std::uint8_t* pixels) override { sum += pixels[0]; }
};

host::Bytes photo_png() {
    fixtures::PngShape shape; // 8-bit RGB, each row with the filter libpng finds best
    shape.width = 640;
    shape.height = 400;
    return fixtures::png_file(shape, bench::photo_like_rgb());
}

// Two indices a byte, as `--out` packs them.
host::Bytes builtin_png() {
    return test_support::encode_picture_png(host::default_picture());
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
