// The session --stamp writes: the panel cells it clicks for a style, and
// the keys, pointer and Return of each stamp.
#include "host/base/error.h"
#include "host/script/stamp_session.h"

#include <gtest/gtest.h>

namespace {

using host::CommandKind;
using host::StampSize;

struct Cell {
    int column;
    int row;
    bool operator==(const Cell&) const = default;
};

// The panel cell under a click, as the panel's wait reads it: 8 x 16
// pixel cells from (256, 176).
Cell cell_of(const host::Command& click) {
    return {click.x / 8 - 32, click.y / 16 - 11};
}

// The clicks of the session, one list per dialog: a dialog ends at OK.
std::vector<std::vector<Cell>> dialogs_clicked(const host::Script& script) {
    std::vector<std::vector<Cell>> dialogs(1);
    for (const host::Command& command : script.commands) {
        if (command.kind != CommandKind::CLICK) {
            continue;
        }
        EXPECT_TRUE(command.at_position);
        dialogs.back().push_back(cell_of(command));
        if (cell_of(command) == Cell{14, 0} || cell_of(command) == Cell{15, 0}) {
            dialogs.emplace_back();
        }
    }
    dialogs.pop_back();
    return dialogs;
}

host::StampChoice text_colour(int colour) {
    host::StampChoice choice;
    choice.color = colour;
    return choice;
}

TEST(StampSession, ClicksTheButtonsOfTheStyleAndOkInEachDialog) {
    const Cell ok{14, 0};
    struct Case {
        const char* name;
        host::StampChoice choice;
        std::vector<std::vector<Cell>> dialogs;
    };
    const Case cases[] = {
        {"the panel's own choices need OK only", {}, {{ok}, {ok}}},
        {"colour 3 on the top row of buttons", text_colour(3), {{{6, 1}, ok}, {ok}}},
        {"colour 8 starts the second row", text_colour(8), {{{0, 2}, ok}, {ok}}},
        {"colour 15 is the start value", text_colour(15), {{ok}, {ok}}},
        {"double width, half height, bold",
         {15, StampSize::DOUBLE, StampSize::HALF, true, std::nullopt},
         {{ok}, {{6, 1}, {2, 2}, {11, 2}, ok}}},
        {"half width, double height",
         {15, StampSize::HALF, StampSize::DOUBLE, false, std::nullopt},
         {{ok}, {{2, 1}, {6, 2}, ok}}},
        {"a shadow of colour 0, the start value, opens the third dialog",
         {15, StampSize::NORMAL, StampSize::NORMAL, false, 0},
         {{ok}, {{11, 1}, ok}, {ok}}},
        {"a shadow of colour 13",
         {7, StampSize::NORMAL, StampSize::NORMAL, true, 13},
         {{{14, 1}, ok}, {{11, 1}, {11, 2}, ok}, {{10, 2}, ok}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dialogs_clicked(host::stamp_session({{0, 0, "a"}}, c.choice)), c.dialogs)
            << c.name;
    }
}

TEST(StampSession, EachStampIsEnteredPointedAndReturnedThenAnEmptyLineEnds) {
    const host::Script script =
        host::stamp_session({{10, 20, "Ab"}, {639, 399, "ｶ漢"}}, host::StampChoice{});
    std::vector<const host::Command*> after_style;
    for (const host::Command& command : script.commands) {
        if (command.kind == CommandKind::BYTES || !after_style.empty()) {
            if (command.kind != CommandKind::WAIT) {
                after_style.push_back(&command);
            }
        }
    }
    ASSERT_EQ(after_style.size(), 7u);
    // ASCII as its own codes, as a front-end processor commits it.
    EXPECT_EQ(after_style[0]->codes, (std::vector<std::uint8_t>{'A', 'b'}));
    EXPECT_EQ(after_style[1]->kind, CommandKind::MOVE);
    EXPECT_EQ(after_style[1]->x, 10);
    EXPECT_EQ(after_style[1]->y, 20);
    EXPECT_EQ(after_style[2]->kind, CommandKind::KEY);
    EXPECT_EQ(after_style[2]->scan, 0x1C);

    EXPECT_EQ(after_style[3]->codes, (std::vector<std::uint8_t>{0xB6, 0x8A, 0xBF}));
    EXPECT_EQ(after_style[4]->x, 639);
    EXPECT_EQ(after_style[4]->y, 399);
    EXPECT_EQ(after_style[5]->scan, 0x1C);
    EXPECT_EQ(after_style[6]->kind, CommandKind::KEY) << "the empty line";
    EXPECT_EQ(after_style[6]->scan, 0x1C);
    EXPECT_EQ(&script.commands.back(), after_style[6]);
}

TEST(StampSession, TypingWaitsForTheKeyboardResetAfterTheLastOk) {
    // Keys pressed before the program resets the keyboard, at most 250 ms
    // after the last OK is taken, are lost.
    for (const auto& shadow : {std::optional<int>{}, std::optional<int>{4}}) {
        const host::Script script = host::stamp_session(
            {{0, 0, "a"}}, {15, StampSize::NORMAL, StampSize::NORMAL, false, shadow});
        std::int64_t waited = 0;
        for (const host::Command& command : script.commands) {
            if (command.kind == CommandKind::CLICK) {
                waited = 0;
            } else if (command.kind == CommandKind::WAIT) {
                waited += command.ms;
            } else if (command.kind == CommandKind::BYTES) {
                break;
            }
        }
        EXPECT_GE(waited, 400) << shadow.has_value();
    }
}

TEST(StampSession, ATextThatCannotBeEnteredNamesTheOption) {
    for (const char* text : {"\x01", "☃", "\xFF"}) {
        try {
            host::stamp_session({{0, 0, text}}, {});
            ADD_FAILURE() << text;
        } catch (const host::InputError& error) {
            EXPECT_EQ(error.message().rfind("--stamp: ", 0), 0u) << error.message();
        }
    }
}

} // namespace
