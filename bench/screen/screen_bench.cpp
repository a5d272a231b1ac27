// The monitor's picture composed from the planes, the palette and a full
// text screen, against copying a frame of the same size: the floor of any
// composition, which must at least write every byte once.
#include "bench/copy_baseline.h"
#include "host/image/font_rom.h"
#include "host/output/screen.h"
#include "machine/host_door.h"
#include "machine/machine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr std::size_t FRAME_BYTES = 640 * 400 * sizeof(std::uint32_t);

// A busy picture under the text screen: `text_rows` rows from the top in
// use, kanji and letters in turn with a few attributes, the other rows
// blank.
struct Screen {
    std::unique_ptr<pc98::Machine> machine;
    std::unique_ptr<pc98::HostDoor> door;
};

Screen screen_with_text(int text_rows) {
    pc98::MachineConfig config;
    config.font_rom = host::builtin_font_rom();
    Screen screen{std::make_unique<pc98::Machine>(std::move(config)), nullptr};
    screen.door = std::make_unique<pc98::HostDoor>(*screen.machine);
    std::vector<std::uint8_t> indices(640 * 400);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<std::uint8_t>((i * 7 + i / 640 * 3 + (i >> 9)) & 15);
    }
    pc98::PaletteEntries palette;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(15 - i),
                      static_cast<std::uint8_t>(i / 2)};
    }
    screen.door->set_picture(indices, palette);
    // The text screen as a program writes it.
    pc98::Memory& memory = screen.machine->memory();
    for (std::uint16_t cell = 0; cell < 80 * 25; ++cell) {
        memory.write_word(pc98::TEXT_CHAR_SEGMENT, cell * 2, ' ');
        memory.write_word(pc98::TEXT_ATTR_SEGMENT, cell * 2, 0xE1);
    }
    for (std::uint16_t cell = 0; cell < 80 * text_rows; cell += 4) {
        const std::uint16_t offset = cell * 2;
        memory.write_word(pc98::TEXT_CHAR_SEGMENT, offset, 0x2110); // 亜, left half
        memory.write_word(pc98::TEXT_CHAR_SEGMENT, offset + 2, 0x21 | 0x90);
        memory.write_word(pc98::TEXT_CHAR_SEGMENT, offset + 4, 'A');
        memory.write_word(pc98::TEXT_CHAR_SEGMENT, offset + 6, 'z');
        for (std::uint16_t k = 0; k < 8; k += 2) {
            memory.write_word(pc98::TEXT_ATTR_SEGMENT, offset + k,
                              (cell / 4) % 3 == 0 ? 0xE5 : 0x41 | (k << 4));
        }
    }
    return screen;
}

// Arg: text rows in use; 3 is the editor's screen (two input lines and the
// key labels), 25 every cell.
void BM_ComposeFrame(benchmark::State& state) {
    const Screen screen = screen_with_text(static_cast<int>(state.range(0)));
    host::Frame frame;
    for (auto _ : state) {
        host::render_screen(*screen.door, frame);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComposeFrame)->Arg(0)->Arg(3)->Arg(25);

void BM_CopyFrame(benchmark::State& state) {
    bench::copy_bytes(state, FRAME_BYTES);
}
BENCHMARK(BM_CopyFrame);

} // namespace

BENCHMARK_MAIN();
