/*
 * Follows pictures from the bytes of a file to the 640 x 400, 16-colour screen and back out as a
 * PNG. Test pictures are built in memory, and the decode helpers run the two steps that follow:
 * reading the file into an image, then fitting and colouring it as a Picture, with remarks going
 * to a notes stream. Later tests put a Picture into a Machine through a HostDoor and read back its
 * planes, palette and output file. The last test holds ScreenFit, fed row by row, to the result of
 * the whole-picture route. Pixel (x, y) of a Picture is index y * 640 + x, and a 4-bit level times
 * 17 is its 8-bit value.
 */
#include "host/base/error.h"
#include "host/base/file_io.h"
#include "host/image/orientation.h"
#include "host/image/picture.h"
#include "host/image/screen_fit.h"
#include "host/output/dumps.h"
#include "machine/machine.h"
#include "tests/support/picture_check.h"
#include "tests/support/picture_png.h"
#include "tests/support/png_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <sstream>

namespace {

using fixtures::Bytes;
using fixtures::Colour;

// Red is i * 17, which is exactly level i at 4 bits, so the 16 entries stay distinct after
// rounding whatever green and blue become. Green falls from 255 to 15 and blue rises to 120, so
// swapped components would show.
std::vector<Colour> sixteen_colours() {
    std::vector<Colour> palette;
    for (int i = 0; i < 16; ++i) {
        palette.push_back({static_cast<std::uint8_t>(i * 17),
                           static_cast<std::uint8_t>(255 - i * 16),
                           static_cast<std::uint8_t>(i * 8)});
    }
    return palette;
}

// Gives diagonal stripes: the index is column plus row, modulo `colours`, so a picture shifted by
// one pixel or one row no longer matches. At width 640, pixel 640 is column 0 of row 1 and gets 1.
// `colours` must be 1 to 256, for the modulo and for the byte it is stored in.
std::vector<std::uint8_t> stripes(int width, int height, int colours) {
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<std::uint8_t>((i % width + i / width) % colours);
    }
    return indices;
}

// Both steps are given the name "p", which is why the tests below look for "p" in the notes and in
// the errors.
host::Picture decode(const Bytes& file, std::ostream& notes) {
    return host::picture_from_image(host::decode_picture_file(file, "p"), "p", notes);
}

// For tests that look only at the picture: the notes are written to a local stream and dropped.
host::Picture decode(const Bytes& file) {
    std::ostringstream notes;
    return decode(file, notes);
}

TEST(Picture, AnIndexedPictureKeepsItsIndicesAndItsPaletteRoundedTo4Bits) {
    const std::vector<std::uint8_t> indices = stripes(640, 400, 16);
    // Sixteen colours fit both 4 bits and 8 bits a pixel, so the same picture must come out of
    // packed and unpacked rows alike, and without a note.
    for (int depth : {4, 8}) {
        std::ostringstream notes;
        const host::Picture picture =
            decode(fixtures::indexed_png(640, 400, indices, sixteen_colours(), depth), notes);
        EXPECT_EQ(test_support::index_differences(indices, picture.indices, picture.palette), "")
            << depth;
        EXPECT_EQ(notes.str(), "") << depth;
    }
    // v x 15 / 255, rounded.
    const std::pair<std::uint8_t, std::uint8_t> rounding[] = {
        {0, 0},   {8, 0},   {9, 1},    {17, 1},   {25, 1},  {26, 2},
        {127, 7}, {128, 8}, {246, 14}, {247, 15}, {255, 15}};
    // The values come in pairs on both sides of a rounding midpoint: 8 gives 0.47 and so 0, 9
    // gives 0.53 and so 1; 127 gives 7.47 and so 7, 128 gives 7.53 and so 8. Truncating instead of
    // rounding would fail at 9.
    std::vector<Colour> palette;
    for (const auto& [eight, four] : rounding) {
        palette.push_back({eight, 0, 0});
    }
    // Eleven stripes for the eleven entries, so that each entry is in use. An indexed picture
    // keeps its palette order, which lets the loop below match entry i with rounding[i].
    const host::Picture picture =
        decode(fixtures::indexed_png(640, 400, stripes(640, 400, 11), palette));
    for (std::size_t i = 0; i < std::size(rounding); ++i) {
        EXPECT_EQ(picture.palette[i].red, rounding[i].second) << int(rounding[i].first);
    }
}

// Rows whose width is no whole number of bytes at the depth end inside a
// byte: each row's pixels and no more, whatever the depth packs.
TEST(Picture, AnIndexedPngOfEveryDepthKeepsItsIndicesRowByRow) {
    for (int depth : {1, 2, 4, 8}) {
        // Gives 2, 4, 16 and 16 colours: depth 8 is tested with indices up to 15 only.
        const int colours = 1 << std::min(depth, 4);
        // At depth 1 a row of 13 pixels takes two bytes and leaves 3 bits over; at depth 4 a row
        // of 7 ends half way through its fourth byte. Reading those spare bits as pixels would
        // shift the rows after them.
        for (int width : {1, 3, 7, 13}) {
            const int height = 3;
            std::vector<std::uint8_t> indices;
            for (int i = 0; i < width * height; ++i) {
                // Neighbours in a row differ by 5 modulo the number of colours, which is not 0 for
                // 2, 4 or 16, so a slip of one pixel shows.
                indices.push_back(static_cast<std::uint8_t>((i * 5 + i / width) % colours));
            }
            // The entries are all the same colour, so indices worked out again from colours could
            // not match; they must be the ones stored in the file.
            const std::vector<Colour> palette(static_cast<std::size_t>(colours), {1, 2, 3});
            const host::Image image = host::decode_picture_file(
                fixtures::indexed_png(width, height, indices, palette, depth), "p");
            EXPECT_EQ(image.pixels, indices) << "depth " << depth << ", width " << width;
        }
    }
}

