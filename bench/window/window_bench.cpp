// What the window spends on a frame: composing the monitor's picture from
// the machine against the baseline of copying a frame of the same size,
// and the check that decides whether a frame is composed at all.
#include "host/picture.h"
#include "host/screen.h"
#include "host/screen_watch.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// The built-in picture on the graphics screen and DOS's prompt on the text
// screen, as the window shows them when the program starts.
struct Screen {
    Screen() : door(machine) { host::install_picture(door, host::default_picture()); }
    pc98::Machine machine;
    pc98::HostDoor door;
};

void BM_ComposeFrame(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        benchmark::DoNotOptimize(host::render_screen(screen.door));
    }
}
BENCHMARK(BM_ComposeFrame);

// The baseline: one 640 x 400 RGB frame copied.
void BM_CopyFrame(benchmark::State& state) {
    const std::vector<std::uint8_t> frame(host::SCREEN_PIXELS * 3, 0x5A);
    std::vector<std::uint8_t> copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyFrame);

// What every display refresh costs while nothing on the screen changes.
void BM_UnchangedScreenCheck(benchmark::State& state) {
    Screen screen;
    host::ScreenWatch watch;
    watch.take(screen.door);
    for (auto _ : state) {
        benchmark::DoNotOptimize(watch.changed(screen.door));
    }
}
BENCHMARK(BM_UnchangedScreenCheck);

} // namespace
