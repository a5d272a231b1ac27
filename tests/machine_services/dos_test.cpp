// DOS: console input with key translation, key definitions, and standard
// output on the DOS console and to the host.
#include "screen_cells.h"

#include "machine/attach.h"
#include "machine/dos.h"
#include "machine/keyboard_layout.h"
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

using test_support::attr_at;
using test_support::char_at;
using test_support::dos_byte;
using test_support::text_at;

namespace {

constexpr std::uint16_t BUFFER = 0x0000; // offset of a DOS-call buffer in the data segment

// INT 21h AH = 06h, DL = FFh: the byte, or -1 when ZF says none.
int direct_input() {
    pc98::Regs regs;
    regs.set_ah(0x06);
    regs.set_dl(0xFF);
    pc98::int86(0x21, regs);
    if (regs.flags & pc98::FLAG_ZERO) {
        EXPECT_EQ(regs.al(), 0);
        return -1;
    }
    return regs.al();
}

std::vector<int> drain_input() {
    std::vector<int> bytes;
    for (int b = direct_input(); b >= 0; b = direct_input()) {
        bytes.push_back(b);
    }
    return bytes;
}

void key_definition(std::uint8_t function, int key) {
    pc98::Regs regs;
    regs.cx = function;
    regs.ax = static_cast<std::uint16_t>(key);
    regs.ds = pc98::data_segment();
    regs.dx = BUFFER;
    pc98::int86(0xDC, regs);
}

void set_key(int key, std::vector<std::uint8_t> bytes) {
    bytes.resize(pc98::Dos::definition_size(key));
    pc98::write_bytes(pc98::data_segment(), BUFFER, bytes.data(), bytes.size());
    key_definition(0x0D, key);
}

std::vector<std::uint8_t> get_key(int key) {
    std::vector<std::uint8_t> bytes(pc98::Dos::definition_size(key), 0xCC);
    pc98::write_bytes(pc98::data_segment(), BUFFER, bytes.data(), bytes.size());
    key_definition(0x0C, key);
    pc98::read_bytes(pc98::data_segment(), BUFFER, bytes.data(), bytes.size());
    return bytes;
}

pc98::Regs write_handle(int handle, const std::string& text) {
    pc98::write_bytes(pc98::data_segment(), BUFFER,
                      reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    pc98::Regs regs;
    regs.set_ah(0x40);
    regs.bx = static_cast<std::uint16_t>(handle);
    regs.cx = static_cast<std::uint16_t>(text.size());
    regs.ds = pc98::data_segment();
    regs.dx = BUFFER;
    pc98::int86(0x21, regs);
    return regs;
}

void set_dos_cursor(pc98::Machine& m, int column, int row) {
    m.memory().write(pc98::linear(pc98::DOS_SEGMENT, pc98::DOS_CURSOR_COLUMN),
                     static_cast<std::uint8_t>(column));
    m.memory().write(pc98::linear(pc98::DOS_SEGMENT, pc98::DOS_CURSOR_ROW),
                     static_cast<std::uint8_t>(row));
}

// Collects what reaches the host.
struct Sink {
    std::vector<std::pair<int, std::string>> writes;
    void attach(pc98::Machine& m) {
        m.dos().set_output(
            [this](int handle, std::string_view bytes) { writes.emplace_back(handle, bytes); });
    }
};

} // namespace

TEST(DosInput, DirectInputReportsNoneWithZeroFlag) {
    pc98::Machine m;
    pc98::Attach attach(m);
    EXPECT_EQ(direct_input(), -1);
}

TEST(DosInput, PlainKeysAndInputMethodBytesDeliverTheirCharacters) {
    pc98::Machine m;
    pc98::Attach attach(m);
    m.keyboard().press(0x1D); // a
    m.keyboard().put_code(0x88);
    m.keyboard().put_code(0x9F);
    m.keyboard().press(pc98::SCAN_RETURN);
    m.keyboard().press(pc98::SCAN_ESC);
    EXPECT_EQ(drain_input(), (std::vector<int>{0x61, 0x88, 0x9F, 0x0D, 0x1B}));
}

TEST(DosInput, SpecialKeysDeliverTheirDefaultDefinitions) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> keys; // pressed in order (shift-type keys stay down)
        std::vector<int> bytes;
    };
    const Case cases[] = {
        {"INS", {pc98::SCAN_INS}, {0x1B, 'P'}},
        {"DEL", {pc98::SCAN_DEL}, {0x1B, 'D'}},
        {"up", {pc98::SCAN_UP}, {0x0B}},
        {"left", {pc98::SCAN_LEFT}, {0x08}},
        {"right", {pc98::SCAN_RIGHT}, {0x0C}},
        {"down", {pc98::SCAN_DOWN}, {0x0A}},
        {"HOME/CLR", {pc98::SCAN_HOME_CLR}, {0x1A}},
        {"ROLL UP sends nothing", {pc98::SCAN_ROLL_UP}, {}},
        {"HELP sends nothing", {pc98::SCAN_HELP}, {}},
        {"f1", {pc98::SCAN_F1}, {0x1B, 'S'}},
        {"f10", {pc98::SCAN_F1 + 9}, {0x1B, 'Z'}},
        {"SHIFT f1 sends nothing", {pc98::SCAN_SHIFT, pc98::SCAN_F1}, {}},
        {"SHIFT right as right", {pc98::SCAN_SHIFT, pc98::SCAN_RIGHT}, {0x0C}},
        {"empty definition then a letter", {pc98::SCAN_ROLL_DOWN, 0x1D}, {0x61}},
    };
    for (const auto& c : cases) {
        pc98::Machine m;
        pc98::Attach attach(m);
        for (std::uint8_t key : c.keys) {
            m.keyboard().press(key);
        }
        EXPECT_EQ(drain_input(), c.bytes) << c.name;
    }
}