TEST(Picture, AFewColouredRgbPictureKeepsItsColoursExactly) {
    std::vector<std::uint8_t> rgb;
    // Each component is a multiple of 17, so rounding to 4 bits loses nothing: 17, 34, 51 become
    // 1, 2, 3 and times 17 come back the same.
    const Colour colours[] = {{255, 0, 0}, {0, 0, 0}, {17, 34, 51}, {255, 255, 255}};
    for (int i = 0; i < 640 * 400; ++i) {
        const Colour& c = colours[(i / 7) % 4];
        rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
    std::ostringstream notes;
    const host::Picture picture = decode(fixtures::rgb_png(640, 400, rgb), notes);
    EXPECT_EQ(notes.str(), "");
    for (int i = 0; i < 640 * 400; ++i) {
        // The colour is looked up through the palette because an RGB file has no indices of its
        // own, and which entry a colour gets is not this test's concern.
        const pc98::Grb4 entry = picture.palette[picture.indices[i]];
        const Colour& c = colours[(i / 7) % 4];
        ASSERT_EQ(entry.red * 17, c.r) << i;
        ASSERT_EQ(entry.green * 17, c.g) << i;
        ASSERT_EQ(entry.blue * 17, c.b) << i;
    }
}

// Grb4 lists green first: one written {1, 2, 3} has red 2. This gives the levels in the order red,
// green, blue, in an array that compares as a whole.
std::array<int, 3> rgb_of(const pc98::Grb4& c) {
    return {c.red, c.green, c.blue};
}

// Luma with the weights of ITU-R BT.601, the lightness the README names.
int lightness(const pc98::Grb4& c) {
    // The weights add up to 1000 and stay whole numbers, so comparisons are exact: white, 15 in
    // each component, gives 15000.
    return 299 * c.red + 587 * c.green + 114 * c.blue;
}

TEST(Picture, AFewColouredPictureHasItsDarkestColourFirstAndItsLightestLast) {
    // Four colours whose order by lightness no measure disputes, in an
    // image that leaves margins above and below.
    const Colour colours[] = {{255, 255, 0}, {0, 0, 0}, {255, 255, 255}, {0, 0, 136}};
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 640 * 200; ++i) {
        const Colour& c = colours[(i / 5) % 4];
        rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
    const host::Picture picture = decode(fixtures::rgb_png(640, 200, rgb));
    // The darkest colour takes entry 0 and the other three the last entries, by lightness: dark
    // blue 114 * 8 = 912, yellow 886 * 15 = 13290, white 15000. Nothing is asked of entries 1 to
    // 12.
    const std::pair<int, Colour> expected[] = {
        {0, {0, 0, 0}}, {13, {0, 0, 136}}, {14, {255, 255, 0}}, {15, {255, 255, 255}}};
    for (const auto& [index, c] : expected) {
        const pc98::Grb4 entry = picture.palette[index];
        EXPECT_EQ(entry.red * 17, c.r) << index;
        EXPECT_EQ(entry.green * 17, c.g) << index;
        EXPECT_EQ(entry.blue * 17, c.b) << index;
    }
    EXPECT_EQ(picture.indices[0], 0) << "the margin is the darkest colour";
    // 200 rows centred on 400 lines leave 100 above, so the image starts at index 100 * 640. The
    // colours change every 5 pixels, hence the steps of 5 below.
    EXPECT_EQ(picture.indices[100 * 640], 14) << "the first pixel of the image, yellow";
    EXPECT_EQ(picture.indices[100 * 640 + 5], 0) << "black";
    EXPECT_EQ(picture.indices[100 * 640 + 10], 15) << "white";
    EXPECT_EQ(picture.indices[100 * 640 + 15], 13) << "dark blue";
}

TEST(Picture, AQuantisedPhotoHasItsColoursInOrderOfLightness) {
    // A photo-like picture: smooth hues and shades, with margins left and
    // right; its lightest colours are not the quantiser's last ones.
    std::vector<std::uint8_t> rgb;
    // Red falls from 255 in the top row to 0 in the bottom one, blue rises from left to right, and
    // green climbs by 7 a pixel and wraps at 256, giving far more than 16 colours.
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 500; ++x) {
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(255 - y * 255 / 399),
                                   static_cast<std::uint8_t>((x * 7 + y) % 256),
                                   static_cast<std::uint8_t>(x * 255 / 499)});
        }
    }
    const host::Picture picture = decode(fixtures::rgb_png(500, 400, rgb));
    for (int i = 1; i < 16; ++i) {
        EXPECT_LE(lightness(picture.palette[i - 1]), lightness(picture.palette[i])) << i;
    }
    // The loop above lets neighbours be equally light, so a palette of one colour would pass it;
    // this asks for a real spread.
    EXPECT_LT(lightness(picture.palette[0]), lightness(picture.palette[15]));
    EXPECT_EQ(picture.indices[0], 0) << "the margin is the darkest colour";
    // Every pixel still shows about the colour it had: the top rows are
    // red and the bottom rows are not. Their red is 15 at the palette's
    // precision, under green and blue that change every few pixels, far
    // from any palette colour; the dither holds back an error that large,
    // so some 11 of the 15 shows.
    long top_red = 0;
    long bottom_red = 0;
    // Columns 70 to 569 are the 500 of the image, centred with 70 on either side. The red stored
    // in row 5 is 252 and in row 395 it is 3. The divisions below are whole-number ones, so "more
    // than 10" means a mean of at least 11.
    for (int x = 70; x < 570; ++x) {
        top_red += picture.palette[picture.indices[5 * 640 + x]].red;
        bottom_red += picture.palette[picture.indices[395 * 640 + x]].red;
    }
    EXPECT_GT(top_red / 500, 10);
    EXPECT_LT(bottom_red / 500, 4);
}

