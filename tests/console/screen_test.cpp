// Screen set-up and restore with the DOS work-area bytes, and the editing
// keys redefined and put back.
#include "console/screen.h"

#include "console/con.h"
#include "console/keys.h"
#include "session.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using console_test::Session;

constexpr std::uint16_t KEY_LINE = 0x600 + 0x111;
constexpr std::uint16_t SCROLL_BOTTOM = 0x600 + 0x112;
constexpr std::uint16_t LINE_MODE = 0x600 + 0x113;
constexpr std::uint16_t CRT_FLAGS = 0x53C;

// What DOS receives on standard output and standard error.
struct Streams {
    explicit Streams(pc98::HostDoor& door) {
        door.set_dos_output(
            [this](int handle, std::string_view bytes) { (handle == 2 ? err : out) += bytes; });
    }
    std::string out, err;
};

TEST(ScreenSetup, RowsAndModeFollowTheDosLineMode) {
    struct Case {
        std::uint8_t line_mode, key_line;
        int rows;
        std::uint8_t mode;
        std::uint8_t scroll_bottom;
    };
    const Case cases[] = {
        {1, 1, 25, 0x00, 23},
        {1, 0, 25, 0x00, 24},
        {0, 1, 20, 0x01, 18},
        {0, 0, 20, 0x01, 19},
    };
    for (const Case& c : cases) {
        Session s;
        pc98::pokeb(0, LINE_MODE, c.line_mode);
        pc98::pokeb(0, KEY_LINE, c.key_line);
        con_screen_setup();
        const auto name =
            "line mode " + std::to_string(c.line_mode) + ", key line " + std::to_string(c.key_line);
        EXPECT_EQ(con_state.rows, c.rows) << name;
        EXPECT_EQ(con_state.screen_mode, c.mode) << name;
        EXPECT_EQ(s.machine.display().state().crt_mode, c.mode) << name;
        EXPECT_EQ(s.machine.memory().read(LINE_MODE), c.line_mode) << name;
        EXPECT_EQ(s.machine.memory().read(SCROLL_BOTTOM), c.scroll_bottom) << name;
        EXPECT_EQ(con_state.char_segment, 0xA000) << name;
        EXPECT_EQ(con_state.attr_segment, 0xA200) << name;
        EXPECT_EQ(con_state.attribute, ATTR_INITIAL) << name;
        EXPECT_EQ(con_get_cursor_mode(), CURSOR_MODE_DEFAULT) << name;
        EXPECT_TRUE(s.machine.display().state().cursor.shown) << name;
        EXPECT_FALSE(s.machine.display().state().cursor.steady) << name;
    }
}

TEST(ScreenSetup, HighResolutionMachineUsesTheUpperPlanes) {
    struct Case {
        std::uint8_t line_mode;
        int rows;
        std::uint8_t mode;
    };
    const Case cases[] = {{1, 31, 0x10}, {0, 25, 0x00}};
    for (const Case& c : cases) {
        Session s;
        pc98::pokeb(0, CRT_FLAGS, 0x00);
        pc98::pokeb(0, LINE_MODE, c.line_mode);
        con_screen_setup();
        EXPECT_TRUE(con_state.high_resolution);
        EXPECT_EQ(con_state.char_segment, 0xE000);
        EXPECT_EQ(con_state.attr_segment, 0xE200);
        EXPECT_EQ(con_state.rows, c.rows);
        EXPECT_EQ(con_state.screen_mode, c.mode);
        EXPECT_EQ(s.machine.memory().read(LINE_MODE), c.line_mode);
    }
}

