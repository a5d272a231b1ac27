// INT 18h: the keyboard and display BIOS as the program calls it.
#include "machine/attach.h"
#include "machine/keyboard_layout.h"
#include "machine/machine.h"

#include <gtest/gtest.h>

namespace {

pc98::Regs bios(std::uint8_t function, std::uint8_t al = 0) {
    pc98::Regs regs;
    regs.set_ah(function);
    regs.set_al(al);
    pc98::int86(0x18, regs);
    return regs;
}

} // namespace

TEST(Int18Keyboard, WaitForKeyIdlesUntilAnEventPressesOne) {
    pc98::Machine m;
    pc98::Attach attach(m);
    const pc98::Time pressed_at = m.clock().now() + 250 * pc98::NS_PER_MS;
    m.clock().schedule(pressed_at, [&m] { m.keyboard().press(0x1E); });
    const pc98::Regs regs = bios(0x00);
    EXPECT_EQ(regs.ax, 0x1E73);
    EXPECT_GE(m.clock().now(), pressed_at);
    EXPECT_TRUE(m.keyboard().buffer_empty());
}

TEST(Int18Keyboard, WaitForKeyWithoutMouseStillWakesOnTheKeyEvent) {
    pc98::Machine m(pc98::MachineConfig{{}, false});
    pc98::Attach attach(m);
    m.clock().schedule(m.clock().now() + pc98::NS_PER_S, [&m] { m.keyboard().put_code(0x82); });
    EXPECT_EQ(bios(0x00).ax, 0x0082);
}

TEST(Int18Keyboard, WaitForKeyWithNothingToComeIsAStall) {
    pc98::Machine m(pc98::MachineConfig{{}, false});
    pc98::Attach attach(m);
    EXPECT_THROW(bios(0x00), pc98::Stalled);
}

TEST(Int18Keyboard, SenseTakesAWaitingKeyOrReportsNone) {
    pc98::Machine m;
    pc98::Attach attach(m);
    pc98::Regs regs = bios(0x05);
    EXPECT_EQ(regs.bh(), 0);
    EXPECT_EQ(regs.ax, 0);

    m.keyboard().press(pc98::SCAN_RETURN);
    regs = bios(0x05);
    EXPECT_EQ(regs.bh(), 1);
    EXPECT_EQ(regs.ax, 0x1C0D);
    EXPECT_EQ(bios(0x05).bh(), 0);
}

TEST(Int18Keyboard, ShiftStatusAndGroupsComeFromMemory) {
    pc98::Machine m;
    pc98::Attach attach(m);
    m.keyboard().press(pc98::SCAN_CTRL);
    m.keyboard().press(pc98::SCAN_SHIFT);
    EXPECT_EQ(bios(0x02).al(), 0x11);
    EXPECT_EQ(bios(0x04, 0x0E).ah(), 0x11); // group 14: SHIFT (70h) bit 0, CTRL (74h) bit 4

    m.keyboard().press(pc98::SCAN_ESC);
    EXPECT_EQ(bios(0x04, 0).ah(), 0x01);

    m.memory().write(pc98::KEY_MATRIX + 6, 0x10); // as if SPACE were held
    EXPECT_EQ(bios(0x04, 6).ah(), 0x10);
    m.memory().write(pc98::SHIFT_BYTE, 0x04);
    EXPECT_EQ(bios(0x02).al(), 0x04);
}

TEST(Int18Keyboard, ResetEmptiesTheBufferAndKeepsHeldKeys) {
    pc98::Machine m;
    pc98::Attach attach(m);
    m.keyboard().press(pc98::SCAN_SHIFT);
    m.keyboard().put_code(0x41);
    m.keyboard().put_code(0x42);
    bios(0x03);
    EXPECT_TRUE(m.keyboard().state().waiting.empty());
    EXPECT_EQ(m.keyboard().state().shift, 0x01);
    m.keyboard().put_code(0x43);
    EXPECT_EQ(bios(0x05).ax, 0x0043);
}

TEST(Int18Display, ServicesSetTheDisplayState) {
    pc98::Machine m;
    pc98::Attach attach(m);
    const pc98::Display::State& display = m.display().state();

    bios(0x0A, 0x01);
    EXPECT_EQ(display.crt_mode, 0x01);
    bios(0x0D);
    EXPECT_FALSE(display.text_on);
    bios(0x0C);
    EXPECT_TRUE(display.text_on);

    pc98::Regs regs;
    regs.set_ah(0x0E);
    regs.dx = 0x0140;
    pc98::int86(0x18, regs);
    EXPECT_EQ(display.text_start, 0x0140);

    regs.set_ah(0x13);
    regs.dx = 16 * 160 + 8 * 2;
    pc98::int86(0x18, regs);
    EXPECT_EQ(display.cursor.offset, 16 * 160 + 8 * 2);

    bios(0x41);
    EXPECT_FALSE(display.graphics_on);
    bios(0x40);
    EXPECT_TRUE(display.graphics_on);

    regs.set_ah(0x42);
    regs.set_ch(0xC0);
    pc98::int86(0x18, regs);
    EXPECT_EQ(display.graphics_area, 0xC0);
    regs.set_ah(0x4A);
    regs.set_ch(0x06);
    pc98::int86(0x18, regs);
    EXPECT_EQ(display.graphics_mode, 0x06);
}

TEST(Int18Display, BlinkSettingHidesTheCursorUntilShown) {
    pc98::Machine m;
    pc98::Attach attach(m);
    const pc98::Display::Cursor& cursor = m.display().state().cursor;
    bios(0x10, 0x01);
    EXPECT_TRUE(cursor.steady);
    EXPECT_FALSE(cursor.shown);
    bios(0x11);
    EXPECT_TRUE(cursor.shown);
    bios(0x10, 0x00);
    EXPECT_FALSE(cursor.steady);
    EXPECT_FALSE(cursor.shown);
    bios(0x11);
    bios(0x12);
    EXPECT_FALSE(cursor.shown);
}
