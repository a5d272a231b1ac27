// The keyboard device: key buffer, matrix and shift byte kept in step, the
// PC-9801 layout, typematic repeat.
#include "machine/keyboard.h"
#include "machine/keyboard_layout.h"
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint8_t SCAN_A = 0x1D;
constexpr std::uint8_t SCAN_C = 0x2B;
constexpr std::uint8_t SCAN_S = 0x1E;
constexpr std::uint8_t SCAN_1 = 0x01;
constexpr std::uint8_t SCAN_3 = 0x03;

bool matrix_bit(const pc98::Keyboard::State& state, std::uint8_t scan) {
    return state.matrix[scan / 8] & (1u << (scan % 8));
}

} // namespace

// Keys pressed in order under held shift-type keys: what each one enters.
TEST(Keyboard, PressEntersTheCodeOfTheShiftState) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> held; // shift-type keys held first
        std::uint8_t scan;
        std::vector<std::uint16_t> entered;
    };
    const Case cases[] = {
        {"plain letter", {}, SCAN_A, {0x1D61}},
        {"SHIFT letter", {pc98::SCAN_SHIFT}, SCAN_A, {0x1D41}},
        {"CAPS letter", {pc98::SCAN_CAPS}, SCAN_A, {0x1D41}},
        {"CAPS and SHIFT letter", {pc98::SCAN_CAPS, pc98::SCAN_SHIFT}, SCAN_A, {0x1D61}},
        {"CAPS leaves digits", {pc98::SCAN_CAPS}, SCAN_1, {0x0131}},
        {"SHIFT digit", {pc98::SCAN_SHIFT}, SCAN_1, {0x0121}},
        {"CTRL letter", {pc98::SCAN_CTRL}, SCAN_C, {0x2B03}},
        {"CTRL S", {pc98::SCAN_CTRL}, SCAN_S, {0x1E13}},
        {"CTRL @", {pc98::SCAN_CTRL}, 0x1A, {0x1A00}},
        {"CTRL digit types nothing", {pc98::SCAN_CTRL}, SCAN_1, {}},
        {"KANA letter", {pc98::SCAN_KANA}, SCAN_A, {0x1DC1}},
        {"KANA over CAPS", {pc98::SCAN_KANA, pc98::SCAN_CAPS}, SCAN_A, {0x1DC1}},
        {"KANA SHIFT small a", {pc98::SCAN_KANA, pc98::SCAN_SHIFT}, SCAN_3, {0x03A7}},
        {"KANA digit", {pc98::SCAN_KANA}, SCAN_3, {0x03B1}},
        {"GRPH", {pc98::SCAN_GRPH}, 0x29, {0x2980}},
        {"the _ key alone types nothing", {}, 0x33, {}},
        {"SHIFT _", {pc98::SCAN_SHIFT}, 0x33, {0x335F}},
        {"yen key", {}, 0x0D, {0x0D5C}},
        {"keypad 8", {}, 0x43, {0x4338}},
        {"ESC", {}, pc98::SCAN_ESC, {0x001B}},
        {"TAB", {}, pc98::SCAN_TAB, {0x0F09}},
        {"BS", {}, pc98::SCAN_BS, {0x0E08}},
        {"RETURN", {}, pc98::SCAN_RETURN, {0x1C0D}},
        {"SPACE", {}, pc98::SCAN_SPACE, {0x3420}},
        {"ROLL UP", {}, pc98::SCAN_ROLL_UP, {0x3600}},
        {"INS with SHIFT", {pc98::SCAN_SHIFT}, pc98::SCAN_INS, {0x3800}},
        {"right arrow with SHIFT", {pc98::SCAN_SHIFT}, pc98::SCAN_RIGHT, {0x3C00}},
        {"HOME/CLR", {}, pc98::SCAN_HOME_CLR, {0x3E00}},
        {"HELP", {}, pc98::SCAN_HELP, {0x3F00}},
        {"XFER", {}, pc98::SCAN_XFER, {0x3500}},
        {"NFER", {}, pc98::SCAN_NFER, {0x5100}},
        {"f1", {}, pc98::SCAN_F1, {0x6200}},
        {"f10", {}, pc98::SCAN_F1 + 9, {0x6B00}},
        {"SHIFT f1", {pc98::SCAN_SHIFT}, pc98::SCAN_F1, {0x8200}},
        {"CTRL f10", {pc98::SCAN_CTRL}, pc98::SCAN_F1 + 9, {0x9B00}},
        {"STOP enters nothing", {}, pc98::SCAN_STOP, {}},
    };
    for (const auto& c : cases) {
        pc98::Machine m;
        for (std::uint8_t key : c.held) {
            m.keyboard().press(key);
        }
        m.keyboard().press(c.scan);
        EXPECT_EQ(m.keyboard().state().waiting, c.entered) << c.name;
    }
}