TEST(Picture, AManyColouredPictureIsQuantisedTo16AndSaysSo) {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(x * 255 / 639),
                                   static_cast<std::uint8_t>(y * 255 / 399), 128});
        }
    }
    const Bytes file = fixtures::rgb_png(640, 400, rgb);
    std::ostringstream notes;
    const host::Picture first = decode(file, notes);
    // The note is compared whole: the picture is already 640 x 400, so there must be no remark on
    // its size as well.
    EXPECT_EQ(notes.str(), "mojistamp: p: more than 16 colours, quantised to 16 with dithering, "
                           "colour 0 black and colour 15 white\n");
    // Dithered, the picture keeps its look: the mean red of each half is
    // near the original's.
    long left = 0;
    long right = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int red = first.palette[first.indices[y * 640 + x]].red * 17;
            (x < 320 ? left : right) += red;
        }
    }
    // Red runs evenly from 0 to 255 across the picture, so its left half averages about 64 and its
    // right half about 191.
    EXPECT_NEAR(left / (320.0 * 400), 64, 12);
    EXPECT_NEAR(right / (320.0 * 400), 191, 12);
    // Decoding the same bytes again must give the same indices, so nothing random or left over
    // from the first run may enter the choice of colours or the dither.
    EXPECT_EQ(test_support::index_differences(first.indices, decode(file).indices, first.palette),
              "")
        << "the same picture quantises the same";
}

// A photo-like picture: smooth fields of colour from `base` up to `base` +
// `spread` in each component, with a little noise, and none of the
// colours outside that range.
std::vector<std::uint8_t> smooth_photo(int width, int height, int base, int spread) {
    std::vector<std::uint8_t> rgb;
    // A fixed start for the noise, so the photo is the same in each run and a failure can be
    // repeated.
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on;
            // with a signed type the overflow would be undefined.
            noise = noise * 1103515245u + 12345u;
            // The top four bits, 0 to 15, become a wobble of -8 to 7.
            const int wobble = static_cast<int>(noise >> 28) - 8;
            const int fields[3] = {(x * 3 + y) % 512, (y * 5 + x / 3) % 512, (x + y * 2) % 512};
            for (const int field : fields) {
                // Folds 0..511 into a ramp up and down again: 255 and 256 both give 255, and 511
                // gives 0. The fields therefore wrap without a hard edge.
                const int rising = field < 256 ? field : 511 - field;
                // The clamp keeps the noise inside the promised range: with base 60 and spread
                // 150, a full ramp and a wobble of 7 make 217, cut to 210. `base` + `spread` must
                // not pass 255, or the cast would wrap.
                rgb.push_back(static_cast<std::uint8_t>(
                    std::clamp(base + rising * spread / 255 + wobble, base, base + spread)));
            }
        }
    }
    return rgb;
}

// Colour 15, the program's default text colour, must read on any photo:
// a quantised picture keeps pure white as colour 15 and pure black as
// colour 0 however dark, light or grey the photo is, and the other 14
// colours are the photo's own, so black and white are seldom shown.
TEST(Picture, AQuantisedPhotoHasPureBlackAsColour0AndPureWhiteAs15) {
    struct Case {
        const char* what;
        int base;
        int spread;
    };
    // The lowest base is 10, so none of the photos holds pure black, and only the last one reaches
    // 255. Entries 0 and 15 can't simply be the photo's own extremes.
    const Case cases[] = {
        {"mid tones, no black or white", 60, 150},
        {"a dark photo", 10, 70},
        {"a light photo whose lightest colour is #BBAAAA or so", 120, 70},
        {"nearly all light", 200, 55},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> rgb = smooth_photo(640, 400, c.base, c.spread);
        const host::Picture picture = decode(fixtures::rgb_png(640, 400, rgb));
        EXPECT_EQ(rgb_of(picture.palette[0]), (std::array<int, 3>{0, 0, 0})) << c.what;
        EXPECT_EQ(rgb_of(picture.palette[15]), (std::array<int, 3>{15, 15, 15})) << c.what;
        for (int i = 1; i < 16; ++i) {
            EXPECT_LE(lightness(picture.palette[i - 1]), lightness(picture.palette[i]))
                << c.what << " " << i;
        }
        long shown_black_or_white = 0;
        long level = 0;
        long shown_level = 0;
        // The photo has the size of the screen, so index i and the three bytes from rgb[i * 3] are
        // the same pixel.
        for (std::size_t i = 0; i < picture.indices.size(); ++i) {
            shown_black_or_white += picture.indices[i] == 0 || picture.indices[i] == 15;
            level += rgb[i * 3] + rgb[i * 3 + 1] + rgb[i * 3 + 2];
            const pc98::Grb4 shown = picture.palette[picture.indices[i]];
            shown_level += 17 * (shown.red + shown.green + shown.blue);
        }
        // Fewer than 5120 pixels, 2 in 100, may use the two fixed colours.
        EXPECT_LT(shown_black_or_white, 256000 / 50) << c.what;
        // Both sums run over three components of 256000 pixels, so this compares mean brightness
        // on the 0 to 255 scale. The two fixed entries must not pull the picture lighter or darker
        // by more than 3.
        EXPECT_NEAR(shown_level / (3 * 256000.0), level / (3 * 256000.0), 3) << c.what;
    }
}

