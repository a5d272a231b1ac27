// The picture comparisons every suite uses: what a failure leaves behind
// for whoever looks at it, read back apart from the host's PNG code.
#include "tests/support/picture_check.h"
#include "tests/support/png_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using test_support::Indices;

// Pixel (x, y) gets index (x / 8 + y) % 16: bands eight pixels wide that move on by one index a
// row. The tests below rely on (10, 20) holding (1 + 20) % 16 = 5 and (639, 399) holding (79 +
// 399) % 16 = 14.
Indices stripes() {
    Indices indices(640 * 400);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<std::uint8_t>((i % 640 / 8 + i / 640) % 16);
    }
    return indices;
}

// Reads a 640-wide picture of three bytes a pixel, and neither is checked. A picture written with
// a palette holds one index a pixel instead, so its pixels are compared whole and not through
// here.
std::array<std::uint8_t, 3> rgb_at(const fixtures::ReadPng& png, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * 640 + x) * 3;
    return {png.pixels[at], png.pixels[at + 1], png.pixels[at + 2]};
}

// The folder goes after each test, failed or not, so a test that looks for its pictures, or for
// their absence, does not meet those of the test before.
class FailurePictures : public ::testing::Test {
protected:
    // A passing run leaves no failure pictures behind.
    ~FailurePictures() override { fs::remove_all(test_support::failure_folder()); }

    fixtures::ReadPng picture(const std::string& name) {
        return fixtures::read_png(
            fixtures::read_file((test_support::failure_folder() / name).string()));
    }
};

TEST_F(FailurePictures, AFailedComparisonWritesTheActualPictureAndTheDifferencesAndNamesThem) {
    test_support::Palette palette;
    // The first component rises as the second falls, so no two entries are alike. The checks below
    // show the order to be green, red, blue: entry 5 is green 5, red 10, blue 6.
    for (std::uint8_t i = 0; i < 16; ++i) {
        palette[i] = {i, static_cast<std::uint8_t>(15 - i), 6};
    }
    const Indices expected = stripes();
    Indices actual = expected;
    // (10, 20) goes from 5 to 3, and flipping bit 3 of the last pixel turns 14 into 6. The last
    // pixel of the picture proves that the comparison runs to the very end.
    actual[20 * 640 + 10] = 3;
    actual[399 * 640 + 639] ^= 8;

    const std::string message = test_support::index_differences(expected, actual, palette);
    const fs::path folder = test_support::failure_folder();
    std::string wanted = "2 pixels differ, the first: (10, 20): 5 expected, 3 found; "
                         "(639, 399): 14 expected, 6 found; the actual picture is ";
    wanted += (folder / "1-actual.png").string();
    wanted += " and the differences ";
    wanted += (folder / "1-difference.png").string();
    wanted += " (the expected picture dimmed, differing pixels magenta)";
    EXPECT_EQ(message, wanted);

    const fixtures::ReadPng shown = picture("1-actual.png");
    EXPECT_EQ(shown.bit_depth, 4);
    EXPECT_EQ(shown.pixels, actual);
    ASSERT_EQ(shown.palette.size(), 16u);
    // A 4-bit component is widened by 17, so that 15 becomes 255; red 10 of entry 5 is 170 in the
    // file.
    EXPECT_EQ(shown.palette[5].r, 10 * 17);
    EXPECT_EQ(shown.palette[5].g, 5 * 17);
    EXPECT_EQ(shown.palette[5].b, 6 * 17);

    // The expected picture at a third of its light, the two pixels magenta.
    const fixtures::ReadPng difference = picture("1-difference.png");
    ASSERT_EQ(difference.width, 640);
    // Index 0 is red 15, green 0, blue 6, so the dimmed pixel is (255 / 3, 0, 102 / 3) = (85, 0,
    // 34).
    const pc98::Grb4 first = palette[expected[0]];
    EXPECT_EQ(rgb_at(difference, 0, 0),
              (std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(first.red * 17 / 3),
                                           static_cast<std::uint8_t>(first.green * 17 / 3),
                                           static_cast<std::uint8_t>(first.blue * 17 / 3)}));
    EXPECT_EQ(rgb_at(difference, 10, 20), (std::array<std::uint8_t, 3>{255, 0, 255}));
    EXPECT_EQ(rgb_at(difference, 639, 399), (std::array<std::uint8_t, 3>{255, 0, 255}));
}

TEST_F(FailurePictures, OnlyThePixelsComparedCountAndAgreeingPicturesWriteNothing) {
    const Indices expected = stripes();
    Indices actual = expected;
    actual[20 * 640 + 10] ^= 1;
    // The filter returns false for the one changed pixel, which leaves nothing to report.
    EXPECT_EQ(test_support::index_differences(expected, actual, test_support::PLAIN_PALETTE,
                                              [](int x, int y) { return x != 10 || y != 20; }),
              "");
    EXPECT_EQ(test_support::index_differences(expected, expected), "");
    // This has to stand after the two agreeing comparisons, whose silence on disk it checks.
    EXPECT_FALSE(fs::exists(test_support::failure_folder()));
    EXPECT_EQ(test_support::index_differences(expected, Indices(640)),
              "sizes 256000 expected and 640 found, not 256000");
}

// Frames are colours already: the actual one is written as it is, and a
// second failure in the same test gets pictures of its own.
TEST_F(FailurePictures, EachFailureOfATestKeepsItsOwnPictures) {
    const std::vector<std::uint32_t> expected(640 * 400, 0x336699);
    std::vector<std::uint32_t> actual = expected;
    actual[5] = 0x123456;
    const std::string first = test_support::frame_differences(expected, actual);
    // rfind from position 0 can match at the start alone, so this asks whether the message begins
    // with the text.
    EXPECT_EQ(first.rfind("1 pixel differs: (5, 0): #336699 expected, #123456 found; ", 0), 0u)
        << first;
    // The change adds to the first one, so pixel 6 tells the two pictures apart: had the second
    // failure overwritten the first picture, it would show white there.
    actual[6] = 0xFFFFFF;
    const std::string second = test_support::frame_differences(expected, actual);
    EXPECT_NE(second.find("2-actual.png"), std::string::npos) << second;

    const fixtures::ReadPng one = picture("1-actual.png");
    const fixtures::ReadPng two = picture("2-actual.png");
    EXPECT_EQ(rgb_at(one, 6, 0), (std::array<std::uint8_t, 3>{0x33, 0x66, 0x99}));
    EXPECT_EQ(rgb_at(two, 6, 0), (std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF}));
    // Pixel 7 agrees in both frames and so is dimmed to a third: 33h, 66h, 99h become 11h, 22h,
    // 33h.
    EXPECT_EQ(rgb_at(picture("2-difference.png"), 7, 0),
              (std::array<std::uint8_t, 3>{0x11, 0x22, 0x33}));
}

} // namespace