TEST(DosInput, RedefinedKeyDeliversItsNewCodeAlone) {
    pc98::Machine m;
    pc98::Attach attach(m);
    m.keyboard().press(pc98::SCAN_INS);
    EXPECT_EQ(direct_input(), 0x1B);
    EXPECT_EQ(direct_input(), 'P');
    EXPECT_EQ(direct_input(), -1);

    set_key(23, {0x16});
    m.keyboard().press(pc98::SCAN_INS);
    EXPECT_EQ(drain_input(), std::vector<int>{0x16});
}

TEST(DosInput, DefinitionIsTheOneCurrentWhenTheKeyIsRead) {
    pc98::Machine m;
    pc98::Attach attach(m);
    m.keyboard().press(pc98::SCAN_LEFT);
    m.keyboard().press(pc98::SCAN_RIGHT);
    set_key(26, {0x13});
    set_key(27, {0x04});
    EXPECT_EQ(drain_input(), (std::vector<int>{0x13, 0x04}));
}

TEST(DosInput, WaitingInputIdlesUntilAKeyComes) {
    pc98::Machine m;
    pc98::Attach attach(m);
    const pc98::Time at = m.clock().now() + 100 * pc98::NS_PER_MS;
    m.clock().schedule(at, [&m] { m.keyboard().put_code(0xB1); });
    pc98::Regs regs;
    regs.set_ah(0x07);
    pc98::int86(0x21, regs);
    EXPECT_EQ(regs.al(), 0xB1);
    EXPECT_GE(m.clock().now(), at);
}

TEST(KeyDefinitions, EditingKeysRoundTripByteForByte) {
    pc98::Machine m;
    pc98::Attach attach(m);
    const std::vector<std::vector<std::uint8_t>> defaults = {
        {}, {}, {0x1B, 'P'}, {0x1B, 'D'}, {0x0B}, {0x08}, {0x0C}, {0x0A},
    };
    for (int key = 21; key <= 28; ++key) {
        auto expected = defaults[key - 21];
        expected.resize(6);
        EXPECT_EQ(get_key(key), expected) << key;
    }
    for (int key = 21; key <= 28; ++key) {
        const std::vector<std::uint8_t> bytes = {
            static_cast<std::uint8_t>(key), 0x41, 0x00, 0xFF, 0x80,
            static_cast<std::uint8_t>(~key)};
        set_key(key, bytes);
        EXPECT_EQ(get_key(key), bytes) << key;
    }
}

TEST(KeyDefinitions, FunctionKeyEntriesAreSixteenBytes) {
    pc98::Machine m;
    pc98::Attach attach(m);
    const std::vector<std::uint8_t> f1 = get_key(1);
    const std::vector<std::uint8_t> expected = {0xFE, ' ', 'C', '1', ' ', ' ', 0x1B, 'S',
                                                0,    0,   0,   0,   0,   0,   0,    0};
    EXPECT_EQ(f1, expected);
    // A definition without the label mark is all code string.
    set_key(42, {'d', 'i', 'r', '\r'});
    m.keyboard().press(pc98::SCAN_CTRL);
    m.keyboard().press(pc98::SCAN_F1);
    EXPECT_EQ(drain_input(), (std::vector<int>{'d', 'i', 'r', '\r'}));
}