// A grey photo has 256 levels of its own, though they round to 16 at the
// palette's precision: it is quantised and dithered, so a smooth gradient
// shows as a mix of neighbouring greys that follows the original, not as
// 16 bands.
TEST(Picture, AGreyPhotoIsDitheredRatherThanRoundedIntoBands) {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const auto grey = static_cast<std::uint8_t>(x * 255 / 639);
            rgb.insert(rgb.end(), {grey, grey, grey});
        }
    }
    std::ostringstream notes;
    const host::Picture picture = decode(fixtures::rgb_png(640, 400, rgb), notes);
    EXPECT_NE(notes.str().find("quantised to 16 with dithering"), std::string::npos) << notes.str();
    // A strip of 32 columns spans about 13 grey levels, less than the 17 between two 4-bit greys.
    // Columns 32 to 63 hold greys 12 to 25, which all round to level 1, so plain rounding would
    // show one grey there and fail the count of used entries.
    for (int x0 = 0; x0 < 640; x0 += 32) {
        long shown = 0;
        long original = 0;
        std::bitset<16> used;
        for (int y = 100; y < 300; ++y) {
            for (int x = x0; x < x0 + 32; ++x) {
                const std::uint8_t index = picture.indices[y * 640 + x];
                // Green stands for the grey here, as the original has three equal components.
                shown += picture.palette[index].green * 17;
                original += rgb[(y * 640 + x) * 3];
                used[index] = true;
            }
        }
        // 6400 is the 32 columns times the 200 rows read.
        EXPECT_NEAR(shown / 6400.0, original / 6400.0, 2) << "columns from " << x0;
        EXPECT_GE(used.count(), 2u) << "columns from " << x0 << " show one grey: a band";
    }
}

// Up to 16 colours of its own a picture keeps, each rounded to the
// palette's precision; 17 are quantised, even when they round to fewer.
TEST(Picture, APictureKeepsItsColoursOnlyWhenItHasAtMost16OfItsOwn) {
    struct Case {
        const char* what;
        int colours;
        int step; // between the greys' 8-bit levels
        bool kept;
    };
    // The largest grey, (colours - 1) * step, must fit a byte: 15 * 17 = 255 and 16 * 15 = 240.
    // Greys 0 to 15 round to two levels, 0 to 8 giving 0 and 9 to 15 giving 1. The second and
    // third cases thus differ only in the count of original colours, 16 against 17.
    const Case cases[] = {
        {"16 greys, 17 apart: the 16 levels exactly", 16, 17, true},
        {"16 greys, 1 apart: they round to 2 levels", 16, 1, true},
        {"17 greys, 1 apart: quantised though they round to 2", 17, 1, false},
        {"17 greys, 15 apart", 17, 15, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> rgb;
        for (int i = 0; i < 640 * 400; ++i) {
            const auto grey = static_cast<std::uint8_t>((i / 640 + i) % c.colours * c.step);
            rgb.insert(rgb.end(), {grey, grey, grey});
        }
        std::ostringstream notes;
        const host::Picture picture = decode(fixtures::rgb_png(640, 400, rgb), notes);
        // An empty note is the sign that the colours were kept; at 640 x 400 there is no fitting
        // to remark on.
        EXPECT_EQ(notes.str().empty(), c.kept) << c.what << ": " << notes.str();
        // For a quantised picture only the note is checked, since its pixels are dithered and need
        // not match one by one.
        if (!c.kept) {
            continue;
        }
        for (int i = 0; i < 640 * 400; ++i) {
            const pc98::Grb4 shown = picture.palette[picture.indices[i]];
            // Compares with the program's own rounding, so this shows that each pixel kept its own
            // colour, not that the rounding is right; the first test covers that with fixed
            // numbers.
            ASSERT_EQ(shown.green, host::to_4bit(rgb[i * 3])) << c.what << " pixel " << i;
            ASSERT_EQ(shown.red, shown.green) << c.what << " pixel " << i;
        }
    }
}

// A few pixels of a colour far from the rest, a blue button on a green
// board, get a colour of their own rather than being averaged away.
TEST(Picture, ASmallPatchOfAFarColourKeepsItsColour) {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            // 16 x 16 pixels, 256 out of 256000: one in a thousand, too few to sway an average
            // over the whole picture.
            const bool button = x >= 300 && x < 316 && y >= 200 && y < 216;
            if (button) {
                rgb.insert(rgb.end(), {0, 0, 255});
            } else {
                rgb.insert(rgb.end(), {static_cast<std::uint8_t>(y * 80 / 399),
                                       static_cast<std::uint8_t>(100 + x * 100 / 639),
                                       static_cast<std::uint8_t>((x + y) % 40)});
            }
        }
    }
    const host::Picture picture = decode(fixtures::rgb_png(640, 400, rgb));
    int blue = 0;
    for (int y = 200; y < 216; ++y) {
        for (int x = 300; x < 316; ++x) {
            const pc98::Grb4 c = picture.palette[picture.indices[y * 640 + x]];
            // The board's blue stays below 40, about level 2, so a level of 12 or more can only
            // come from an entry made for the button.
            blue += c.blue >= 12 && c.green <= 4 && c.red <= 4;
        }
    }
    // At least 193 of the 256 pixels must be blue, which leaves room for dithering at the edges.
    EXPECT_GT(blue, 16 * 16 * 3 / 4);
}

