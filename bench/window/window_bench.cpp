// What every display refresh costs the window while nothing on the screen
// changes: the check that skips composing, against the baseline of copying
// the bytes it compares once.
#include "bench/copy_baseline.h"
#include "host/image/picture.h"
#include "host/output/screen_watch.h"
#include "machine/machine.h"

#include <benchmark/benchmark.h>

namespace {

// The planes, the two halves of text VRAM and the palette.
constexpr std::size_t WATCHED_BYTES = 4 * pc98::PLANE_BYTES + 2 * pc98::TEXT_VRAM_BYTES + 48;

// The built-in picture on the graphics screen and DOS's prompt on the text
// screen, as the window shows them when the program starts.
struct Screen {
    Screen() : door(machine) { host::install_picture(door, host::default_picture()); }
    pc98::Machine machine;
    pc98::HostDoor door;
};

void BM_UnchangedScreenCheck(benchmark::State& state) {
    Screen screen;
    host::ScreenWatch watch;
    watch.take(screen.door);
    for (auto _ : state) {
        benchmark::DoNotOptimize(watch.changed(screen.door));
    }
}
BENCHMARK(BM_UnchangedScreenCheck);

void BM_CopyWatchedBytes(benchmark::State& state) {
    bench::copy_bytes(state, WATCHED_BYTES);
}
BENCHMARK(BM_CopyWatchedBytes);

} // namespace
