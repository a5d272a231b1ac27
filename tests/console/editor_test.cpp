// The line editor driven by keys on the machine clock: typing, the cursor
// keys with and without SHIFT, deletion over kanji, insert and overwrite,
// the limit, the ending keys, and the DOS state it leaves.
#include "console/editor.h"

#include "console/con.h"
#include "console/keys.h"
#include "console/screen.h"
#include "editing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace console_test;

TEST(Editor, KeysChangeTheText) {
    struct Case {
        const char* name;
        std::string initial;
        std::vector<Step> steps;
        std::string text;
    };
    const Case cases[] = {
        {"typing appends at the end", "abc", {type("de")}, "abcde"},
        {"← then typing inserts", "abc", {key(SCAN_LEFT), type("X")}, "abXc"},
        {"← at the start stays",
         "ab",
         {key(SCAN_LEFT), key(SCAN_LEFT), key(SCAN_LEFT), type("X")},
         "Xab"},
        {"→ at the end stays", "ab", {key(SCAN_RIGHT), type("X")}, "abX"},
        {"SHIFT+← goes to the start", "abc", join({shifted(SCAN_LEFT), {type("X")}}), "Xabc"},
        {"SHIFT+→ goes to the end", "abc",
         join({shifted(SCAN_LEFT), shifted(SCAN_RIGHT), {type("X")}}), "abcX"},
        {"← steps over a kanji",
         "a" + A + "b",
         {key(SCAN_LEFT), key(SCAN_LEFT), type("X")},
         "aX" + A + "b"},
        {"→ steps over a kanji", "a" + A + "b",
         join({shifted(SCAN_LEFT), {key(SCAN_RIGHT), key(SCAN_RIGHT), type("X")}}), "a" + A + "Xb"},
        {"BS after a kanji deletes both bytes", "a" + A, {key(SCAN_BS)}, "a"},
        {"BS at the start does nothing", "ab", join({shifted(SCAN_LEFT), {key(SCAN_BS)}}), "ab"},
        {"DEL on a kanji deletes both bytes", "a" + A + "b",
         join({shifted(SCAN_LEFT), {key(SCAN_RIGHT), key(SCAN_DEL)}}), "ab"},
        {"DEL at the end does nothing", "ab", {key(SCAN_DEL)}, "ab"},
        {"a kanji typed in the middle", "ab", {key(SCAN_LEFT), type(KA)}, "a" + KA + "b"},
        {"half-width katakana are one byte",
         "ab",
         {key(SCAN_LEFT), type("\xB1")},
         "a\xB1"
         "b"},
        {"overwrite replaces one byte", "abc",
         join({{key(SCAN_INS)}, shifted(SCAN_LEFT), {type("X")}}), "Xbc"},
        {"overwrite of a kanji by a letter leaves a blank", "a" + A + "b",
         join({{key(SCAN_INS)}, shifted(SCAN_LEFT), {key(SCAN_RIGHT), type("X")}}), "aX b"},
        {"overwrite of a kanji by a kanji", A + "b",
         join({{key(SCAN_INS)}, shifted(SCAN_LEFT), {type(I)}}), I + "b"},
        {"overwrite of two letters by a kanji", "abc",
         join({{key(SCAN_INS)}, shifted(SCAN_LEFT), {type(I)}}), I + "c"},
        {"overwrite at the end appends", "ab", {key(SCAN_INS), type("cd")}, "abcd"},
        // The kanji's first byte goes over 'a', its second over the first
        // byte of あ: the second byte of あ would be left alone.
        {"overwrite of a letter before a kanji by a kanji blanks the orphan", "a" + A,
         join({{key(SCAN_INS)}, shifted(SCAN_LEFT), {type(I)}}), I + " "},
        // A first byte standing last has only the terminator after it: the
        // terminator stays, or the text would run on into the buffer.
        {"overwrite of a first byte standing last keeps the terminator",
         "a\x88",
         {key(SCAN_INS), type("X")},
         "aX"},
        {"INS twice is insert again", "ab",
         join({{key(SCAN_INS), key(SCAN_INS)}, shifted(SCAN_LEFT), {type("X")}}), "Xab"},
        {"Ctrl+Y empties the line", "abc", join({ctrl(SCAN_Y), {type("Z")}}), "Z"},
        {"Ctrl+K without the copy flag is ignored", "ab", join({ctrl(SCAN_K), {type("c")}}), "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editing e;
        const Outcome outcome = e.edit(c.initial, join({c.steps, {key(SCAN_RETURN)}}));
        EXPECT_EQ(outcome.text, c.text);
        EXPECT_EQ(outcome.result, 13);
        EXPECT_EQ(outcome.pos, -1) << "pos_out is written only at the limit";
    }
}

TEST(Editor, ControlKeysEndEditingWithTheirCode) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int result;
    };
    const Case cases[] = {
        {"RETURN", {key(SCAN_RETURN)}, 13},
        {"ESC", {key(SCAN_ESC)}, 27},
        {"↑", {key(SCAN_UP)}, 5},
        {"↓", {key(SCAN_DOWN)}, 24},
        {"TAB", {key(SCAN_TAB)}, 9},
        {"ROLL UP", {key(SCAN_ROLL_UP)}, 0x12},
        {"ROLL DOWN", {key(SCAN_ROLL_DOWN)}, 3},
    };
    for (const Case& c : cases) {
        Editing e;
        const Outcome outcome = e.edit("abc", c.steps);
        EXPECT_EQ(outcome.result, c.result) << c.name;
        EXPECT_EQ(outcome.text, "abc") << c.name;
        EXPECT_EQ(outcome.pos, -1) << c.name;
    }
}