TEST(KeyDefinitions, UnknownKeyNumbersLeaveTheBufferAlone) {
    pc98::Machine m;
    pc98::Attach attach(m);
    std::array<std::uint8_t, 16> bytes;
    bytes.fill(0xCC);
    pc98::write_bytes(pc98::data_segment(), BUFFER, bytes.data(), bytes.size());
    for (int key : {0, 31, 41, 52, 0xFFFF}) {
        key_definition(0x0C, key);
        key_definition(0x0D, key);
    }
    std::array<std::uint8_t, 16> after;
    pc98::read_bytes(pc98::data_segment(), BUFFER, after.data(), after.size());
    EXPECT_EQ(after, bytes);
}

TEST(KeyDefinitions, NewFunctionKeyLabelIsDrawnOnTheKeyLine) {
    pc98::Machine m;
    pc98::Attach attach(m);
    set_key(3, {0xFE, 'D', 'I', 'R', ' ', ' ', 'd', 'i', 'r', '\r'});
    EXPECT_EQ(text_at(m, 18, 25, 6), "DIR   ");
    set_key(4, {'t', 'y', 'p', 'e', ' ', 'x', 'y', 'z'});
    EXPECT_EQ(text_at(m, 25, 25, 6), "type x");
}

TEST(DosOutput, MessageReachesTheSinkAndTheConsoleCells) {
    pc98::Machine m;
    pc98::Attach attach(m);
    Sink sink;
    sink.attach(m);
    // "マウス使用不可" in Shift-JIS.
    const std::string sjis = "\x83\x7D\x83\x45\x83\x58\x8E\x67\x97\x70\x95\x73\x89\xC2";
    const pc98::Regs regs = write_handle(1, sjis);
    EXPECT_EQ(regs.ax, sjis.size());
    EXPECT_FALSE(regs.flags & pc98::FLAG_CARRY);
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sink.writes[0].first, 1);
    EXPECT_EQ(sink.writes[0].second, sjis);

    // JIS codes of マ ウ ス 使 用 不 可, from the JIS X 0208 table.
    const std::uint16_t jis[] = {0x255E, 0x2526, 0x2539, 0x3B48, 0x4D51, 0x4954, 0x3244};
    for (int i = 0; i < 7; ++i) {
        const int column = 3 + 2 * i; // after "A>"
        const auto left = static_cast<std::uint16_t>((jis[i] & 0xFF) << 8 | ((jis[i] >> 8) - 0x20));
        EXPECT_EQ(char_at(m, column, 1), left) << i;
        EXPECT_EQ(char_at(m, column + 1, 1), left | 0x80) << i;
        EXPECT_EQ(attr_at(m, column, 1), 0xE1) << i;
    }
    EXPECT_EQ(dos_byte(m, pc98::DOS_CURSOR_COLUMN), 16);
    EXPECT_EQ(m.display().state().cursor.offset, 32);
}

TEST(DosOutput, StandardErrorAndDollarStringsGoToTheConsoleToo) {
    pc98::Machine m;
    pc98::Attach attach(m);
    Sink sink;
    sink.attach(m);
    set_dos_cursor(m, 0, 3);
    write_handle(2, "err");
    const std::string text = "ok$not";
    pc98::write_bytes(pc98::data_segment(), BUFFER,
                      reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    pc98::Regs regs;
    regs.set_ah(0x09);
    regs.ds = pc98::data_segment();
    regs.dx = BUFFER;
    pc98::int86(0x21, regs);
    regs = pc98::Regs{};
    regs.set_ah(0x02);
    regs.set_dl('!');
    pc98::int86(0x21, regs);

    EXPECT_EQ(text_at(m, 1, 4, 7), "errok! ");
    ASSERT_EQ(sink.writes.size(), 3u);
    EXPECT_EQ(sink.writes[0], (std::pair<int, std::string>{2, "err"}));
    EXPECT_EQ(sink.writes[1], (std::pair<int, std::string>{1, "ok"}));
    EXPECT_EQ(sink.writes[2], (std::pair<int, std::string>{1, "!"}));
}

TEST(DosOutput, WriteToAnotherHandleFailsAndWritesNothing) {
    pc98::Machine m;
    pc98::Attach attach(m);
    Sink sink;
    sink.attach(m);
    const pc98::Regs regs = write_handle(5, "x");
    EXPECT_TRUE(regs.flags & pc98::FLAG_CARRY);
    EXPECT_EQ(regs.ax, pc98::DOS_INVALID_HANDLE);
    EXPECT_TRUE(sink.writes.empty());
    EXPECT_EQ(char_at(m, 3, 1), 0x0020);
}

TEST(DosOutput, KeyLineSequencesHideAndShowTheLine) {
    pc98::Machine m;
    pc98::Attach attach(m);
    Sink sink;
    sink.attach(m);
    write_handle(2, "\x1b[>1h");
    EXPECT_EQ(dos_byte(m, pc98::DOS_KEY_LINE), 0);
    EXPECT_EQ(dos_byte(m, pc98::DOS_SCROLL_BOTTOM), 24);
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(char_at(m, column, 25), 0x0020) << column;
        EXPECT_EQ(attr_at(m, column, 25), 0xE1) << column;
    }
    EXPECT_EQ(dos_byte(m, pc98::DOS_CURSOR_COLUMN), 2); // the sequence prints nothing

    write_handle(2, "\x1b[>1l");
    EXPECT_EQ(dos_byte(m, pc98::DOS_KEY_LINE), 1);
    EXPECT_EQ(dos_byte(m, pc98::DOS_SCROLL_BOTTOM), 23);
    EXPECT_EQ(text_at(m, 4, 25, 6), " C1   ");
    EXPECT_EQ(attr_at(m, 4, 25), 0xE5);
    EXPECT_EQ(text_at(m, 1, 1, 3), "A> ");

    ASSERT_EQ(sink.writes.size(), 2u);
    EXPECT_EQ(sink.writes[1].second, "\x1b[>1l");
}