// The colours are chosen from a sample of the pixels; a sample that fell
// in step with a pattern of alternate pixels or lines would see one of its
// colours only and lose the others.
TEST(Picture, AFinePatternKeepsTheColoursOfBothItsHalves) {
    struct Case {
        const char* what;
        bool (*first_half)(int x, int y);
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case.
    const Case cases[] = {
        {"a checkerboard", [](int x, int y) { return (x + y) % 2 == 0; }},
        {"alternate lines", [](int, int y) { return y % 2 == 0; }},
        {"alternate columns", [](int x, int) { return x % 2 == 0; }},
    };
    for (const Case& c : cases) {
        // Reds of many shades in one half, blues of many shades in the other.
        std::vector<std::uint8_t> rgb;
        long red = 0;
        long blue = 0;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 640; ++x) {
                const bool first = c.first_half(x, y);
                // One half has red of 150 to 249 with blue at 30, the other the reverse. Mean red
                // and mean blue are each about 114; a palette that had lost the reds would show a
                // mean near 30, far outside the tolerance of 12 below.
                const std::uint8_t pixel[3] = {
                    static_cast<std::uint8_t>(first ? 150 + x % 100 : 30),
                    static_cast<std::uint8_t>(first ? y % 80 : x % 80),
                    static_cast<std::uint8_t>(first ? 30 : 150 + y % 100)};
                rgb.insert(rgb.end(), pixel, pixel + 3);
                red += pixel[0];
                blue += pixel[2];
            }
        }
        const host::Picture picture = decode(fixtures::rgb_png(640, 400, rgb));
        long red_shown = 0;
        long blue_shown = 0;
        for (std::uint8_t index : picture.indices) {
            red_shown += picture.palette[index].red * 17;
            blue_shown += picture.palette[index].blue * 17;
        }
        EXPECT_NEAR(red_shown / 256000.0, red / 256000.0, 12) << c.what;
        EXPECT_NEAR(blue_shown / 256000.0, blue / 256000.0, 12) << c.what;
    }
}

TEST(Picture, AnotherSizeIsScaledToFitCentredWithColour0Around) {
    struct Case {
        int width;
        int height;
        int left;
        int top;
        int fitted_width;
        int fitted_height;
    };
    // The scale is the largest at which both sides fit. 1280 x 400 is halved to 640 x 200, leaving
    // 100 lines above; 1 x 1 grows to 400 x 400, leaving 120 columns on the left; 100 x 400
    // already has the full height and is only centred.
    const Case cases[] = {
        {320, 200, 0, 0, 640, 400},    {640, 200, 0, 100, 640, 200}, {100, 400, 270, 0, 100, 400},
        {1280, 400, 0, 100, 640, 200}, {1, 1, 120, 0, 400, 400},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(c.width) * c.height, 1);
        // Marks the far corner, so that a fit which stops short of the last column or row is
        // caught. Where 1280 x 400 is halved, the last screen pixel must still show this one
        // source pixel and not a neighbour.
        indices.back() = 2; // the bottom-right pixel
        std::ostringstream notes;
        const host::Picture picture =
            decode(fixtures::indexed_png(c.width, c.height, indices,
                                         {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}}),
                   notes);
        const auto at = [&](int x, int y) { return picture.indices[y * 640 + x]; };
        const int right = c.left + c.fitted_width - 1;
        const int bottom = c.top + c.fitted_height - 1;
        // In the 1 x 1 picture the marked pixel is the only one, so the top-left corner shows 2 as
        // well.
        EXPECT_EQ(at(c.left, c.top), c.width * c.height == 1 ? 2 : 1) << c.width << "x" << c.height;
        EXPECT_EQ(at(right, bottom), 2) << c.width << "x" << c.height;
        if (c.left > 0) {
            EXPECT_EQ(at(c.left - 1, c.top), 0);
            EXPECT_EQ(at(right + 1, bottom), 0);
        }
        if (c.top > 0) {
            EXPECT_EQ(at(c.left, c.top - 1), 0);
            EXPECT_EQ(at(right, bottom + 1), 0);
        }
        // The note is due for every case here, also for 640 x 200 and 100 x 400, which keep their
        // size and only gain margins.
        EXPECT_NE(notes.str().find("as " + std::to_string(c.fitted_width) + " x " +
                                   std::to_string(c.fitted_height)),
                  std::string::npos)
            << notes.str();
    }
}