TEST(Editor, TheLimitEndsEditing) {
    struct Case {
        const char* name;
        std::string initial;
        std::string typed;
        std::string text;
        int result, pos;
    };
    const Case cases[] = {
        {"61 letters typed into an empty line", "", std::string(61, 'a'), std::string(61, 'a'), 'a',
         62},
        {"one letter after 60", std::string(60, 'a'), "b", std::string(60, 'a') + "b", 'b', 62},
        {"a kanji after 60 is stored whole", std::string(60, 'a'), A, std::string(60, 'a') + A,
         0xA0, 63},
    };
    for (const Case& c : cases) {
        Editing e;
        const Outcome outcome = e.edit(c.initial, {type(c.typed)});
        EXPECT_EQ(outcome.text, c.text) << c.name;
        EXPECT_EQ(outcome.result, c.result) << c.name;
        EXPECT_EQ(outcome.pos, c.pos) << c.name;
    }
}

TEST(Editor, InsertAtTheLimitPushesTheLastByteOff) {
    Editing e;
    const Outcome outcome =
        e.edit(std::string(60, 'a'), join({shifted(SCAN_LEFT), {type("xy"), key(SCAN_RETURN)}}));
    EXPECT_EQ(outcome.text, "xy" + std::string(59, 'a'));
    EXPECT_EQ(outcome.result, 13);
    EXPECT_EQ(e.s.row_text(X, Y, 62), "xy" + std::string(59, 'a') + " ");
}

// The kanji at the end loses its second byte to the insert: its first byte
// goes too and the cell it leaves is blanked, so no half kanji stays on the
// screen.
TEST(Editor, InsertAtTheLimitDropsASplitKanjiWhole) {
    Editing e;
    const Outcome outcome = e.edit(std::string(58, 'a') + KA,
                                   join({shifted(SCAN_LEFT), {type("xy"), key(SCAN_RETURN)}}));
    EXPECT_EQ(outcome.text, "xy" + std::string(58, 'a'));
    EXPECT_EQ(e.s.row_text(X, Y, 60), "xy" + std::string(58, 'a'));
    EXPECT_EQ(e.s.char_at(X + 60, Y), 0x0020);
    EXPECT_EQ(e.s.char_at(X + 61, Y), 0x0020) << "the runtime's padding";
}

TEST(Editor, DeletionBlanksTheFreedCellsInTheClearColour) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string row; // 5 cells from X
    };
    const Case cases[] = {
        {"BS after a kanji", {key(SCAN_BS)}, "ab   "},
        {"DEL on a kanji", {key(SCAN_LEFT), key(SCAN_DEL)}, "ab   "},
    };
    for (const Case& c : cases) {
        Editing e;
        con_set_color(0x25); // the edit colour: the console colour at entry
        e.edit("a" + std::string("b") + A, join({c.steps, {key(SCAN_RETURN)}}), LIMIT, 0);
        EXPECT_EQ(e.s.row_text(X, Y, 5), c.row) << c.name;
        EXPECT_EQ(e.s.attr_at(X + 3, Y), 0x04E1) << c.name << ": clear colour 7";
    }
}