TEST(DosOutput, ShowingTheLineRedrawsItOverWhateverStandsThere) {
    pc98::Machine m;
    pc98::Attach attach(m);
    for (int column = 0; column < 80; ++column) {
        m.memory().write_word(pc98::TEXT_CHAR_SEGMENT,
                              static_cast<std::uint16_t>(24 * 160 + column * 2), 'x');
    }
    write_handle(2, "\x1b[>1l");
    EXPECT_EQ(text_at(m, 1, 25, 12), "    C1     C");
}

TEST(DosOutput, OtherEscapeSequencesShowNothing) {
    pc98::Machine m;
    pc98::Attach attach(m);
    write_handle(1, "\x1b[2J\x1b[>5hab");
    EXPECT_EQ(text_at(m, 1, 1, 5), "A>ab ");
}

TEST(DosOutput, LinesWrapAndScrollWithinTheScrollRange) {
    pc98::Machine m;
    pc98::Attach attach(m);
    set_dos_cursor(m, 0, 22);
    write_handle(1, "row22\r\n");
    write_handle(1, std::string(79, '-') + "\x88\x9F" + "z"); // 亜 does not fit in column 80
    // Row 23 (0-based 22 + 1) holds the dashes, the kanji went to the next
    // line, which scrolled the range up once; the key line stayed.
    EXPECT_EQ(text_at(m, 1, 22, 5), "row22");
    EXPECT_EQ(text_at(m, 1, 23, 3), "---");
    EXPECT_EQ(char_at(m, 80, 23), 0x0020);
    EXPECT_EQ(char_at(m, 1, 24), 0x2110); // 亜 = JIS 3021h
    EXPECT_EQ(char_at(m, 2, 24), 0x2190);
    EXPECT_EQ(text_at(m, 3, 24, 1), "z");
    EXPECT_EQ(text_at(m, 4, 25, 6), " C1   ");
    EXPECT_EQ(dos_byte(m, pc98::DOS_CURSOR_ROW), 23);
    EXPECT_EQ(dos_byte(m, pc98::DOS_CURSOR_COLUMN), 3);
}

TEST(DosOutput, TwoByteCharacterSplitAcrossWritesIsWhole) {
    pc98::Machine m;
    pc98::Attach attach(m);
    write_handle(1, "\x88");
    EXPECT_EQ(dos_byte(m, pc98::DOS_CURSOR_COLUMN), 2);
    write_handle(1, "\x9F");
    EXPECT_EQ(char_at(m, 3, 1), 0x2110);
    EXPECT_EQ(char_at(m, 4, 1), 0x2190);
}

TEST(DosOutput, CursorRowBeyondTheScreenWritesOnTheLastRow) {
    pc98::Machine m;
    pc98::Attach attach(m);
    set_dos_cursor(m, 0, 200);
    write_handle(1, "q");
    EXPECT_EQ(text_at(m, 1, 25, 1), "q");
    EXPECT_EQ(m.memory().read_word(pc98::TEXT_CHAR_SEGMENT, 200 * 160), 0);
}