// A bottom-up 24-bit BMP of BGR rows padded to four bytes, as the format is.
Bytes bmp_24bit(int width, int height, const std::vector<Colour>& pixels) {
    // Rounds the row up to a multiple of four bytes: 3 pixels are 9 bytes and take 12, while 640
    // pixels are 1920 and need no padding.
    const int row_bytes = (width * 3 + 3) / 4 * 4;
    // 54 is the 14-byte file header and the 40-byte information header; the pixels follow at once,
    // so it is also the offset written below.
    const int size = 54 + row_bytes * height;
    const auto le32 = [](Bytes& out, int v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    Bytes bmp = {'B', 'M'};
    le32(bmp, size);
    le32(bmp, 0);
    le32(bmp, 54);
    le32(bmp, 40);
    le32(bmp, width);
    le32(bmp, height);
    // One plane and 24 bits a pixel, as two 16-bit fields. The six zero fields after them include
    // the compression, where 0 means plain rows.
    bmp.insert(bmp.end(), {1, 0, 24, 0});
    for (int i = 0; i < 6; ++i) {
        le32(bmp, 0);
    }
    // A positive height means the bottom row is stored first, so the rows are written from the
    // last to the first.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Colour& c = pixels[y * width + x];
            bmp.insert(bmp.end(), {c.b, c.g, c.r});
        }
        // Growing the vector appends zero bytes, 0 to 3 of them, as the row's padding.
        bmp.resize(bmp.size() + static_cast<std::size_t>(row_bytes - width * 3));
    }
    return bmp;
}

TEST(Picture, BmpAndGifPicturesDecodeToo) {
    const host::Picture bmp =
        decode(bmp_24bit(640, 400, std::vector<Colour>(640 * 400, Colour{255, 0, 0})));
    EXPECT_EQ(bmp.palette[bmp.indices[0]].red, 15);
    EXPECT_EQ(bmp.palette[bmp.indices[0]].green, 0);

    // One white pixel, a two-entry palette, no transparency.
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0,    1,    0, 0x80, 0,
                       0,   255, 255, 255, 0,   0,   0, 0x2C, 0,    0, 0,    0,
                       1,   0,   1,   0,   0,   2,   2, 0x44, 0x01, 0, 0x3B};
    const host::Picture white = decode(gif);
    // The single pixel is scaled to 400 x 400 in the middle of the screen, so the point (320, 200)
    // lies inside it; index 0 would be the margin.
    EXPECT_EQ(white.palette[white.indices[320 + 200 * 640]].blue, 15);
}

Bytes valid_png() {
    return fixtures::indexed_png(8, 8, std::vector<std::uint8_t>(64, 1), {{0, 0, 0}, {9, 9, 9}});
}

TEST(Picture, AFileThatDoesNotDecodeIsAnErrorNamingIt) {
    const Bytes png = valid_png();
    // The signature takes 8 bytes, the chunk's length and type 8 and its data 13, so byte 29 is
    // the first of the stored CRC. The header's values stay good and only the checksum disagrees.
    Bytes bad_crc = png;
    bad_crc[29] ^= 0xFF; // inside the IHDR chunk, so its CRC no longer matches
    // The palette has entries 0 and 1 while every pixel is 5, so the chunks are well formed and
    // only the meaning of the pixels is wrong.
    Bytes index_past_palette =
        fixtures::indexed_png(4, 4, std::vector<std::uint8_t>(16, 5), {{0, 0, 0}, {1, 1, 1}});
    const std::pair<const char*, Bytes> cases[] = {
        // A 4 x 4 frame header, then the file ends at the next marker: the
        // decoder fails without a reason. First of the decoder's cases, so
        // that no earlier failure has left a reason behind.
        {"JPEG cut after its frame header",
         {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 4, 0, 4, 1, 1, 0x11, 0, 0xFF, 0xC4}},
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"PNG signature only", Bytes(png.begin(), png.begin() + 8)},
        {"truncated PNG", Bytes(png.begin(), png.begin() + static_cast<long>(png.size()) - 20)},
        {"PNG with a bad CRC", bad_crc},
        {"PNG index past its palette", index_past_palette},
        {"JPEG start only", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0}},
        {"BMP header only", {'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0}},
        {"GIF header only", {'G', 'I', 'F', '8', '9', 'a', 0x10, 0, 0x10, 0}},
        {"GIF of 60000 x 60000", {'G', 'I', 'F', '8', '9', 'a', 0x60, 0xEA, 0x60, 0xEA, 0, 0, 0}},
    };
    // Only InputError is caught: any other exception leaves the loop and fails the test, so a
    // damaged file has to end in the error the program reports to its user.
    for (const auto& [what, bytes] : cases) {
        try {
            decode(bytes);
            ADD_FAILURE() << "no error for " << what;
        } catch (const host::InputError& error) {
            EXPECT_EQ(error.file(), "p") << what;
            EXPECT_EQ(error.line(), 0) << what;
        }
    }
}