TEST(Editor, TypedTextIsDrawnInTheEditColour) {
    Editing e;
    e.edit("ab", {key(SCAN_LEFT), type(KA), key(SCAN_RETURN)});
    EXPECT_EQ(e.s.char_at(X, Y), 'a');
    EXPECT_EQ(e.s.char_at(X + 1, Y), 0x2110);
    EXPECT_EQ(e.s.char_at(X + 2, Y), 0x2190);
    EXPECT_EQ(e.s.char_at(X + 3, Y), 'b');
    // After set-up the console colour is white: code 7.
    EXPECT_EQ(e.s.attr_at(X + 1, Y), 0x04E1);
    EXPECT_EQ(e.s.attr_at(X + 3, Y), 0x04E1);
    EXPECT_EQ(e.s.attr_at(X, Y), ATTR_INITIAL) << "the cell before is not redrawn";
}

TEST(Editor, CtrlYBlanksTheLimitInTheClearColour) {
    Editing e;
    for (int x = 1; x <= 80; ++x) {
        pc98::pokew(0xA000, static_cast<std::uint16_t>((Y - 1) * 160 + (x - 1) * 2), '#');
    }
    e.edit("abc", join({ctrl(SCAN_Y), {key(SCAN_RETURN)}}));
    EXPECT_EQ(e.s.row_text(X, Y, LIMIT), std::string(LIMIT, ' '));
    EXPECT_EQ(e.s.attr_at(X + LIMIT - 1, Y), 0x04E1);
    EXPECT_EQ(e.s.char_at(X + LIMIT, Y), '#');
    EXPECT_EQ(e.s.char_at(X - 1, Y), '#');
}

TEST(Editor, InsKeySwitchesTheCursorForm) {
    struct Case {
        int presses;
        std::uint8_t top; // first line of the cell the cursor covers
    };
    for (const Case c : {Case{0, 14}, Case{1, 0}, Case{2, 14}}) {
        Editing e;
        std::vector<Step> steps(static_cast<std::size_t>(c.presses), key(SCAN_INS));
        steps.push_back(key(SCAN_RETURN));
        e.edit("ab", steps);
        EXPECT_EQ(e.s.machine.display().state().cursor.top, c.top) << c.presses;
        EXPECT_EQ(e.s.machine.display().state().cursor.bottom, 15) << c.presses;
    }
}

TEST(Editor, EditingKeysCarryTheirCodesOnlyWhileItRuns) {
    Editing e;
    std::uint8_t during[EDIT_KEY_COUNT][KEY_DEF_SIZE_EDIT] = {};
    std::uint8_t before[EDIT_KEY_COUNT][KEY_DEF_SIZE_EDIT] = {};
    for (int i = 0; i < EDIT_KEY_COUNT; ++i) {
        key_get_def(static_cast<std::int16_t>(KEY_FIRST_EDIT + i), before[i]);
    }
    e.s.at_this_point([&during] {
        for (int i = 0; i < EDIT_KEY_COUNT; ++i) {
            key_get_def(static_cast<std::int16_t>(KEY_FIRST_EDIT + i), during[i]);
        }
    });
    con_set_color(0x25);
    con_set_cursor_mode(1);
    e.edit("ab", {key(SCAN_RETURN)});
    for (int i = 0; i < EDIT_KEY_COUNT; ++i) {
        std::uint8_t after[KEY_DEF_SIZE_EDIT];
        key_get_def(static_cast<std::int16_t>(KEY_FIRST_EDIT + i), after);
        EXPECT_EQ(std::memcmp(during[i], EDIT_KEY_DEFS[i], KEY_DEF_SIZE_EDIT), 0) << i;
        EXPECT_EQ(std::memcmp(after, before[i], KEY_DEF_SIZE_EDIT), 0) << i;
    }
    EXPECT_FALSE(keys_redefined);
    EXPECT_EQ(con_get_color(), 0x25);
    EXPECT_EQ(con_get_cursor_mode(), 1);
}

TEST(Editor, KeysAlreadyRedefinedAreLeftToTheirOwner) {
    Editing e;
    keys_redefine();
    e.edit("ab", {key(SCAN_LEFT), type("X"), key(SCAN_RETURN)});
    EXPECT_EQ(std::string(e.buffer.data()), "aXb");
    EXPECT_TRUE(keys_redefined);
    std::uint8_t def[KEY_DEF_SIZE_EDIT];
    key_get_def(KEY_FIRST_EDIT + 5, def);
    EXPECT_EQ(def[0], 0x13);
    keys_restore();
}

} // namespace
