// The key-state reader against the keyboard BIOS's work area: the matrix at
// 0000:052Ah, the shift byte at 0000:053Ah and the key buffer at 0502h.
#include "mouse_support.h"

#include "mouse/key_state.h"

#include <utility>
#include <vector>

namespace {

constexpr std::uint16_t MATRIX = 0x052A;
constexpr std::uint16_t SHIFT_BYTE = 0x053A;
constexpr std::uint8_t SHIFT = 0x01;
constexpr std::uint8_t CTRL = 0x10;

// A key word entered as the keyboard interrupt enters it: at the write
// pointer (0526h), which then moves on, wrapping from 0522h to 0502h.
void put_key(std::uint16_t key) {
    const std::uint16_t tail = pc98::peekw(0, 0x0526);
    pc98::pokew(0, tail, key);
    pc98::pokew(0, 0x0526, static_cast<std::uint16_t>(tail + 2 == 0x0522 ? 0x0502 : tail + 2));
    pc98::pokeb(0, 0x0528, static_cast<std::uint8_t>(pc98::peekb(0, 0x0528) + 1));
}

int keys_waiting() {
    return pc98::peekb(0, 0x0528);
}

void hold(std::uint8_t shift, const std::vector<std::pair<int, std::uint8_t>>& groups) {
    for (int g = 0; g < 16; ++g) {
        pc98::pokeb(0, static_cast<std::uint16_t>(MATRIX + g), 0);
    }
    for (const auto& [group, bits] : groups) {
        pc98::pokeb(0, static_cast<std::uint16_t>(MATRIX + group), bits);
    }
    pc98::pokeb(0, SHIFT_BYTE, shift);
}

TEST_F(MouseTest, SenseReportsTheKeysHeldNow) {
    struct Case {
        const char* name;
        std::int16_t mode;
        std::uint8_t shift;
        std::vector<std::pair<int, std::uint8_t>> groups;
        std::uint16_t want;
    };
    const Case cases[] = {
        {"nothing held", 1, 0, {}, 0x0000},
        {"escape alone", 1, 0, {{0, 0x01}}, 0x0004},
        {"escape with shift", 1, SHIFT, {{0, 0x01}}, 0x000C},
        {"up and right", 1, 0, {{7, 0x14}}, 0x0900},
        {"delete is tab and back space", 1, 0, {{7, 0x02}}, 0x0030},
        {"space, return, tab, back space, insert",
         1,
         0,
         {{6, 0x10}, {3, 0x10}, {1, 0xC0}, {7, 0x01}},
         0x0073},
        {"X and Z", 1, 0, {{5, 0x06}}, 0x0003},
        {"keypad 8, 4, 6, 2", 1, 0, {{8, 0x48}, {9, 0x09}}, 0x0F00},
        {"CTRL with E", 1, CTRL, {{2, 0x04}}, 0x0100},
        {"CTRL with X replaces escape and X", 1, CTRL, {{5, 0x04}, {0, 0x01}}, 0x0200},
        {"CTRL with X, then S and D still add", 1, CTRL, {{5, 0x04}, {3, 0xC0}, {2, 0x04}}, 0x0E00},
        {"X without CTRL is an action", 1, 0, {{5, 0x04}}, 0x0001},
        {"no letters: X, Z and the keypad left out", 9, 0, {{5, 0x06}, {8, 0x48}, {9, 0x09}}, 0},
        {"no letters: CTRL with X still down", 9, CTRL, {{5, 0x04}}, 0x0200},
        {"no letters: space, return and cursor keys",
         9,
         0,
         {{6, 0x10}, {3, 0x10}, {7, 0x3C}},
         0x0F03},
    };
    for (const Case& c : cases) {
        hold(c.shift, c.groups);
        EXPECT_EQ(key_state_read(c.mode), c.want) << c.name;
    }
}

TEST_F(MouseTest, SenseLeavesTheKeyBufferAlone) {
    put_key(0x001B);
    hold(0, {{0, 0x01}});
    EXPECT_EQ(key_state_read(KEY_MODE_SENSE), KEY_EV_ESCAPE);
    EXPECT_EQ(keys_waiting(), 1);
}

TEST_F(MouseTest, WaitModeMapsOneKey) {
    struct Case {
        const char* name;
        std::int16_t mode;
        std::uint8_t shift;
        std::uint16_t key;
        std::uint16_t want;
    };
    const Case cases[] = {
        {"x", 0, 0, 0x2A78, 0x0001},
        {"X with shift: the match drops the shift bit", 0, SHIFT, 0x2A58, 0x0001},
        {"unmapped key with shift", 0, SHIFT, 0x1071, 0x0008},
        {"z", 0, 0, 0x297A, 0x0002},
        {"return", 0, 0, 0x1C0D, 0x0002},
        {"space", 0, 0, 0x3420, 0x0001},
        {"escape", 0, 0, 0x001B, 0x0004},
        {"cursor down", 0, 0, 0x3D00, 0x0200},
        {"insert", 0, 0, 0x3800, 0x0040},
        {"delete", 0, 0, 0x3900, 0x0030},
        {"digit 8", 0, 0, 0x0938, 0x0100},
        {"keypad 4", 0, 0, 0x4634, 0x0400},
        {"digit 8 without letters", 8, 0, 0x0938, 0x0000},
        {"x without letters", 8, 0, 0x2A78, 0x0000},
        {"CTRL with X", 0, CTRL, 0x2A18, 0x0200},
        {"CTRL with D", 8, CTRL, 0x1F04, 0x0800},
        {"control code without CTRL held", 0, 0, 0x2A18, 0x0000},
    };
    for (const Case& c : cases) {
        hold(c.shift, {});
        put_key(c.key);
        EXPECT_EQ(key_state_read(c.mode), c.want) << c.name;
        EXPECT_EQ(keys_waiting(), 0) << c.name << ": the key is taken";
    }
}

TEST_F(MouseTest, PollReportsAKeyOnlyAfterAPollWithout) {
    hold(0, {});
    put_key(0x1C0D);
    EXPECT_EQ(key_state_read(KEY_MODE_POLL), 0) << "the first key after load is swallowed";
    EXPECT_EQ(keys_waiting(), 0);
    EXPECT_EQ(key_state_read(KEY_MODE_POLL), 0);
    put_key(0x1C0D);
    EXPECT_EQ(key_state_read(KEY_MODE_POLL), KEY_EV_ACTION2);

    // A held key repeating: 200 more are taken silently, the next reported.
    for (int i = 0; i < 200; ++i) {
        put_key(0x1C0D);
        ASSERT_EQ(key_state_read(KEY_MODE_POLL), 0) << "repeat " << i;
    }
    put_key(0x1C0D);
    EXPECT_EQ(key_state_read(KEY_MODE_POLL), KEY_EV_ACTION2);

    // A wait in between starts the count again; modes 4..7 and 11 poll too.
    put_key(0x001B);
    EXPECT_EQ(key_state_read(KEY_MODE_WAIT), KEY_EV_ESCAPE);
    put_key(0x2A78);
    EXPECT_EQ(key_state_read(7), 0);
    EXPECT_EQ(key_state_read(11), 0);
    put_key(0x2A78);
    EXPECT_EQ(key_state_read(11), 0) << "no letters";
    EXPECT_EQ(key_state_read(4), 0);
    put_key(0x2A78);
    EXPECT_EQ(key_state_read(4), KEY_EV_ACTION1);
}

TEST_F(MouseTest, ResetModeEmptiesTheBufferAndReturnsZero) {
    hold(SHIFT, {{0, 0x01}});
    put_key(0x001B);
    EXPECT_EQ(key_state_read(KEY_MODE_RESET), 0);
    EXPECT_EQ(keys_waiting(), 0);
}

} // namespace
