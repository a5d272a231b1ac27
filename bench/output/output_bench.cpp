// The `--out` PNG encoded from the planes, against copying the 128,000
// bytes of packed pixels it holds: on the built-in picture (flat areas, as
// a 16-colour picture has) and on a photo-like picture quantised and
// dithered as the command quantises one.
#include "bench/copy_baseline.h"
#include "bench/photo_like.h"
#include "host/image/picture.h"
#include "host/image/quantise.h"
#include "host/output/dumps.h"
#include "machine/host_door.h"
#include "machine/machine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr std::size_t PACKED_BYTES = 640 * 400 / 2;

struct Screen {
    std::unique_ptr<pc98::Machine> machine;
    std::unique_ptr<pc98::HostDoor> door;
};

Screen screen_of(const std::vector<std::uint8_t>& indices, const pc98::PaletteEntries& palette) {
    Screen screen{std::make_unique<pc98::Machine>(pc98::MachineConfig{}), nullptr};
    screen.door = std::make_unique<pc98::HostDoor>(*screen.machine);
    screen.door->set_picture(indices, palette);
    return screen;
}

Screen builtin_screen() {
    const host::Picture picture = host::default_picture();
    return screen_of(picture.indices, picture.palette);
}

// The photo-like picture, quantised.
Screen photo_screen() {
    const host::Quantised quantised = host::quantise_16(640, 400, bench::photo_like_rgb());
    pc98::PaletteEntries palette;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const host::Rgb8& colour = quantised.palette[i];
        palette[i] = {host::to_4bit(colour.g), host::to_4bit(colour.r), host::to_4bit(colour.b)};
    }
    return screen_of(quantised.indices, palette);
}

// Arg 0: the built-in picture; 1: the dithered photo-like picture.
void BM_EncodeOutPng(benchmark::State& state) {
    const Screen screen = state.range(0) == 0 ? builtin_screen() : photo_screen();
    std::size_t size = 0;
    for (auto _ : state) {
        const host::Bytes png = host::output_bytes(host::Output::PICTURE, *screen.door);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeOutPng)->Arg(0)->Arg(1);

void BM_CopyOutBytes(benchmark::State& state) {
    bench::copy_bytes(state, PACKED_BYTES);
}
BENCHMARK(BM_CopyOutBytes);

} // namespace

BENCHMARK_MAIN();
