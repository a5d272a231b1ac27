// One 60-kanji stamp, double width and height, bold, with shadow, against
// copying the plane bytes that the stamp's merges read and write: every
// merge of every glyph row, shadow and text, reads its row's W + 1 bytes of
// each plane and writes them back. The ratio of the two is the figure.
//
// The stamp's glyph collection alone is measured too: its 3,962 port
// accesses to the character generator (66 a kanji) are fixed by the
// hardware protocol and cost what the machine charges for port access. The
// renderer's own share is measured on its own, drawing glyphs collected
// once: the stamp less the collection gives the same figure, but as the
// small difference of two large times it moves with every change of load.
#include "machine/attach.h"
#include "machine/machine.h"
#include "stamp/glyph.h"
#include "stamp/stamp.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::int16_t X = 16;
constexpr std::int16_t Y = 100;
constexpr int KANJI = 60;
constexpr std::uint16_t PLANES[4] = {0xA800, 0xB000, 0xB800, 0xE000};

// A ROM with ink in every kanji cell, so that every row carries pixels.
pc98::FontRom patterned_rom() {
    pc98::FontRom rom(pc98::FONT_ROM_SIZE);
    for (std::size_t i = 0; i < rom.size(); ++i) {
        rom[i] = static_cast<std::uint8_t>(i * 37 + (i >> 5));
    }
    return rom;
}

// 60 kanji from 889Fh on, all of JIS row 30h.
std::string sixty_kanji() {
    std::string text;
    for (int i = 0; i < KANJI; ++i) {
        text += '\x88';
        text += static_cast<char>(0x9F + i);
    }
    return text;
}

struct Bench {
    pc98::Machine machine{pc98::MachineConfig{patterned_rom(), true}};
    pc98::Attach attach{machine};
};

const StampStyle STYLE{15, STAMP_WEIGHT_BOLD, STAMP_SIZE_DOUBLE, STAMP_SIZE_DOUBLE, 8};

void BM_Stamp60Kanji(benchmark::State& state) {
    Bench bench;
    const std::string text = sixty_kanji();
    for (auto _ : state) {
        stamp_text(X, Y, text.c_str(), &STYLE);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Stamp60Kanji);

void BM_CollectGlyphsOfTheStamp(benchmark::State& state) {
    Bench bench;
    const std::string text = sixty_kanji() + " ";
    GlyphBuffer glyphs;
    for (auto _ : state) {
        benchmark::DoNotOptimize(glyph_collect(text.c_str(), &glyphs));
    }
}
BENCHMARK(BM_CollectGlyphsOfTheStamp);

void BM_RenderGlyphsOfTheStamp(benchmark::State& state) {
    Bench bench;
    const std::string text = sixty_kanji() + " ";
    GlyphBuffer glyphs;
    const std::uint16_t columns = glyph_collect(text.c_str(), &glyphs);
    for (auto _ : state) {
        stamp_glyphs(X, Y, glyphs, columns, &STYLE);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderGlyphsOfTheStamp);

void BM_CopyPlaneBytesOfTheStamp(benchmark::State& state) {
    Bench bench;
    // 60 kanji and the appended space: 121 columns, doubled.
    const int width = 2 * (2 * KANJI + 1);
    std::uint8_t scratch[STAMP_ROW_BYTES];
    for (auto _ : state) {
        for (int r = 0; r < GLYPH_ROWS; ++r) {
            for (int pass = 0; pass < 2; ++pass) { // shadow, then text
                for (int sub = 0; sub < 2; ++sub) {
                    const int row = Y + 2 * r + sub + (pass == 0 ? 1 : 0);
                    const auto offset = static_cast<std::uint16_t>(row * 80 + X / 8);
                    for (std::uint16_t segment : PLANES) {
                        pc98::read_bytes(segment, offset, scratch, width + 1);
                        pc98::write_bytes(segment, offset, scratch, width + 1);
                    }
                }
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyPlaneBytesOfTheStamp);

} // namespace

BENCHMARK_MAIN();
