// The machine at the DOS prompt: what the program finds when it starts.
#include "screen_cells.h"

#include "machine/keyboard_layout.h"
#include "machine/machine.h"

#include <gtest/gtest.h>

using test_support::attr_at;
using test_support::char_at;
using test_support::dos_byte;
using test_support::text_at;

TEST(PowerOn, BiosDataDescribesANormalResolutionMachineWithCharger) {
    pc98::Machine m;
    const pc98::Memory& memory = m.memory();
    EXPECT_EQ(memory.read(0x053C) & 0x80, 0x80);
    EXPECT_EQ(memory.read_word(0, 0x054C) & 0x0006, 0x0006);
    for (std::uint32_t address = 0x0495; address <= 0x0499; ++address) {
        EXPECT_EQ(memory.read(address), 0) << std::hex << address;
    }
    EXPECT_EQ(memory.read(0x0458) & 0x80, 0);
}

TEST(PowerOn, DosWorkAreaIs25LinesWithTheKeyLineShown) {
    pc98::Machine m;
    EXPECT_EQ(dos_byte(m, pc98::DOS_KEY_LINE), 1);
    EXPECT_EQ(dos_byte(m, pc98::DOS_SCROLL_BOTTOM), 23);
    EXPECT_EQ(dos_byte(m, pc98::DOS_LINE_MODE), 1);
    EXPECT_EQ(dos_byte(m, pc98::DOS_CURSOR_ROW), 0);
    EXPECT_EQ(dos_byte(m, pc98::DOS_CURSOR_COLUMN), 2);
    EXPECT_EQ(m.display().state().cursor.offset, 4);
}

TEST(PowerOn, ScreenShowsThePromptAndTheFunctionKeyLine) {
    pc98::Machine m;
    EXPECT_EQ(text_at(m, 1, 1, 3), "A> ");
    EXPECT_EQ(attr_at(m, 1, 1), 0xE1);
    EXPECT_EQ(char_at(m, 40, 12), 0x0020);
    EXPECT_EQ(attr_at(m, 40, 12), 0xE1);

    struct Label {
        int column;
        const char* text;
    };
    const Label labels[] = {
        {4, " C1   "},  {11, " CU   "}, {18, " CA   "}, {25, " S1   "}, {32, " SU   "},
        {42, "VOID  "}, {49, "NWL   "}, {56, "INS   "}, {63, "REP   "}, {70, " ^Z   "},
    };
    for (const auto& label : labels) {
        EXPECT_EQ(text_at(m, label.column, 25, 6), label.text) << label.column;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(attr_at(m, label.column + i, 25), 0xE5) << label.column + i;
        }
    }
    // Between the labels and around them: plain blanks.
    for (int column : {1, 3, 10, 38, 41, 76, 80}) {
        EXPECT_EQ(char_at(m, column, 25), 0x0020) << column;
        EXPECT_EQ(attr_at(m, column, 25), 0xE1) << column;
    }
}

TEST(PowerOn, KeyboardWorkAreaIsEmpty) {
    pc98::Machine m;
    const auto state = m.keyboard().state();
    EXPECT_TRUE(state.waiting.empty());
    for (std::uint8_t group : state.matrix) {
        EXPECT_EQ(group, 0);
    }
    EXPECT_EQ(state.shift, 0);
    EXPECT_EQ(m.memory().read_word(0, pc98::KEY_BUFFER_HEAD), pc98::KEY_BUFFER);
    EXPECT_EQ(m.memory().read_word(0, pc98::KEY_BUFFER_TAIL), pc98::KEY_BUFFER);
}

TEST(PowerOn, ResetPutsBackWhatARunChanged) {
    pc98::Machine m;
    m.keyboard().press(pc98::SCAN_SHIFT);
    m.keyboard().press(0x1D);
    m.memory().write(pc98::linear(pc98::DOS_SEGMENT, pc98::DOS_KEY_LINE), 0);
    m.reset();
    EXPECT_TRUE(m.keyboard().state().waiting.empty());
    EXPECT_EQ(m.keyboard().state().shift, 0);
    EXPECT_EQ(dos_byte(m, pc98::DOS_KEY_LINE), 1);
    EXPECT_EQ(text_at(m, 1, 1, 2), "A>");
}
