// The editor's status rows and copy from screen, switched on by its flags.
#include "console/copy.h"
#include "console/keys.h"
#include "console/status.h"
#include "editing.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace console_test;

constexpr std::uint16_t NAME_ATTR = 0x04A5;   // colour 25h
constexpr std::uint16_t INSERT_ATTR = 0x04E5; // colour 27h
constexpr std::uint16_t ERASED_ATTR = 0x04E1; // colour 7
constexpr std::uint16_t PLAIN_LABEL_ATTR = 0x04A5;
constexpr std::uint16_t SHIFT_LABEL_ATTR = 0x04C5;
constexpr std::uint16_t CTRL_LABEL_ATTR = 0x0485;

// The last row's cells and attributes, to compare before and after.
std::vector<std::uint16_t> last_row(const Session& s) {
    std::vector<std::uint16_t> cells;
    for (int x = 1; x <= 80; ++x) {
        cells.push_back(s.char_at(x, 25));
        cells.push_back(s.attr_at(x, 25));
    }
    return cells;
}

// A function-key definition as DOS holds it, 16 bytes.
void define_key(int key, const std::string& bytes) {
    std::array<std::uint8_t, 16> def{};
    std::copy(bytes.begin(), bytes.end(), def.begin());
    pc98::write_bytes(0x3000, 0, def.data(), def.size());
    key_definition_call(0x0D, key, 0x3000, 0);
}

TEST(StatusLine, ShiftNameFollowsTheKeyAndTheLastRowComesBack) {
    Editing e;
    const auto before = last_row(e.s);
    std::string shown, erased;
    std::uint16_t shown_attr = 0, erased_attr = 0;
    e.s.script({down(SCAN_SHIFT)});
    e.s.at_this_point([&] {
        shown = e.s.row_text(44, 25, 5);
        shown_attr = e.s.attr_at(44, 25);
    });
    e.s.script({up(SCAN_SHIFT)});
    e.s.at_this_point([&] {
        erased = e.s.row_text(44, 25, 6);
        erased_attr = e.s.attr_at(49, 25);
    });
    e.edit("ab", {key(SCAN_RETURN)}, LIMIT, EDIT_FLAG_STATUS);
    EXPECT_EQ(shown, "SHIFT");
    EXPECT_EQ(shown_attr, NAME_ATTR);
    EXPECT_EQ(erased, "      ");
    EXPECT_EQ(erased_attr, ERASED_ATTR);
    EXPECT_EQ(last_row(e.s), before);
}

TEST(StatusLine, InsertIndicatorFollowsTheMode) {
    Editing e;
    std::string overwrite, insert;
    std::uint16_t overwrite_attr = 0, insert_attr = 0;
    e.s.script({key(SCAN_INS)});
    e.s.at_this_point([&] {
        overwrite = e.s.row_text(74, 25, 6);
        overwrite_attr = e.s.attr_at(74, 25);
    });
    e.s.script({key(SCAN_INS)});
    e.s.at_this_point([&] {
        insert = e.s.row_text(74, 25, 6);
        insert_attr = e.s.attr_at(74, 25);
    });
    e.edit("ab", {key(SCAN_RETURN)}, LIMIT, EDIT_FLAG_STATUS);
    EXPECT_EQ(overwrite, "      ");
    EXPECT_EQ(overwrite_attr, ERASED_ATTR);
    EXPECT_EQ(insert, "INSERT");
    EXPECT_EQ(insert_attr, INSERT_ATTR);
}

class KeyLabels : public ::testing::Test {
protected:
    void SetUp() override {
        for (int k = 1; k <= 10; ++k) {
            define_key(k, "p" + std::to_string(k % 10) + "abcdefgh");
            define_key(10 + k, "s" + std::to_string(k % 10) + "abcdefgh");
            define_key(41 + k, "c" + std::to_string(k % 10) + "abcdefgh");
        }
    }
    Editing e;
};

