// The demo session run headless, start to end, against building the font
// ROM alone in the same run: every session builds its ROM first, so the
// ratio tells what the session itself costs beyond that fixed start.
#include "driver/driver.h"
#include "host/font_rom.h"
#include "host/session.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace {

void BM_BuildFontRom(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(host::build_font_rom());
    }
}
BENCHMARK(BM_BuildFontRom)->Unit(benchmark::kMillisecond);

void BM_DemoSession(benchmark::State& state) {
    host::Options options;
    options.headless = true;
    options.script = DEMO_SCRIPT;
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        benchmark::DoNotOptimize(
            host::run_headless(options, {program_load, program_main}, out, err));
    }
}
BENCHMARK(BM_DemoSession)->Unit(benchmark::kMillisecond);

} // namespace
