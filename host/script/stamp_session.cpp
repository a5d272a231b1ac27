#include "host/script/stamp_session.h"

#include "host/base/encoding.h"
#include "machine/keyboard_layout.h"

namespace host {
namespace {

// The option panel: 16 x 3 cells of 8 x 16 pixels from (256, 176). Every
// button covers two cells side by side, and either cell counts; a click
// aims at the middle of the left one.
constexpr int PANEL_X = 256;
constexpr int PANEL_Y = 176;
constexpr int CELL_WIDTH = 8;
constexpr int CELL_HEIGHT = 16;

struct Point {
    int x;
    int y;
};

constexpr Point button(int column, int row) {
    return {PANEL_X + CELL_WIDTH * column + CELL_WIDTH / 2,
            PANEL_Y + CELL_HEIGHT * row + CELL_HEIGHT / 2};
}

// OK ("★") stands on columns 14 and 15 of the top row in every dialog.
constexpr Point OK = button(14, 0);
// The size dialog: the sizes half, normal, double from column 2 of row 1
// (width) and row 2 (height); shadow and bold on column 11 of those rows.
constexpr int SIZE_COLUMN = 2;
constexpr int WIDTH_ROW = 1;
constexpr int HEIGHT_ROW = 2;
constexpr Point SHADOW = button(11, 1);
constexpr Point BOLD = button(11, 2);

// The colour dialogs: colours 0..7 on row 1, 8..15 on row 2, two cells
// each.
constexpr Point colour_button(int colour) {
    return button(2 * (colour % 8), colour / 8 + 1);
}
constexpr Point size_button(StampSize size, int row) {
    return button(SIZE_COLUMN + 2 * static_cast<int>(size), row);
}

// What the colour dialogs start with.
constexpr int FIRST_TEXT_COLOUR = 15;
constexpr int FIRST_SHADOW_COLOUR = 0;

// Machine time for the program to be ready, in ms. It sets up the screens
// and the mouse and paints the first dialog before it waits for a click.
constexpr int START_MS = 500;
// A click the dialog takes is followed by a pause (100 ms in the colour
// dialogs, 150 ms in the size dialog) and the marks drawn again; the next
// click waits for that. A click is 60 ms down, less than either pause, so
// the dialog never sees the same press twice.
constexpr int AFTER_CHOICE_MS = 200;
// After OK the dialog pauses again, then the next one paints the panel.
constexpr int AFTER_OK_MS = 400;
// After the last OK the program restores the panel area and resets the
// keyboard, which drops every key pressed until then: typing starts only
// after that.
constexpr int BEFORE_TYPING_MS = 600;
// After Return the program stamps the text and draws the input lines again.
constexpr int AFTER_STAMP_MS = 300;

class SessionWriter {
public:
    void wait(int ms) {
        Command& command = add(CommandKind::WAIT);
        command.ms = ms;
    }
    void click(Point at) {
        point_at(at);
        add(CommandKind::CLICK);
    }
    // A click the dialog acts on, and the time it takes to act.
    void choose(Point at) {
        click(at);
        wait(AFTER_CHOICE_MS);
    }
    // The first move goes by the corner, so that the pointer stands at
    // `at` wherever the program put it; from there on the session knows
    // where the pointer is, as the program moves it only as the mouse
    // does, and it moves straight on, in fewer readings of the mouse.
    void point_at(Point at) {
        Command& command = add(pointer_ ? CommandKind::MOTION : CommandKind::MOVE);
        command.x = pointer_ ? at.x - pointer_->x : at.x;
        command.y = pointer_ ? at.y - pointer_->y : at.y;
        pointer_ = at;
    }
    void bytes(std::vector<std::uint8_t> codes) {
        add(CommandKind::BYTES).codes = std::move(codes);
    }
    void key(std::uint8_t scan) {
        Command& command = add(CommandKind::KEY);
        command.scan = scan;
        command.ms = KEY_HOLD_MS;
    }

    Script script;

private:
    std::optional<Point> pointer_;

    Command& add(CommandKind kind) {
        Command& command = script.commands.emplace_back();
        command.kind = kind;
        command.line = static_cast<int>(script.commands.size());
        return command;
    }
};

// A text as a front-end processor commits it: all its Shift-JIS bytes
// into the key buffer as it has room, ASCII included. The program reads
// the same characters as from keys, without the 80 ms a key stroke takes
// in machine time, every tick of which the machine must run.
std::vector<std::uint8_t> committed_bytes(const std::string& text) {
    // Refuses, naming the option, what could be neither typed nor entered.
    typed_characters(text, "--stamp", 0);
    std::vector<std::uint8_t> codes;
    const auto characters = utf8_characters(text);
    for (std::string_view character : *characters) {
        const std::string code = *shift_jis_of(character);
        codes.insert(codes.end(), code.begin(), code.end());
    }
    return codes;
}

void choose_colour(SessionWriter& session, int colour, int first) {
    if (colour != first) {
        session.choose(colour_button(colour));
    }
}

void choose_size(SessionWriter& session, StampSize size, int row) {
    if (size != StampSize::NORMAL) {
        session.choose(size_button(size, row));
    }
}

void choose_style(SessionWriter& session, const StampChoice& choice) {
    session.wait(START_MS);
    choose_colour(session, choice.color, FIRST_TEXT_COLOUR);
    session.click(OK);
    session.wait(AFTER_OK_MS);

    choose_size(session, choice.width, WIDTH_ROW);
    choose_size(session, choice.height, HEIGHT_ROW);
    if (choice.shadow) {
        session.choose(SHADOW);
    }
    if (choice.bold) {
        session.choose(BOLD);
    }
    session.click(OK);
    // The shadow colour dialog comes only with a shadow.
    if (choice.shadow) {
        session.wait(AFTER_OK_MS);
        choose_colour(session, *choice.shadow, FIRST_SHADOW_COLOUR);
        session.click(OK);
    }
    session.wait(BEFORE_TYPING_MS);
}

} // namespace

Script stamp_session(const std::vector<StampRequest>& stamps, const StampChoice& choice) {
    SessionWriter session;
    session.script.name = STAMP_SESSION_NAME;
    choose_style(session, choice);
    for (const StampRequest& stamp : stamps) {
        session.bytes(committed_bytes(stamp.text));
        session.point_at({stamp.x, stamp.y});
        session.key(pc98::SCAN_RETURN);
        session.wait(AFTER_STAMP_MS);
    }
    // An empty line ends the run.
    session.key(pc98::SCAN_RETURN);
    return std::move(session.script);
}

} // namespace host
