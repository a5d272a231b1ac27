#include "stamp/trim.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

const std::string KANJI = "\x88\x9F";

std::string repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(InputTrim, CutsToSixtyBytesWithoutSplittingACharacter) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"60 one-byte characters stay whole", std::string(60, 'a'), std::string(60, 'a')},
        {"61 lose the last", std::string(61, 'a'), std::string(60, 'a')},
        {"a kanji lead byte at byte 59 goes", std::string(59, 'a') + KANJI, std::string(59, 'a')},
        {"a kanji in bytes 58 and 59 stays", std::string(58, 'a') + KANJI + "b",
         std::string(58, 'a') + KANJI},
        {"30 kanji stay whole", repeat(KANJI, 30), repeat(KANJI, 30)},
        {"30 kanji after one byte lose the last", std::string("a") + repeat(KANJI, 30),
         std::string("a") + repeat(KANJI, 29)},
        {"a lone lead byte at the end goes", "ab\x88", "ab"},
        {"a lone lead byte at byte 59 goes", std::string(59, 'a') + "\x88", std::string(59, 'a')},
        {"a line feed ends the text", "ab\ncd", "ab"},
        {"a line feed after a lead byte takes it too", "ab\x88\ncd", "ab"},
        {"half-width katakana are one byte", std::string(59, 'a') + "\xB1\xB2",
         std::string(59, 'a') + "\xB1"},
        {"7Fh is one byte",
         std::string(59, 'a') + "\x7F"
                                "b",
         std::string(59, 'a') + "\x7F"},
        {"80h leads a two-byte character",
         std::string(59, 'a') + "\x80"
                                "b",
         std::string(59, 'a')},
        {"FFh leads a two-byte character",
         std::string(59, 'a') + "\xFF"
                                "b",
         std::string(59, 'a')},
        {"any byte is a trail byte",
         "\x88\x0D"
         "b",
         "\x88\x0D"
         "b"},
        {"an empty text stays empty", "", ""},
    };
    for (const Case& c : cases) {
        std::array<char, 76> buffer{};
        c.in.copy(buffer.data(), c.in.size());
        EXPECT_EQ(input_trim(buffer.data(), 60), buffer.data()) << c.name;
        EXPECT_EQ(std::string(buffer.data()), c.out) << c.name;
    }
}

// The line-feed scan covers max_bytes bytes whatever the text's length, and
// nothing past byte max_bytes is written.
TEST(InputTrim, WritesNothingPastByteMaxBytes) {
    std::array<char, 76> buffer{};
    std::string text = std::string(70, 'a');
    text[65] = '\n';
    text.copy(buffer.data(), text.size());
    input_trim(buffer.data(), 60);
    EXPECT_EQ(std::string(buffer.data()), std::string(60, 'a'));
    EXPECT_EQ(std::string(buffer.data() + 61), std::string(4, 'a') + "\n" + std::string(4, 'a'));

    buffer = {};
    std::memcpy(buffer.data(), "ab\0c\n", 5);
    input_trim(buffer.data(), 4);
    EXPECT_EQ(buffer[4], '\n') << "byte 4 lies past the scan of 4 bytes";
}

TEST(InputTrim, HonoursOtherCounts) {
    struct Case {
        std::int16_t max_bytes;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {1, "ab", "a"}, {1, KANJI, ""},  {2, std::string("a") + KANJI, "a"},
        {0, "abc", ""}, {-5, "abc", ""},
    };
    for (const Case& c : cases) {
        std::array<char, 8> buffer{};
        c.in.copy(buffer.data(), c.in.size());
        input_trim(buffer.data(), c.max_bytes);
        EXPECT_EQ(std::string(buffer.data()), c.out) << "max " << c.max_bytes;
    }
}

} // namespace
