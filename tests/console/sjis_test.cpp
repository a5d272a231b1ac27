// Shift-JIS classes, width maps, JIS conversions, VRAM read-back and the
// byte-wise string edits.
#include "console/sjis.h"

#include "session.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

TEST(SjisClass, EntriesByRange) {
    struct Case {
        int first, last;
        std::uint8_t value;
    };
    const Case cases[] = {
        {0x00, 0x3F, 0x00}, {0x40, 0x7E, 0x08}, {0x7F, 0x7F, 0x00}, {0x80, 0x80, 0x08},
        {0x81, 0x9F, 0x0C}, {0xA0, 0xA0, 0x08}, {0xA1, 0xA5, 0x0A}, {0xA6, 0xDF, 0x09},
        {0xE0, 0xFC, 0x0C}, {0xFD, 0xFF, 0x00},
    };
    for (const Case& c : cases) {
        for (int b = c.first; b <= c.last; ++b) {
            EXPECT_EQ(SJIS_CLASS[b], c.value) << std::hex << b;
        }
    }
}

TEST(SjisLeadByBits, DiffersFromTheTableAt80hAndAboveFCh) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const bool differs = b == 0x80 || b >= 0xFD;
        EXPECT_EQ(sjis_lead_by_bits(byte) != sjis_is_lead(byte), differs) << std::hex << b;
    }
}

TEST(SjisWidthMap, MarksFirstBytesOfTwoByteCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::uint8_t> map; // including the entry after the text when written
    };
    const Case cases[] = {
        {"a, a-kana, b-half, b", "\x61\x82\xA0\x62", {1, 2, 1, 1}},
        {"half-width katakana are one byte", "\xB1\xB2", {1, 1}},
        {"a second byte in the lead range", "\x88\x88\x41", {2, 1, 1}},
        {"a lead byte last marks the terminator's place", "a\x88", {1, 2, 1}},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 8> map{};
        map.fill(0xEE);
        sjis_width_map(c.text.c_str(), map.data());
        for (std::size_t i = 0; i < c.map.size(); ++i) {
            EXPECT_EQ(map[i], c.map[i]) << c.name << " at " << i;
        }
        EXPECT_EQ(map[c.map.size()], 0xEE) << c.name << ": written past the text";
    }
}

TEST(SjisConversion, Examples) {
    EXPECT_EQ(sjis_to_jis(0x889F), 0x3021);
    EXPECT_EQ(sjis_to_jis(0x9FFC), 0x5E7E);
    EXPECT_EQ(sjis_to_jis(0x8140), 0x2121);
    EXPECT_EQ(sjis_to_jis(0x8180), 0x2160); // past the gap at 7Fh
    EXPECT_EQ(sjis_to_jis(0xE040), 0x5F21);
    EXPECT_EQ(jis_to_sjis(0x5E7E), 0x9FFC);
    EXPECT_EQ(jis_to_sjis(0x5D21), 0x9F40);
    EXPECT_EQ(jis_to_sjis(0x5F21), 0xE040);
    EXPECT_EQ(jis_to_sjis(0x3021), 0x889F);
}

TEST(SjisConversion, EveryJisCodeRoundTrips) {
    for (int row = 0x21; row <= 0x7E; ++row) {
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            const auto jis = static_cast<std::uint16_t>(row << 8 | cell);
            const std::uint16_t sjis = jis_to_sjis(jis);
            ASSERT_TRUE(sjis_is_lead(static_cast<std::uint8_t>(sjis >> 8))) << std::hex << jis;
            ASSERT_EQ(sjis_to_jis(sjis), jis) << std::hex << jis;
        }
    }
}

// Cells as the console writes them: one-byte characters with high byte 0,
// a kanji as left cell (row - 20h, cell) and right cell with bit 7 set.
class VramReadText : public ::testing::Test {
protected:
    void put(int x, std::uint16_t word) {
        pc98::pokew(0xA000, static_cast<std::uint16_t>(4 * 160 + (x - 1) * 2), word);
    }
    void SetUp() override {
        put(1, 'a');
        put(2, 0x2110); // 亜 (JIS 3021h): row 30h - 20h, cell 21h
        put(3, 0x2190);
        put(4, 0x00B1); // half-width katakana ｱ
        put(5, 'b');
    }
    std::string read(int x, int count) {
        char out[16];
        std::memset(out, 0x55, sizeof out);
        vram_read_text(static_cast<std::int16_t>(x), 5, static_cast<std::int16_t>(count), out);
        return out;
    }
    console_test::Session session;
};

TEST_F(VramReadText, ReadsKanjiAndHalvesCutByTheRange) {
    struct Case {
        const char* name;
        int x, count;
        std::string text;
    };
    const Case cases[] = {
        {"whole row", 1, 5,
         "a\x88\x9F\xB1"
         "b"},
        {"starts on the right half", 3, 3,
         " \xB1"
         "b"},
        {"ends on the left half", 1, 2, "a "},
        {"the left half alone", 2, 1, " "},
        {"the right half alone", 3, 1, " "},
        {"one-byte cells give exactly count bytes", 4, 2,
         "\xB1"
         "b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.x, c.count), c.text) << c.name;
    }
}

TEST_F(VramReadText, ACellHoldingZeroEndsTheString) {
    put(2, 0);
    put(3, 0);
    EXPECT_EQ(read(1, 5), "a");
}

TEST(StrInsertByte, InsertsInsideAndKeepsTheLimit) {
    struct Case {
        const char* name;
        std::string text;
        int pos, limit;
        std::string result;
    };
    const Case cases[] = {
        {"middle", "abc", 1, 5, "aXbc"},
        {"front", "abc", 0, 5, "Xabc"},
        {"at the length nothing happens", "abc", 3, 5, "abc"},
        {"past the length nothing happens", "abc", 7, 5, "abc"},
        {"at the limit the last byte drops", "abcde", 2, 5, "abXcd"},
        {"below the limit the text grows", "abcd", 2, 5, "abXcd"},
    };
    for (const Case& c : cases) {
        std::array<char, 16> buf{};
        buf.fill('#');
        std::memcpy(buf.data(), c.text.c_str(), c.text.size() + 1);
        str_insert_byte(buf.data(), 'X', static_cast<std::int16_t>(c.pos),
                        static_cast<std::int16_t>(c.limit));
        EXPECT_EQ(std::string(buf.data()), c.result) << c.name;
        // The buffer holds limit + 2 bytes: nothing beyond them changes.
        for (std::size_t i = static_cast<std::size_t>(c.limit) + 2; i < buf.size(); ++i) {
            EXPECT_EQ(buf[i], '#') << c.name << " at " << i;
        }
    }
}

TEST(StrDeleteByte, RemovesInsideOnly) {
    char text[] = "abc";
    EXPECT_EQ(std::string(str_delete_byte(text, 1)), "ac");
    EXPECT_EQ(std::string(str_delete_byte(text, 2)), "ac");
    EXPECT_EQ(std::string(str_delete_byte(text, 1)), "a");
    EXPECT_EQ(std::string(str_delete_byte(text, 0)), "");
}

TEST(StrInsertText, PutsTextInFrontOfTheRest) {
    char text[16] = "abef";
    str_insert_text(text + 2, "cd");
    EXPECT_EQ(std::string(text), "abcdef");
    str_insert_text(text + 6, "gh");
    EXPECT_EQ(std::string(text), "abcdefgh");
    str_insert_text(text, "");
    EXPECT_EQ(std::string(text), "abcdefgh");
}

} // namespace