TEST(ScreenRestore, PutsBackTheWorkAreaAndShowsTheKeyLineOnlyIfItWasShown) {
    // DOS sets its scroll range again when it shows the key line, so the
    // case with the line hidden carries a value of its own.
    struct Case {
        std::uint8_t key_line, scroll_bottom;
    };
    for (const Case c : {Case{1, 23}, Case{0, 17}}) {
        const std::uint8_t key_line = c.key_line;
        Session s;
        pc98::pokeb(0, KEY_LINE, key_line);
        pc98::pokeb(0, SCROLL_BOTTOM, c.scroll_bottom);
        Streams streams(s.door);
        con_screen_setup();
        EXPECT_EQ(streams.err, "") << "set-up never touches the key line";
        // Something on the way changes the bytes DOS keeps.
        pc98::pokeb(0, KEY_LINE, 0);
        pc98::pokeb(0, SCROLL_BOTTOM, 3);
        pc98::pokeb(0, LINE_MODE, 0);
        con_screen_restore();
        EXPECT_EQ(s.machine.memory().read(KEY_LINE), key_line);
        EXPECT_EQ(s.machine.memory().read(SCROLL_BOTTOM), c.scroll_bottom);
        EXPECT_EQ(s.machine.memory().read(LINE_MODE), 1);
        EXPECT_EQ(s.machine.display().state().crt_mode, 0x00);
        EXPECT_EQ(streams.err, key_line != 0 ? "\x1b[>1l" : "") << int{key_line};
        EXPECT_EQ(streams.out, "");
    }
}

// DOS's own entry for a key, as DOS holds it.
std::array<std::uint8_t, KEY_DEF_SIZE_EDIT> dos_definition(Session& s, int key) {
    std::array<std::uint8_t, KEY_DEF_SIZE_EDIT> def{};
    console_test::key_definition_call(0x0C, key, 0x3000, 0x100);
    s.machine.memory().read_block(0x3000, 0x100, def.data(), def.size());
    return def;
}

TEST(EditingKeys, RedefinedAndRestoredByteForByte) {
    Session s;
    // Definitions with every byte used, so that a short copy shows.
    std::array<std::array<std::uint8_t, KEY_DEF_SIZE_EDIT>, EDIT_KEY_COUNT> before{};
    for (int i = 0; i < EDIT_KEY_COUNT; ++i) {
        for (int j = 0; j < KEY_DEF_SIZE_EDIT; ++j) {
            before[i][j] = static_cast<std::uint8_t>(0x41 + i * 8 + j);
        }
        pc98::write_bytes(0x3000, 0, before[i].data(), before[i].size());
        console_test::key_definition_call(0x0D, KEY_FIRST_EDIT + i, 0x3000, 0);
    }
    const auto home_clr = dos_definition(s, 29);

    keys_redefine();
    EXPECT_TRUE(keys_redefined);
    for (int i = 0; i < EDIT_KEY_COUNT; ++i) {
        const auto def = dos_definition(s, KEY_FIRST_EDIT + i);
        for (int j = 0; j < KEY_DEF_SIZE_EDIT; ++j) {
            EXPECT_EQ(def[j], EDIT_KEY_DEFS[i][j]) << "key " << KEY_FIRST_EDIT + i;
        }
    }

    keys_restore();
    EXPECT_FALSE(keys_redefined);
    for (int i = 0; i < EDIT_KEY_COUNT; ++i) {
        EXPECT_EQ(dos_definition(s, KEY_FIRST_EDIT + i), before[i]) << "key " << KEY_FIRST_EDIT + i;
    }
    EXPECT_EQ(dos_definition(s, 29), home_clr) << "HOME/CLR is not one of them";
}

TEST(EditingKeys, DeliverTheirSingleCodeThroughDosInput) {
    struct Case {
        std::uint8_t scan;
        std::uint8_t code;
    };
    const Case cases[] = {
        {console_test::SCAN_ROLL_UP, 0x12}, {console_test::SCAN_ROLL_DOWN, 0x03},
        {console_test::SCAN_INS, 0x16},     {console_test::SCAN_DEL, 0x07},
        {console_test::SCAN_UP, 0x05},      {console_test::SCAN_LEFT, 0x13},
        {console_test::SCAN_RIGHT, 0x04},   {console_test::SCAN_DOWN, 0x18},
    };
    Session s;
    keys_redefine();
    for (const Case& c : cases) {
        s.door.key_down(c.scan);
        s.door.key_up(c.scan);
        EXPECT_EQ(key_read_now(), c.code) << std::hex << int{c.scan};
        EXPECT_EQ(key_read_now(), 0) << std::hex << int{c.scan};
    }
    keys_restore();
}

} // namespace
