// One mouse interrupt with motion and the cursor shown, and one at rest,
// against the floor of the moving one's work: copying the 4 x 48 bytes of
// the cursor field out of the planes and back. The ratios are the figures
// to watch.
#include "machine/attach.h"
#include "machine/host_door.h"
#include "machine/machine.h"
#include "mouse/mouse.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t PLANE_BASE[4] = {0xA8000, 0xB0000, 0xB8000, 0xE0000};

void BM_CopyCursorField(benchmark::State& state) {
    // The floor's own copy of the address space, laid out as the machine's.
    std::vector<std::uint8_t> address_space(pc98::MEMORY_SIZE);
    std::uint8_t* memory = address_space.data();
    std::uint8_t save[4][48];
    const std::uint32_t field = 200 * 80 + 40;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k) {
            for (int r = 0; r < 16; ++r) {
                std::memcpy(save[k] + 3 * r, memory + PLANE_BASE[k] + field + 80 * r, 3);
                std::memcpy(memory + PLANE_BASE[k] + field + 80 * r, save[k] + 3 * r, 3);
            }
        }
        benchmark::DoNotOptimize(save);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyCursorField);

// The driver installed on the attached machine with the program's arrow
// shown in the middle of the screen, as the program has it while it waits.
bool show_arrow(benchmark::State& state) {
    mouse_load();
    if (mouse_install() != 0) {
        state.SkipWithError("no mouse");
        return false;
    }
    mouse_set_cursor_form(0, 0, ARROW_CURSOR);
    mouse_set_position(320, 200);
    mouse_set_cursor_color(15);
    mouse_show_cursor(1);
    return true;
}

// Each turn lets one tick of the interface pass with one count of motion,
// alternately right and left, so the cursor is erased and redrawn on every
// interrupt.
void BM_InterruptWithMotionAndCursor(benchmark::State& state) {
    pc98::Machine machine;
    pc98::HostDoor door(machine);
    pc98::Attach attach(machine);
    if (!show_arrow(state)) {
        return;
    }
    const pc98::Time tick = door.mouse_tick_period();
    int direction = 1;
    for (auto _ : state) {
        door.mouse_motion(direction, 0);
        door.pass_time(tick);
        direction = -direction;
    }
    benchmark::DoNotOptimize(mouse_state.x);
}
BENCHMARK(BM_InterruptWithMotionAndCursor);

// The tick of a machine at rest: the cursor shown, nothing moved, so the
// interrupt reads the counts and buttons, finds nothing and acknowledges.
// This is what every tick of a long idle wait costs.
void BM_IdleTick(benchmark::State& state) {
    pc98::Machine machine;
    pc98::HostDoor door(machine);
    pc98::Attach attach(machine);
    if (!show_arrow(state)) {
        return;
    }
    const pc98::Time tick = door.mouse_tick_period();
    for (auto _ : state) {
        door.pass_time(tick);
    }
    benchmark::DoNotOptimize(mouse_state.x);
}
BENCHMARK(BM_IdleTick);

} // namespace

BENCHMARK_MAIN();
