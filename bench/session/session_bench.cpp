// Whole headless sessions, each figure machine time per host CPU time
// (the `machine_per_cpu` counter: machine seconds that pass in one CPU
// second), measured as the command runs them: the built-in picture and
// font ROM, the program under a script, the --out PNG at the end.
//
//   DemoSession        examples/demo.script: the panel, three stamps.
//   LongIdle/1         through the option panel, 600 s waiting in the
//                      editor, then an empty line;
//                      idle skipping on. Real time is the baseline: the
//                      goal is 30,000 times faster than real time.
//   LongIdle/0         the same with idle skipping off, side by side.
//   PanelIdle/1        600 s waiting on the option panel's first dialog,
//                      then through the panel and an empty line; idle
//                      skipping on. Goal: 30,000 times real time.
//   PanelIdle/0        the same with idle skipping off.
//   NoIdle             the sessions above without their 600 s wait: what
//                      of their CPU time is not the wait's.
#include "driver/driver.h"
#include "host/image/font_rom.h"
#include "host/image/picture.h"
#include "host/output/dumps.h"
#include "host/script/script.h"
#include "host/script/script_runner.h"
#include "machine/host_door.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The option panel's three dialogs answered with OK (plain white text, no
// shadow), leaving the program at its input line.
constexpr const char* THROUGH_THE_PANEL =
    "wait 500\nclick 376 184\nwait 300\nclick 376 184\nwait 400\n";

std::string demo_script() {
    std::ifstream file(DEMO_SCRIPT);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One session start to end, as the command sets it up and ends it:
// returns the machine time it took.
pc98::Time run_session(const host::Script& script, bool idle_skipping) {
    pc98::MachineConfig config;
    config.font_rom = host::builtin_font_rom_in_place();
    config.idle_skipping = idle_skipping;
    pc98::HostDoor door(std::move(config));
    const host::Picture picture = host::default_picture();
    host::install_picture(door, picture);
    door.set_palette_keeper(picture.palette);
    host::ScriptRunner runner(door, script, 60 * pc98::NS_PER_S);
    runner.start();
    door.run(program_load, program_main);
    benchmark::DoNotOptimize(host::output_bytes(host::Output::PICTURE, door));
    return door.now();
}

void report_machine_time(benchmark::State& state, pc98::Time total) {
    state.counters["machine_per_cpu"] = benchmark::Counter(
        static_cast<double>(total) / pc98::NS_PER_S, benchmark::Counter::kIsRate);
}

// The session again and again, its machine time a rate of the CPU time.
void play(benchmark::State& state, const host::Script& script, bool idle_skipping) {
    pc98::Time total = 0;
    for (auto _ : state) {
        total += run_session(script, idle_skipping);
    }
    report_machine_time(state, total);
}

void BM_DemoSession(benchmark::State& state) {
    play(state, host::parse_script(demo_script(), "demo.script"), true);
}
BENCHMARK(BM_DemoSession)->Unit(benchmark::kMillisecond);

void BM_LongIdle(benchmark::State& state) {
    play(state,
         host::parse_script(std::string(THROUGH_THE_PANEL) + "wait 600000\nkey RETURN\n",
                            "idle.script"),
         state.range(0) != 0);
}
BENCHMARK(BM_LongIdle)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_PanelIdle(benchmark::State& state) {
    play(state,
         host::parse_script("wait 600000\n" + std::string(THROUGH_THE_PANEL) + "key RETURN\n",
                            "panel.script"),
         state.range(0) != 0);
}
BENCHMARK(BM_PanelIdle)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_NoIdle(benchmark::State& state) {
    play(state, host::parse_script(std::string(THROUGH_THE_PANEL) + "key RETURN\n", "short.script"),
         true);
}
BENCHMARK(BM_NoIdle)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
