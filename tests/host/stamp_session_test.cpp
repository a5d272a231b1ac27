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

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Where the pointer stands after `command`, from where it stood: a move
// puts it at its point wherever it was, a motion moves it on.
Point pointer_after(const host::Command& command, Point pointer) {
    switch (command.kind) {
    case CommandKind::MOVE: return {command.x, command.y};
    case CommandKind::MOTION: return {pointer.x + command.x, pointer.y + command.y};
    case CommandKind::CLICK: return command.at_position ? Point{command.x, command.y} : pointer;
    default: return pointer;
    }
}

// The panel cell under the pointer, as the panel's wait reads it: 8 x 16
// pixel cells from (256, 176).
Cell cell_at(Point pointer) {
    return {pointer.x / 8 - 32, pointer.y / 16 - 11};
}

// The cells clicked in the session, one list per dialog: a dialog ends at
// OK. The first move must go by the corner, as the session cannot know
// where the program put the pointer.
std::vector<std::vector<Cell>> dialogs_clicked(const host::Script& script) {
    std::vector<std::vector<Cell>> dialogs(1);
    std::optional<Point> pointer;
    for (const host::Command& command : script.commands) {
        if (!pointer && command.kind == CommandKind::MOTION) {
            ADD_FAILURE() << "a motion before the pointer is known";
        }
        if (command.kind == CommandKind::MOVE || command.kind == CommandKind::MOTION ||
            command.kind == CommandKind::CLICK) {
            pointer = pointer_after(command, pointer.value_or(Point{}));
        }
        if (command.kind != CommandKind::CLICK) {
            continue;
        }
        const Cell cell = cell_at(*pointer);
        dialogs.back().push_back(cell);
        if (cell == Cell{14, 0} || cell == Cell{15, 0}) {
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
        host::stamp_session({{10, 20, "Ab"}, {639, 399, "ｶ漢"}, {0, 0, "c"}}, host::StampChoice{});
    std::vector<const host::Command*> after_style;
    std::vector<Point> at_return;
    Point pointer;
    for (const host::Command& command : script.commands) {
        pointer = pointer_after(command, pointer);
        if (command.kind == CommandKind::BYTES || !after_style.empty()) {
            if (command.kind == CommandKind::KEY) {
                at_return.push_back(pointer);
            }
            if (command.kind != CommandKind::WAIT) {
                after_style.push_back(&command);
            }
        }
    }
    ASSERT_EQ(after_style.size(), 10u);
    // ASCII as its own codes, as a front-end processor commits it.
    EXPECT_EQ(after_style[0]->codes, (std::vector<std::uint8_t>{'A', 'b'}));
    EXPECT_EQ(after_style[2]->kind, CommandKind::KEY);
    EXPECT_EQ(after_style[2]->scan, 0x1C);
    EXPECT_EQ(after_style[3]->codes, (std::vector<std::uint8_t>{0xB6, 0x8A, 0xBF}));
    EXPECT_EQ(after_style[5]->scan, 0x1C);
    EXPECT_EQ(at_return, (std::vector<Point>{{10, 20}, {639, 399}, {0, 0}, {0, 0}}));
    EXPECT_EQ(after_style[9]->kind, CommandKind::KEY) << "the empty line";
    EXPECT_EQ(after_style[9]->scan, 0x1C);
    EXPECT_EQ(&script.commands.back(), after_style[9]);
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