TEST(Picture, InstallingSplitsEachIndexIntoThePlanesBitByBit) {
    // A new Picture already holds its full set of indices, so single pixels can be set without
    // sizing it first.
    host::Picture picture;
    picture.indices[0] = 0x5;       // x 0: planes 0 and 2
    picture.indices[9] = 0xA;       // x 9: planes 1 and 3
    picture.indices[640 + 7] = 0xF; // row 1, x 7: every plane
    picture.palette[3] = {1, 2, 3};
    pc98::Machine machine;
    pc98::HostDoor door(machine);
    host::install_picture(door, picture);
    // Reads the machine's memory directly rather than through screen_picture, so a mistake made
    // alike in writing and reading back can't hide.
    const auto plane_byte = [&](int plane, int offset) {
        return machine.memory().read(pc98::linear(pc98::PLANE_SEGMENT[plane], offset));
    };
    // Pixel (x, y) is in byte y * 80 + x / 8, leftmost pixel in the top bit. x 0 gives 80h in byte
    // 0, x 9 gives 40h in byte 1, and x 7 of row 1 gives 01h in byte 80. Bit p of the index goes
    // to plane p.
    const std::uint8_t expected[4][3] = {// bytes 0, 1 and 80 of each plane
                                         {0x80, 0x00, 0x01},
                                         {0x00, 0x40, 0x01},
                                         {0x80, 0x00, 0x01},
                                         {0x00, 0x40, 0x01}};
    for (int plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(plane_byte(plane, 0), expected[plane][0]) << plane;
        EXPECT_EQ(plane_byte(plane, 1), expected[plane][1]) << plane;
        EXPECT_EQ(plane_byte(plane, 80), expected[plane][2]) << plane;
    }
    // Entry 3 was written {1, 2, 3} in the order green, red, blue, so its red is 2.
    EXPECT_EQ(machine.palette().state().entries[3].red, 2);
    const host::Picture back = host::screen_picture(door);
    EXPECT_EQ(test_support::index_differences(picture.indices, back.indices, picture.palette), "");
    EXPECT_EQ(back.palette[3].blue, 3);
}

TEST(Picture, TheOutputPngIs4BitIndexedWithThePaletteTimes17) {
    host::Picture picture;
    picture.indices = stripes(640, 400, 16);
    // Green, red and blue follow three different rules, so a PNG with two components swapped can't
    // match, although Grb4 starts with green and a PNG palette with red.
    for (std::uint8_t i = 0; i < 16; ++i) {
        picture.palette[i] = {i, static_cast<std::uint8_t>(15 - i),
                              static_cast<std::uint8_t>(i / 2)};
    }
    const fixtures::ReadPng png = fixtures::read_png(test_support::encode_picture_png(picture));
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 400);
    EXPECT_EQ(png.bit_depth, 4);
    EXPECT_EQ(test_support::index_differences(picture.indices, png.pixels, picture.palette), "");
    // Stops the test when the size is wrong, as the loop below reads 16 entries.
    ASSERT_EQ(png.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(png.palette[i].g, i * 17);
        EXPECT_EQ(png.palette[i].r, (15 - i) * 17);
        EXPECT_EQ(png.palette[i].b, (i / 2) * 17);
    }
}

TEST(Picture, TheOutFileIsThePngOfTheScreenPicture) {
    host::Picture picture;
    picture.indices = stripes(640, 400, 16);
    // x 639 is the lowest bit of byte 79, the end of the row's planes. The stripes would give 15
    // here; 9 sets two planes and leaves two clear.
    picture.indices[639] = 0x9; // the last pixel of a row: planes 0 and 3
    for (std::uint8_t i = 0; i < 16; ++i) {
        picture.palette[i] = {static_cast<std::uint8_t>(15 - i), i,
                              static_cast<std::uint8_t>(i / 3)};
    }
    pc98::Machine machine;
    pc98::HostDoor door(machine);
    host::install_picture(door, picture);
    const std::string path = ::testing::TempDir() + "out_picture.png";
    host::write_output(host::Output::PICTURE, path, door);
    // The written file must equal, byte for byte, an encoding of what the screen holds now, so the
    // write may not disturb the screen either.
    EXPECT_EQ(host::read_file(path, 1 << 20),
              test_support::encode_picture_png(host::screen_picture(door)));
    // The check above is an EXPECT, which carries on after a mismatch, so the file is removed then
    // too.
    std::remove(path.c_str());
}