TEST_F(KeyLabels, PlainSetThenShiftAndCtrlSetsWhileHeld) {
    std::string plain, shifted_set, ctrl_set, released;
    std::uint16_t plain_attr = 0, shift_attr = 0, ctrl_attr = 0;
    e.s.at_this_point([&] {
        plain = e.s.row_text(5, 24, 6) + "|" + e.s.row_text(71, 24, 6);
        plain_attr = e.s.attr_at(5, 24);
    });
    e.s.script({down(SCAN_SHIFT)});
    e.s.at_this_point([&] {
        shifted_set = e.s.row_text(5, 24, 6) + "|" + e.s.row_text(43, 24, 6);
        shift_attr = e.s.attr_at(43, 24);
    });
    e.s.script({down(SCAN_CTRL)});
    e.s.at_this_point([&] {
        ctrl_set = e.s.row_text(12, 24, 6);
        ctrl_attr = e.s.attr_at(12, 24);
    });
    e.s.script({up(SCAN_CTRL), up(SCAN_SHIFT)});
    e.s.at_this_point([&] { released = e.s.row_text(5, 24, 6); });
    const auto before = last_row(e.s);
    e.edit("ab", {key(SCAN_RETURN)}, LIMIT, EDIT_FLAG_KEY_LABELS);
    EXPECT_EQ(plain, "p1abcd|p0abcd");
    EXPECT_EQ(plain_attr, PLAIN_LABEL_ATTR);
    EXPECT_EQ(shifted_set, "s1abcd|s6abcd");
    EXPECT_EQ(shift_attr, SHIFT_LABEL_ATTR);
    EXPECT_EQ(ctrl_set, "c2abcd");
    EXPECT_EQ(ctrl_attr, CTRL_LABEL_ATTR);
    EXPECT_EQ(released, "p1abcd");
    EXPECT_EQ(last_row(e.s), before) << "the last row is put back with the label flag alone";
}

TEST_F(KeyLabels, AShortDefinitionEndsTheSet) {
    define_key(4, "xyz");
    std::string third, fourth, sixth;
    std::uint16_t fourth_attr = 0;
    e.s.at_this_point([&] {
        third = e.s.row_text(19, 24, 6);
        fourth = e.s.row_text(26, 24, 6);
        fourth_attr = e.s.attr_at(26, 24);
        sixth = e.s.row_text(43, 24, 6);
    });
    e.edit("ab", {key(SCAN_RETURN)}, LIMIT, EDIT_FLAG_KEY_LABELS);
    EXPECT_EQ(third, "p3abcd");
    EXPECT_EQ(fourth, "      ") << "keys from the short one on get no label";
    EXPECT_EQ(fourth_attr, ATTR_INITIAL);
    EXPECT_EQ(sixth, "      ");
}

// A kanji across the sixth byte is left out whole: a blank stands in its
// place and nothing waits in the console for a second byte.
TEST_F(KeyLabels, AKanjiCutByTheSixthByteBecomesABlank) {
    define_key(2, "abcde" + KA + "gh");
    std::string second, third;
    std::uint16_t pending = 0xFFFF;
    e.s.at_this_point([&] {
        second = e.s.row_text(12, 24, 6);
        third = e.s.row_text(19, 24, 6);
        pending = con_state.pending_lead;
    });
    e.edit("ab", {key(SCAN_RETURN)}, LIMIT, EDIT_FLAG_KEY_LABELS);
    EXPECT_EQ(second, "abcde ");
    EXPECT_EQ(third, "p3abcd");
    EXPECT_EQ(pending, 0);
}

// Copy from screen: Ctrl+K, then the start and the end chosen with the
// arrow keys and Return.
std::vector<Step> copy_keys(std::initializer_list<std::uint8_t> scans) {
    std::vector<Step> steps = ctrl(SCAN_K);
    for (const std::uint8_t scan : scans) {
        steps.push_back(key(scan));
    }
    return steps;
}

std::vector<Step> repeat(int n, std::uint8_t scan) {
    return std::vector<Step>(static_cast<std::size_t>(n), key(scan));
}