TEST(Keyboard, MatrixAndShiftByteFollowPressesAndReleases) {
    struct Case {
        std::uint8_t scan;
        std::uint8_t shift_bit;
    };
    const Case cases[] = {
        {pc98::SCAN_SHIFT, 0x01}, {pc98::SCAN_CAPS, 0x02}, {pc98::SCAN_KANA, 0x04},
        {pc98::SCAN_GRPH, 0x08},  {pc98::SCAN_CTRL, 0x10}, {SCAN_A, 0x00},
    };
    for (const auto& c : cases) {
        pc98::Machine m;
        m.keyboard().press(c.scan);
        auto state = m.keyboard().state();
        EXPECT_TRUE(matrix_bit(state, c.scan)) << int(c.scan);
        EXPECT_EQ(state.shift, c.shift_bit) << int(c.scan);
        EXPECT_EQ(m.memory().read(pc98::SHIFT_BYTE), c.shift_bit);

        m.keyboard().release(c.scan);
        state = m.keyboard().state();
        EXPECT_FALSE(matrix_bit(state, c.scan)) << int(c.scan);
        EXPECT_EQ(state.shift, 0) << int(c.scan);
    }
}

TEST(Keyboard, ShiftLetterThenReleaseLeavesEntryMatrixAndShiftInStep) {
    pc98::Machine m;
    pc98::Keyboard& kb = m.keyboard();
    kb.press(pc98::SCAN_SHIFT);
    kb.press(SCAN_A);
    kb.release(SCAN_A);
    auto state = kb.state();
    EXPECT_EQ(state.waiting, std::vector<std::uint16_t>{0x1D41});
    EXPECT_TRUE(matrix_bit(state, pc98::SCAN_SHIFT));
    EXPECT_FALSE(matrix_bit(state, SCAN_A));
    EXPECT_EQ(state.shift, 0x01);
    kb.release(pc98::SCAN_SHIFT);
    kb.press(SCAN_A);
    state = kb.state();
    EXPECT_EQ(state.waiting, (std::vector<std::uint16_t>{0x1D41, 0x1D61}));
    EXPECT_EQ(state.shift, 0);
    EXPECT_EQ(m.memory().read(pc98::KEY_BUFFER_COUNT), 2);
}

TEST(Keyboard, FullBufferDropsKeysAndRefusesCodes) {
    pc98::Machine m;
    pc98::Keyboard& kb = m.keyboard();
    for (int i = 0; i < pc98::KEY_BUFFER_WORDS; ++i) {
        EXPECT_TRUE(kb.put_code(static_cast<std::uint8_t>(0xA0 + i)));
    }
    EXPECT_TRUE(kb.buffer_full());
    EXPECT_FALSE(kb.put_code(0x41));
    kb.press(SCAN_A);
    const auto state = kb.state();
    ASSERT_EQ(state.waiting.size(), 16u);
    EXPECT_EQ(state.waiting.front(), 0x00A0);
    EXPECT_EQ(state.waiting.back(), 0x00AF);
    EXPECT_TRUE(matrix_bit(state, SCAN_A)); // the key is down even though it was dropped
}

TEST(Keyboard, BufferWrapsAroundItsSixteenWords) {
    pc98::Machine m;
    pc98::Keyboard& kb = m.keyboard();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(kb.put_code(static_cast<std::uint8_t>(round * 10 + i)));
        }
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(kb.take(), round * 10 + i);
        }
    }
    EXPECT_FALSE(kb.take());
}

