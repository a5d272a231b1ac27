#include "machine/attach.h"
#include "machine/machine.h"

#include <gtest/gtest.h>

namespace {

TEST(Ports, AnUnknownPortReadsAsTheEmptyBus) {
    pc98::Machine machine;
    pc98::Attach attach(machine);
    EXPECT_EQ(pc98::inportb(0x1234), 0xFF);
    pc98::outportb(0x1234, 0x00);
    EXPECT_EQ(pc98::inportb(0x1234), 0xFF);
}

TEST(Ports, EveryAccessTakesMachineTime) {
    pc98::Machine machine;
    pc98::Attach attach(machine);
    const pc98::Time before = machine.clock().now();
    pc98::inportb(0xA0);
    pc98::outportb(0x5F, 0);
    EXPECT_EQ(machine.clock().now() - before, 2 * pc98::PORT_ACCESS_TIME);
}

// The driver's probe writes a test byte and reads it back: only an output
// port of a fitted interface gives it back.
TEST(BusMouse, AnOutputPortReadsBackOnlyWhenTheInterfaceIsFitted) {
    for (bool present : {true, false}) {
        pc98::Machine machine(pc98::MachineConfig{{}, present});
        pc98::Attach attach(machine);
        pc98::outportb(pc98::BusMouse::PORT_CONTROL, 0x90);
        pc98::outportb(pc98::BusMouse::PORT_C, 0x5A);
        EXPECT_EQ(pc98::inportb(pc98::BusMouse::PORT_C), present ? 0x5A : 0xFF);
        EXPECT_NE(pc98::inportb(pc98::BusMouse::PORT_A), 0x5A);
    }
}

std::uint8_t read_nibble(std::uint8_t select) {
    pc98::outportb(pc98::BusMouse::PORT_C, select);
    return pc98::inportb(pc98::BusMouse::PORT_A) & 0x0F;
}

TEST(BusMouse, AReadingLatchesAtMost127CountsAndLeavesTheRest) {
    pc98::Machine machine;
    pc98::Attach attach(machine);
    pc98::outportb(pc98::BusMouse::PORT_CONTROL, 0x90);
    machine.bus_mouse().add_motion(300, -2);

    const auto x = static_cast<std::int8_t>(read_nibble(0x90) | (read_nibble(0xB0) << 4));
    const auto y = static_cast<std::int8_t>(read_nibble(0xD0) | (read_nibble(0xF0) << 4));
    EXPECT_EQ(x, 127);
    EXPECT_EQ(y, -2);
    EXPECT_EQ(machine.bus_mouse().state().pending_x, 173);
    EXPECT_EQ(machine.bus_mouse().state().pending_y, 0);
}

TEST(BusMouse, ButtonsReadLowWhenPressed) {
    pc98::Machine machine;
    pc98::Attach attach(machine);
    pc98::outportb(pc98::BusMouse::PORT_CONTROL, 0x90);
    pc98::outportb(pc98::BusMouse::PORT_C, 0x10);
    EXPECT_EQ(pc98::inportb(pc98::BusMouse::PORT_A) & 0xA0, 0xA0);
    machine.bus_mouse().set_buttons(true, false);
    EXPECT_EQ(pc98::inportb(pc98::BusMouse::PORT_A) & 0xA0, 0x20);
    machine.bus_mouse().set_buttons(false, true);
    EXPECT_EQ(pc98::inportb(pc98::BusMouse::PORT_A) & 0xA0, 0x80);
}

TEST(BusMouse, BitSetResetWordsChangeOnePortCBit) {
    pc98::Machine machine;
    pc98::Attach attach(machine);
    pc98::outportb(pc98::BusMouse::PORT_CONTROL, 0x90);
    pc98::outportb(pc98::BusMouse::PORT_CONTROL, 0x09);
    EXPECT_EQ(pc98::inportb(pc98::BusMouse::PORT_C), 0x10);
    EXPECT_FALSE(machine.bus_mouse().interrupt_enabled());
    pc98::outportb(pc98::BusMouse::PORT_CONTROL, 0x08);
    EXPECT_TRUE(machine.bus_mouse().interrupt_enabled());
}

pc98::FontRom rom_with_marks() {
    pc98::FontRom rom(pc98::FONT_ROM_SIZE, 0);
    rom[pc98::FONT_ROM_ANK16 + 0x41 * 16 + 3] = 0x1C;             // 'A', line 3
    rom[pc98::font_rom_kanji_offset(0x30, 0x21) + 5] = 0x81;      // 亜 left, line 5
    rom[pc98::font_rom_kanji_offset(0x30, 0x21) + 16 + 5] = 0x42; // 亜 right, line 5
    rom[pc98::font_rom_kanji_offset(0x29, 0x41) + 16 + 5] = 0xFF; // half-width row: unseen
    return rom;
}

std::uint8_t cg_read(std::uint8_t second, std::uint8_t first, std::uint8_t line) {
    pc98::outportb(0xA1, second);
    pc98::outportb(0xA3, first);
    pc98::outportb(0xA5, line);
    return pc98::inportb(0xA9);
}

TEST(CharacterGenerator, ReadsTheRomThroughItsPortWindow) {
    pc98::Machine machine(pc98::MachineConfig{rom_with_marks(), true});
    pc98::Attach attach(machine);
    EXPECT_EQ(cg_read(0x00, 0x41, 0x23), 0x1C);
    EXPECT_EQ(cg_read(0x21, 0x10, 0x25), 0x81);
    EXPECT_EQ(cg_read(0x21, 0x10, 0x05), 0x42);
    EXPECT_EQ(cg_read(0x41, 0x09, 0x05), 0x00);
    EXPECT_EQ(cg_read(0x21, 0x70, 0x25), 0x00); // row 90h: past the ROM
}

TEST(Display, StatusShowsVerticalSyncOncePerFrame) {
    pc98::Machine machine;
    const pc98::Display& display = machine.display();
    int retraces = 0;
    bool before = false;
    for (pc98::Time t = 0; t < 10 * pc98::FRAME_PERIOD; t += 100 * pc98::NS_PER_US) {
        const bool now = display.read_gdc_status(t) & 0x20;
        retraces += now && !before;
        before = now;
        EXPECT_EQ(display.read_gdc_status(t) & 0x0C, 0x04); // FIFO empty, not drawing
    }
    EXPECT_EQ(retraces, 10);
}

TEST(Palette, TakesGreenRedBlueOfTheSelectedEntry) {
    pc98::Machine machine;
    pc98::Attach attach(machine);
    pc98::outportb(0xA8, 5);
    pc98::outportb(0xAA, 0x1F);
    pc98::outportb(0xAC, 3);
    pc98::outportb(0xAE, 9);
    const pc98::Grb4 entry = machine.palette().state().entries[5];
    EXPECT_EQ(entry.green, 15);
    EXPECT_EQ(entry.red, 3);
    EXPECT_EQ(entry.blue, 9);
}

} // namespace