TEST(CopyFromScreen, CopiesTheChosenCellsIntoTheLine) {
    struct Case {
        const char* name;
        std::string initial;
        std::vector<Step> steps;
        std::string text;
    };
    // Row 10 holds "HELLO 亜x" from column 1; the editor's cursor stands
    // after the text on row 17, column 9 + its length.
    const Case cases[] = {
        {"Return, Return copies the cell under the cursor", "abc",
         join({{key(SCAN_LEFT)}, copy_keys({SCAN_RETURN, SCAN_RETURN})}), "abcc"},
        {"a range on another row", "ab",
         join({copy_keys({}),
               repeat(7, SCAN_UP),
               repeat(10, SCAN_LEFT),
               {key(SCAN_RETURN)},
               repeat(4, SCAN_RIGHT),
               {key(SCAN_RETURN)}}),
         "abHELLO"},
        {"← in the second phase stops at the start; ↑ and ↓ do nothing", "ab",
         join({copy_keys({}),
               repeat(7, SCAN_UP),
               repeat(10, SCAN_LEFT),
               {key(SCAN_RETURN)},
               {key(SCAN_LEFT), key(SCAN_UP), key(SCAN_DOWN), key(SCAN_RIGHT), key(SCAN_RETURN)}}),
         "abHE"},
        {"a kanji cut at the end of the range becomes a blank", "ab",
         join({copy_keys({}),
               repeat(7, SCAN_UP),
               repeat(6, SCAN_LEFT),
               {key(SCAN_RETURN)},
               repeat(2, SCAN_RIGHT),
               {key(SCAN_RETURN)}}),
         "abO  "},
        {"a kanji cut at the start of the range becomes a blank", "ab",
         join({copy_keys({}),
               repeat(7, SCAN_UP),
               repeat(3, SCAN_LEFT),
               {key(SCAN_RETURN)},
               repeat(1, SCAN_RIGHT),
               {key(SCAN_RETURN)}}),
         "ab x"},
        {"a whole kanji", "ab",
         join({copy_keys({}),
               repeat(7, SCAN_UP),
               repeat(4, SCAN_LEFT),
               {key(SCAN_RETURN)},
               repeat(1, SCAN_RIGHT),
               {key(SCAN_RETURN)}}),
         "ab" + KA},
    };
    for (const Case& c : cases) {
        Editing e;
        con_goto(1, 10);
        con_puts(("HELLO " + KA + "x").c_str());
        std::vector<std::uint16_t> attrs_before;
        for (int x = 1; x <= 80; ++x) {
            attrs_before.push_back(e.s.attr_at(x, 10));
        }
        const auto last_before = last_row(e.s);
        const Outcome outcome =
            e.edit(c.initial, join({c.steps, {key(SCAN_RETURN)}}), LIMIT, EDIT_FLAG_COPY);
        EXPECT_EQ(outcome.text, c.text) << c.name;
        EXPECT_EQ(outcome.result, 13) << c.name;
        for (int x = 1; x <= 80; ++x) {
            EXPECT_EQ(e.s.attr_at(x, 10), attrs_before[static_cast<std::size_t>(x - 1)])
                << c.name << ": highlight left at column " << x;
        }
        EXPECT_EQ(last_row(e.s), last_before) << c.name;
    }
}

TEST(CopyFromScreen, TitleAndPromptsOnTheLastRowWhileChoosing) {
    Editing e;
    std::uint16_t title = 0, title_attr = 0, ask_start = 0, ask_end = 0, prompt_attr = 0;
    std::uint16_t highlight = 0;
    e.s.script(ctrl(SCAN_K));
    e.s.at_this_point([&] {
        title = e.s.char_at(1, 25);
        title_attr = e.s.attr_at(1, 25);
        ask_start = e.s.char_at(11, 25); // ら of どこから？
        prompt_attr = e.s.attr_at(5, 25);
    });
    e.s.script({key(SCAN_RETURN), key(SCAN_RIGHT)});
    e.s.at_this_point([&] {
        ask_end = e.s.char_at(11, 25); // で of どこまで？
        highlight = e.s.attr_at(12, 17);
    });
    e.edit("ab", {key(SCAN_RETURN), key(SCAN_RETURN)}, LIMIT, EDIT_FLAG_COPY);
    EXPECT_EQ(title, 0x232A); // 複: JIS 4A23h
    EXPECT_EQ(title_attr, NAME_ATTR);
    EXPECT_EQ(ask_start, 0x6904); // ら: JIS 2469h
    EXPECT_EQ(ask_end, 0x4704);   // で: JIS 2447h
    EXPECT_EQ(prompt_attr, INSERT_ATTR);
    EXPECT_EQ(highlight, NAME_ATTR);
}

// The copied text is cut so that the line never passes the limit, and never
// inside a two-byte character.
TEST(CopyFromScreen, TheCopyIsCutToTheLimit) {
    struct Case {
        const char* name;
        std::string initial;
        std::int16_t limit;
        std::string text;
    };
    const Case cases[] = {
        {"room for three of five", std::string(58, 'a'), 61, std::string(58, 'a') + "HEL"},
        {"a full line takes nothing", std::string(61, 'a'), 61, std::string(61, 'a')},
        {"room for a kanji and a half", "abcdef", 9, "abcdef" + KA},
        {"room for half a kanji", "abcdefg", 8, "abcdefg"},
    };
    for (const Case& c : cases) {
        Editing e;
        con_goto(1, 10);
        con_puts(c.limit == 61 ? "HELLO" : (KA + KA).c_str());
        const int cursor_column = X + std::min<int>(static_cast<int>(c.initial.size()), c.limit);
        const Outcome outcome = e.edit(c.initial,
                                       join({copy_keys({}),
                                             repeat(7, SCAN_UP),
                                             repeat(cursor_column - 1, SCAN_LEFT),
                                             {key(SCAN_RETURN)},
                                             repeat(4, SCAN_RIGHT),
                                             {key(SCAN_RETURN), key(SCAN_RETURN)}}),
                                       c.limit, EDIT_FLAG_COPY);
        EXPECT_EQ(outcome.text, c.text) << c.name;
        EXPECT_LE(outcome.text.size(), static_cast<std::size_t>(c.limit)) << c.name;
    }
}

} // namespace