TEST(PaletteKeeper, LeavesTheSignedBlockInTheParagraphsBelowA000h) {
    host::Picture picture;
    picture.palette[0] = {1, 2, 3};
    picture.palette[15] = {15, 14, 13};
    pc98::Machine machine;
    // The door lives for this statement only; the block it leaves is in the memory of `machine`,
    // where the search below finds it.
    pc98::HostDoor(machine).set_palette_keeper(picture.palette);
    // The one segment of 9FF0h-9FFFh whose first ten bytes are the
    // signature and its zero.
    int found = -1;
    // Segments are 16 bytes apart, so these sixteen cover the addresses 9FF00h to 9FFF0h, the last
    // 256 bytes below A0000h.
    for (int segment = 0x9FF0; segment <= 0x9FFF; ++segment) {
        // Nine characters and the closing zero of the literal make the ten bytes compared.
        const char expected[] = "vorex grb";
        bool match = true;
        for (int i = 0; i < 10; ++i) {
            match = match && machine.memory().read(pc98::linear(static_cast<std::uint16_t>(segment),
                                                                static_cast<std::uint16_t>(i))) ==
                                 static_cast<std::uint8_t>(expected[i]);
        }
        if (match) {
            // The search goes on after a match, so that a second block is reported too.
            EXPECT_EQ(found, -1) << "a second block";
            found = segment;
        }
    }
    // Without this stop, -1 would turn into segment FFFFh in the reads below.
    ASSERT_NE(found, -1);
    const auto byte = [&](int offset) {
        return machine.memory().read(
            pc98::linear(static_cast<std::uint16_t>(found), static_cast<std::uint16_t>(offset)));
    };
    // Entry i starts at byte 16 + 3 * i, so entry 15 is at 61. Its bytes are in the order green,
    // red, blue, as Grb4 lists them.
    EXPECT_EQ((std::array<int, 3>{byte(16), byte(17), byte(18)}), (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ((std::array<int, 3>{byte(61), byte(62), byte(63)}), (std::array<int, 3>{15, 14, 13}));
    // The block is 64 bytes long, up to the end of entry 15, and may just touch A0000h: segment
    // 9FFCh ends at 9FFC0h + 40h = A0000h and passes, one segment higher would not.
    EXPECT_LE(pc98::linear(static_cast<std::uint16_t>(found), 64), 0xA0000u);
}

} // namespace

namespace {

// Kind 0 is indexed, one byte a pixel with a palette. Kinds 1 and 2 leave the palette empty and
// store three bytes a pixel: kind 1 draws on five colours, which the picture can keep, and kind 2
// on more than 16, which must be quantised.
host::Image stored_picture(int width, int height, int kind) {
    host::Image image;
    image.width = width;
    image.height = height;
    const std::vector<Colour> palette = sixteen_colours();
    if (kind == 0) {
        for (const Colour& c : palette) {
            image.palette.push_back({c.r, c.g, c.b});
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // x and y have different weights, so swapping the axes or mirroring a side gives other
            // pixels and a wrong turn can't pass.
            const int index = (x * 3 + y * 5 + x * y) % (kind == 0 ? 16 : 5);
            if (kind == 0) {
                image.pixels.push_back(static_cast<std::uint8_t>(index));
            } else if (kind == 1) {
                image.pixels.insert(image.pixels.end(),
                                    {palette[index].r, palette[index].g, palette[index].b});
            } else {
                // The third component passes 255 and wraps in the cast: x + y = 37 gives 259,
                // stored as 3. Even 7 x 3 yields 21 different colours, enough to be quantised.
                image.pixels.insert(image.pixels.end(),
                                    {static_cast<std::uint8_t>(x * 255 / width),
                                     static_cast<std::uint8_t>(y * 255 / height),
                                     static_cast<std::uint8_t>((x + y) * 7)});
            }
        }
    }
    return image;
}

// Rows fitted as they are decoded, turned on the way and coming in any
// order, give the picture that fitting the whole picture turned upright
// gives: for every orientation, indexed, few-coloured and many-coloured
// pictures, larger than the screen, smaller, and of the screen's size once
// turned.
TEST(ScreenFit, RowsTurnedOnTheWayFitAsTheWholeTurnedPictureDoes) {
    // Orientations 5 to 8 swap the sides, so 400 x 640 becomes 640 x 400 and needs no scaling,
    // while under 1 to 4 it has to shrink.
    const std::pair<int, int> sizes[] = {{900, 350}, {7, 3}, {400, 640}};
    for (const auto& [width, height] : sizes) {
        for (int kind = 0; kind < 3; ++kind) {
            const host::Image stored = stored_picture(width, height, kind);
            for (int orientation = 1; orientation <= 8; ++orientation) {
                std::string what = std::to_string(width) + " x " + std::to_string(height);
                what.append(", kind ").append(std::to_string(kind));
                what.append(", orientation ").append(std::to_string(orientation));
                // The result to match: a copy is turned as a whole, then fitted. `stored` stays as
                // it was, since the row-by-row route reads it below.
                host::Image turned = stored;
                host::turn_upright(turned, orientation);
                // Set to the same values as the layout below, because the notes of the two routes
                // are compared as well.
                turned.orientation = orientation;
                turned.orientation_tag = "EXIF";
                std::ostringstream expected_notes;
                const host::Picture expected =
                    host::picture_from_image(turned, "p", expected_notes);

                host::PictureLayout layout;
                // The sizes are those of the picture as stored, before turning; `turn` tells the
                // fit which turn to make as the rows arrive.
                layout.width = width;
                layout.height = height;
                layout.palette = stored.palette;
                layout.orientation = orientation;
                layout.orientation_tag = "EXIF";
                layout.turn = orientation;
                // A new fit for each picture: begin comes before the first row, and finish once
                // every row has been given.
                host::ScreenFit fit;
                fit.begin(layout);
                // The bytes a pixel takes follow from the layout, so its palette has to be set
                // first: 1 with a palette and 3 without, as stored_picture packs them.
                const std::size_t row_bytes =
                    static_cast<std::size_t>(width) * layout.pixel_bytes();
                // Backwards, so a fit that counted rows as they came, instead of going by the y it
                // is given, would turn out upside down.
                for (int y = height - 1; y >= 0; --y) { // the last row first
                    fit.row(y, &stored.pixels[static_cast<std::size_t>(y) * row_bytes]);
                }
                std::ostringstream notes;
                const host::Picture actual = fit.finish("p", notes);
                EXPECT_EQ(test_support::index_differences(expected.indices, actual.indices,
                                                          actual.palette),
                          "")
                    << what;
                // The palettes are compared too, since equal indices over different palettes would
                // be different pictures.
                for (std::size_t i = 0; i < actual.palette.size(); ++i) {
                    EXPECT_EQ(rgb_of(actual.palette[i]), rgb_of(expected.palette[i]))
                        << what << ", entry " << i;
                }
                EXPECT_EQ(notes.str(), expected_notes.str()) << what;
            }
        }
    }
}

} // namespace
