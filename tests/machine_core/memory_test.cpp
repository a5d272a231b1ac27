#include "machine/attach.h"
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(Memory, SegmentOffsetWrapsAtOneMegabyte) {
    pc98::Machine machine;
    pc98::Attach attach(machine);
    pc98::pokeb(0xFFFF, 0x0010, 0x5A); // FFFF0h + 10h = 100000h, which is 0
    EXPECT_EQ(machine.memory().read(0), 0x5A);
}

TEST(Memory, WordsWrapInsideTheirSegment) {
    pc98::Machine machine;
    pc98::Attach attach(machine);
    pc98::pokew(0x2000, 0xFFFF, 0xBEEF);
    EXPECT_EQ(machine.memory().read(0x2FFFF), 0xEF);
    EXPECT_EQ(machine.memory().read(0x20000), 0xBE);
    EXPECT_EQ(pc98::peekw(0x2000, 0xFFFF), 0xBEEF);
}

TEST(Memory, BlocksWrapAtTheSegmentEndAndAtOneMegabyte) {
    pc98::Machine machine;
    pc98::Attach attach(machine);
    const std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};

    pc98::write_bytes(0x3000, 0xFFFE, bytes.data(), bytes.size());
    EXPECT_EQ(machine.memory().read(0x3FFFE), 1);
    EXPECT_EQ(machine.memory().read(0x3FFFF), 2);
    EXPECT_EQ(machine.memory().read(0x30000), 3);
    EXPECT_EQ(machine.memory().read(0x30001), 4);

    pc98::write_bytes(0xFFFF, 0x000E, bytes.data(), bytes.size());
    EXPECT_EQ(machine.memory().read(0xFFFFE), 1);
    EXPECT_EQ(machine.memory().read(0xFFFFF), 2);
    EXPECT_EQ(machine.memory().read(0x00000), 3);

    std::array<std::uint8_t, 4> back{};
    pc98::read_bytes(0x3000, 0xFFFE, back.data(), back.size());
    EXPECT_EQ(back, bytes);
}

} // namespace
