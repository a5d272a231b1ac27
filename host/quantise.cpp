#include "host/quantise.h"

#include "host/error.h"
#include "host/shared_library.h"

#include <libimagequant.h>

#include <memory>

// libimagequant spreads its colour search over OpenMP threads, and how the
// work is split changes the rounding of its sums: the result would depend
// on the number of processors. The host runs it on one thread. Declared
// here rather than through <omp.h>, which not every compiler ships.
extern "C" void omp_set_num_threads(int threads);

namespace host {
namespace {

// libimagequant and the OpenMP runtime it brings are opened on the first
// picture that needs quantising: loading them at start-up cost every run
// about 0.9 ms, half of what a run that only prints its version takes.
#define MOJISTAMP_LIQ_FUNCTIONS(F)                                                                 \
    F(liq_attr_create)                                                                             \
    F(liq_attr_destroy)                                                                            \
    F(liq_get_palette)                                                                             \
    F(liq_image_create_rgba)                                                                       \
    F(liq_image_destroy)                                                                           \
    F(liq_image_quantize)                                                                          \
    F(liq_result_destroy)                                                                          \
    F(liq_set_dithering_level)                                                                     \
    F(liq_set_max_colors)                                                                          \
    F(liq_set_min_posterization)                                                                   \
    F(liq_write_remapped_image)                                                                    \
    F(omp_set_num_threads)

struct Liq {
#define MOJISTAMP_LIQ_POINTER(name) decltype(&::name) name = nullptr;
    MOJISTAMP_LIQ_FUNCTIONS(MOJISTAMP_LIQ_POINTER)
#undef MOJISTAMP_LIQ_POINTER
};

Liq open_liq() {
    void* library = open_shared_library("libimagequant.so.0");
    Liq liq;
#define MOJISTAMP_LIQ_FIND(name) find_function(library, #name, "libimagequant", liq.name);
    MOJISTAMP_LIQ_FUNCTIONS(MOJISTAMP_LIQ_FIND)
#undef MOJISTAMP_LIQ_FIND
    return liq;
}

const Liq& imagequant() {
    static const Liq library = open_liq();
    return library;
}

// The palette registers hold 4 bits a component: the library chooses its
// colours at that precision.
constexpr int POSTERIZE_BITS = 4;

struct LiqFree {
    void operator()(liq_attr* p) const { imagequant().liq_attr_destroy(p); }
    void operator()(liq_image* p) const { imagequant().liq_image_destroy(p); }
    void operator()(liq_result* p) const { imagequant().liq_result_destroy(p); }
};

void check(liq_error error) {
    if (error != LIQ_OK) {
        throw HostError("cannot quantise the picture (libimagequant error " +
                        std::to_string(static_cast<int>(error)) + ")");
    }
}

} // namespace

Quantised quantise_16(int width, int height, const std::vector<std::uint8_t>& rgb) {
    imagequant().omp_set_num_threads(1);
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> rgba(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        rgba[i * 4] = rgb[i * 3];
        rgba[i * 4 + 1] = rgb[i * 3 + 1];
        rgba[i * 4 + 2] = rgb[i * 3 + 2];
        rgba[i * 4 + 3] = 255;
    }
    std::unique_ptr<liq_attr, LiqFree> attr(imagequant().liq_attr_create());
    if (!attr) {
        throw HostError("cannot quantise the picture: out of memory");
    }
    check(imagequant().liq_set_max_colors(attr.get(), 16));
    check(imagequant().liq_set_min_posterization(attr.get(), POSTERIZE_BITS));
    std::unique_ptr<liq_image, LiqFree> image(
        imagequant().liq_image_create_rgba(attr.get(), rgba.data(), width, height, 0));
    if (!image) {
        throw HostError("cannot quantise the picture: out of memory");
    }
    liq_result* raw_result = nullptr;
    check(imagequant().liq_image_quantize(image.get(), attr.get(), &raw_result));
    std::unique_ptr<liq_result, LiqFree> result(raw_result);
    check(imagequant().liq_set_dithering_level(result.get(), 1.0f));

    Quantised out;
    out.indices.resize(pixels);
    check(imagequant().liq_write_remapped_image(result.get(), image.get(), out.indices.data(),
                                                pixels));
    const liq_palette* palette = imagequant().liq_get_palette(result.get());
    for (unsigned i = 0; i < palette->count && i < out.palette.size(); ++i) {
        out.palette[i] = {palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
        ++out.count;
    }
    return out;
}

} // namespace host