TEST(Keyboard, SpoiledPointersStayInsideTheBuffer) {
    pc98::Machine m;
    m.memory().write_word(0, pc98::KEY_BUFFER_TAIL, 0xFFFF);
    std::vector<std::uint8_t> before(m.memory().data(), m.memory().data() + 0x600);
    m.keyboard().put_code(0x41);
    for (std::uint32_t address = 0; address < 0x600; ++address) {
        if (address < pc98::KEY_BUFFER || address >= pc98::KEY_MATRIX) {
            EXPECT_EQ(m.memory().read(address), before[address]) << std::hex << address;
        }
    }
}

TEST(Keyboard, HeldKeyRepeatsAfterTheDelayAtTheRepeatRate) {
    pc98::Machine m;
    m.keyboard().press(SCAN_A);
    m.spend(pc98::REPEAT_DELAY - 1);
    EXPECT_EQ(m.keyboard().state().waiting.size(), 1u);
    m.spend(1);
    EXPECT_EQ(m.keyboard().state().waiting.size(), 2u);
    m.spend(pc98::REPEAT_PERIOD * 3);
    EXPECT_EQ(m.keyboard().state().waiting.size(), 5u);
    m.keyboard().release(SCAN_A);
    m.spend(pc98::REPEAT_PERIOD * 10);
    EXPECT_EQ(m.keyboard().state().waiting.size(), 5u);
}

TEST(Keyboard, OnlyTheKeyPressedLastRepeatsAndShiftKeysNever) {
    pc98::Machine m;
    m.keyboard().press(pc98::SCAN_SHIFT);
    m.keyboard().press(SCAN_A);
    m.spend(pc98::REPEAT_DELAY / 2);
    m.keyboard().press(SCAN_S);
    m.spend(pc98::REPEAT_DELAY);
    const auto waiting = m.keyboard().state().waiting;
    EXPECT_EQ(waiting, (std::vector<std::uint16_t>{0x1D41, 0x1E53, 0x1E53}));
}

TEST(Keyboard, RepeatTakesTheShiftStateOfEachRepeat) {
    pc98::Machine m;
    m.keyboard().press(SCAN_A);
    m.keyboard().press(pc98::SCAN_SHIFT);
    m.spend(pc98::REPEAT_DELAY);
    EXPECT_EQ(m.keyboard().state().waiting, (std::vector<std::uint16_t>{0x1D61, 0x1D41}));
}

TEST(KeyboardLayout, KeyForAsciiFindsTheKeyAndShift) {
    struct Case {
        char c;
        std::uint8_t scan;
        bool shift;
    };
    const Case cases[] = {
        {'a', 0x1D, false}, {'A', 0x1D, true},   {'1', 0x01, false},  {'!', 0x01, true},
        {'0', 0x0A, false}, {'@', 0x1A, false},  {'`', 0x0C, true},   {'~', 0x1A, true},
        {'[', 0x1B, false}, {'{', 0x1B, true},   {';', 0x26, false},  {'+', 0x26, true},
        {':', 0x27, false}, {'*', 0x27, true},   {']', 0x28, false},  {'^', 0x0C, false},
        {'=', 0x0B, true},  {'\\', 0x0D, false}, {'|', 0x0D, true},   {'_', 0x33, true},
        {'?', 0x32, true},  {' ', 0x34, false},  {'\r', 0x1C, false}, {'\x1b', 0x00, false},
    };
    for (const auto& c : cases) {
        const auto stroke = pc98::key_for_ascii(c.c);
        ASSERT_TRUE(stroke) << c.c;
        EXPECT_EQ(stroke->scan, c.scan) << c.c;
        EXPECT_EQ(stroke->shift, c.shift) << c.c;
    }
    EXPECT_FALSE(pc98::key_for_ascii('\x7f'));
    EXPECT_FALSE(pc98::key_for_ascii('\x01'));
}

// Every printable ASCII character, typed through the key the layout names,
// enters exactly that character.
TEST(KeyboardLayout, KeyForAsciiTypesTheCharacterBack) {
    for (int c = 0x20; c <= 0x7E; ++c) {
        const auto stroke = pc98::key_for_ascii(static_cast<char>(c));
        ASSERT_TRUE(stroke) << c;
        const auto code =
            pc98::key_buffer_code(stroke->scan, stroke->shift ? pc98::SHIFT_BIT_SHIFT : 0);
        ASSERT_TRUE(code) << c;
        EXPECT_EQ(*code, stroke->scan << 8 | c) << c;
    }
}
