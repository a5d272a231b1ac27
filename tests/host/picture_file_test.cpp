// Picture files of every kind, written byte by byte or by the format's
// own library, through the host's decoder.
#include "host/base/error.h"
#include "host/image/picture.h"
#include "jpeg_fixtures.h"
#include "tests/support/picture_check.h"
#include "tests/support/png_fixtures.h"

#include <gtest/gtest.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <sstream>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Green, 255 - i, differs for each of up to 256 entries, so a wrong index shows as a wrong colour.
// Red wraps from entry 16 on: entry 3 is (49, 252, 24), entry 16 is (1, 239, 115). The file
// builders and the expectations share this table.
std::vector<host::Rgb8> table_of(int entries) {
    std::vector<host::Rgb8> table;
    for (int i = 0; i < entries; ++i) {
        table.push_back({static_cast<std::uint8_t>(i * 16 + 1), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>(i * 7 + 3)});
    }
    return table;
}

// The same arguments give the same picture, so a test can build a file from it and compare the
// decoded indices with it. Each index is below entries, which must be at least 1 for the remainder
// and at most 256 to fit a byte.
std::vector<std::uint8_t> pattern(int width, int height, int entries) {
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Mixed like a hash, so that long pictures fill a GIF's code table.
            std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                              static_cast<std::uint32_t>(y) * 19349663u;
            // The shifts bind tighter than the exclusive or: h is mixed with its own upper bits,
            // before the multiplication and again below.
            h = (h ^ h >> 13) * 0x5bd1e995u;
            indices[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>((h ^ h >> 15) % static_cast<std::uint32_t>(entries));
        }
    }
    return indices;
}

// Low byte first. Bits above the sixteenth are dropped without a word, which lets callers pass
// values such as 0x800C, stored as 0C 80.
void le16(Bytes& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The 64-bit parameter takes unsigned 32-bit values and negative ones alike. A top-down height of
// -5 comes out as FB FF FF FF, its two's complement.
void le32(Bytes& out, std::int64_t v) {
    le16(out, static_cast<int>(v & 0xFFFF));
    le16(out, static_cast<int>(v >> 16 & 0xFFFF));
}

// The tests fill this by position, {width, height, bits, table, used, compression, info_bytes}, so
// a field moved or put in between changes the meaning of those lists.
struct Bmp {
    int width;
    int height; // negative: rows stored top-down
    int bits;
    std::vector<host::Rgb8> table;
    std::uint32_t used = 0; // the header's count of table entries, 0: 2^bits
    // The cases below use 0 for plain pixels, 1 for RLE8, 2 for RLE4 and 3 for pixels described by
    // bit fields.
    std::uint32_t compression = 0;
    std::uint32_t info_bytes = 40;
};

// The pixels are taken as the file is to hold them, already packed or run-length encoded, and are
// not checked against the sizes in the header. Tests use that to declare pictures the data does
// not fill.
Bytes bmp_file(const Bmp& bmp, const Bytes& pixels) {
    // The file header takes 14 bytes and a table entry four, so 16 colours after a 40-byte header
    // put the pixels at 14 + 40 + 64 = 118.
    const std::size_t pixels_at = 14 + bmp.info_bytes + bmp.table.size() * 4;
    Bytes file = {'B', 'M'};
    le32(file, static_cast<std::int64_t>(pixels_at + pixels.size()));
    le32(file, 0);
    le32(file, static_cast<std::int64_t>(pixels_at));
    le32(file, bmp.info_bytes);
    le32(file, bmp.width);
    le32(file, bmp.height);
    le16(file, 1);
    le16(file, bmp.bits);
    le32(file, bmp.compression);
    le32(file, static_cast<std::int64_t>(pixels.size()));
    le32(file, 2835);
    le32(file, 2835);
    le32(file, bmp.used);
    le32(file, 0);
    // The fields above come to 14 + 40 bytes. A longer header, such as the one of 124 bytes, is
    // filled up with zeros here so that the table starts where pixels_at assumes.
    file.resize(14 + bmp.info_bytes);
    for (const host::Rgb8& c : bmp.table) {
        // Table entries are stored blue first, with a fourth byte of no use.
        file.insert(file.end(), {c.b, c.g, c.r, 0});
    }
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Indices (top row first) packed as the format stores them: leftmost pixel
// in the high bits, rows padded to four bytes, bottom row first unless
// top-down.
Bytes packed_rows(const Bmp& bmp, const std::vector<std::uint8_t>& indices) {
    const int height = std::abs(bmp.height);
    // Bits rounded up to whole groups of 32: 13 pixels of one bit give (13 + 31) / 32 * 4 = 4
    // bytes, 9 pixels of four bits (36 + 31) / 32 * 4 = 8.
    const std::size_t stride = (static_cast<std::size_t>(bmp.width) * bmp.bits + 31) / 32 * 4;
    Bytes rows(stride * height);
    for (int row = 0; row < height; ++row) {
        // A negative height stores row 0 first; otherwise the first stored row is the last of the
        // picture, so with three rows stored row 0 is y = 2.
        const int y = bmp.height < 0 ? row : height - 1 - row;
        for (int x = 0; x < bmp.width; ++x) {
            const int bit = x * bmp.bits;
            // With four bits a pixel, x = 0 is shifted by 4 and x = 1 by 0; with one bit, x = 0 is
            // shifted by 7. This holds for 1, 2, 4 and 8 bits, where no pixel straddles two bytes.
            const int shift = 8 - bmp.bits - bit % 8;
            // Pixels that share a byte are or-ed into zeroed rows. An index too large for the
            // depth would spill into its left neighbour, so callers keep indices below 2^bits.
            rows[row * stride + bit / 8] |= static_cast<std::uint8_t>(
                indices[static_cast<std::size_t>(y) * bmp.width + x] << shift);
        }
    }
    return rows;
}

// The name given here, p, is what a refusal has to carry: tests look for it in the error's file
// and at the start of its message.
host::Image decode(const Bytes& file) {
    return host::decode_picture_file(file, "p");
}

// The table must match in length as well as in colours. The assertion leaves this helper only, so
// a caller looping over cases goes on to the next one, and what tells them apart in the output.
void expect_indexed(const host::Image& image, int width, int height,
                    const std::vector<host::Rgb8>& table, const std::vector<std::uint8_t>& indices,
                    const std::string& what) {
    ASSERT_TRUE(image.indexed()) << what;
    EXPECT_EQ(image.width, width) << what;
    EXPECT_EQ(image.height, height) << what;
    EXPECT_EQ(image.palette, table) << what;
    EXPECT_EQ(image.pixels, indices) << what;
}

TEST(IndexedBmp, KeepsItsIndicesAndItsColourTable) {
    struct Case {
        const char* name;
        int width, height, bits, entries;
        std::uint32_t used, info_bytes;
    };
    const Case cases[] = {
        {"1 bit, 13 wide: a row of two bytes padded to four", 13, 3, 1, 2, 0, 40},
        {"4 bits, the table's count 0 meaning 16", 7, 4, 4, 16, 0, 40},
        {"4 bits, a table of 5", 9, 2, 4, 5, 5, 40},
        {"8 bits, a table of 16", 5, 3, 8, 16, 16, 40},
        {"top-down", 6, -5, 4, 16, 16, 40},
        {"a 124-byte header", 3, 3, 4, 16, 0, 124},
    };
    for (const Case& c : cases) {
        // The header gets the signed height, while the decoded picture must report the positive
        // one with its top row first.
        const int height = std::abs(c.height);
        const Bmp bmp{c.width, c.height, c.bits, table_of(c.entries), c.used, 0, c.info_bytes};
        const std::vector<std::uint8_t> indices = pattern(c.width, height, c.entries);
        expect_indexed(decode(bmp_file(bmp, packed_rows(bmp, indices))), c.width, height, bmp.table,
                       indices, c.name);
    }
}

TEST(IndexedBmp, RunLengthEncodedPixelsKeepTheirIndices) {
    struct Case {
        const char* name;
        int width, height, bits;
        std::uint32_t compression;
        Bytes runs;                        // bottom row first
        std::vector<std::uint8_t> indices; // top row first
    };
    // RLE8, bottom row first: three 7s and the literals 1 2 3 (with a padding byte) make the
    // bottom row; eight 5s are clipped to six; the move skips two pixels, which stay 0, before
    // four 9s. In RLE4 the byte ABh alternates 10 and 11, and the move of one row up after the
    // row's end leaves the middle row at 0.
    const Case cases[] = {
        {"RLE8: run, padded literals, end of row, run past the row's end, move, end",
         6,
         3,
         8,
         1,
         {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 8, 5, 0, 0, 0, 2, 2, 0, 4, 9, 0, 1},
         {0, 0, 9, 9, 9, 9, 5, 5, 5, 5, 5, 5, 7, 7, 7, 1, 2, 3}},
        {"RLE4: alternating nibbles, five padded literal nibbles, a move up",
         6,
         3,
         4,
         2,
         {5, 0xAB, 0, 0, 0, 2, 0, 1, 0, 5, 0x12, 0x34, 0x50, 0, 1, 0xF0, 0, 1},
         {1, 2, 3, 4, 5, 15, 0, 0, 0, 0, 0, 0, 10, 11, 10, 11, 10, 0}},
    };
    for (const Case& c : cases) {
        const Bmp bmp{c.width, c.height, c.bits, table_of(16), 16, c.compression};
        expect_indexed(decode(bmp_file(bmp, c.runs)), c.width, c.height, bmp.table, c.indices,
                       c.name);
    }
}

TEST(IndexedBmp, ATableOfMoreThan16EntriesGivesColours) {
    // 17 is the first count past the sixteen entries that stay indexed. A count of 0 with eight
    // bits a pixel means 256, so the table has to be built with that many.
    for (const std::uint32_t used : {17u, 0u}) {
        const Bmp bmp{4, 1, 8, table_of(used == 0 ? 256 : static_cast<int>(used)), used};
        // Four pixels of one byte fill the row's four bytes exactly, and index 16 exists in both
        // tables.
        const host::Image image = decode(bmp_file(bmp, {16, 1, 16, 0}));
        ASSERT_FALSE(image.indexed()) << used;
        const Bytes rgb = {bmp.table[16].r, bmp.table[16].g, bmp.table[16].b, bmp.table[1].r,
                           bmp.table[1].g,  bmp.table[1].b,  bmp.table[16].r, bmp.table[16].g,
                           bmp.table[16].b, bmp.table[0].r,  bmp.table[0].g,  bmp.table[0].b};
        EXPECT_EQ(image.pixels, rgb) << used;
    }
}

// Codes of a real LZW encoder, so that the table fills, codes widen up to
// 12 bits and a code names the string it is just defining. At 4096 codes
// the encoder either sends a clear code or goes on with the full table.
Bytes lzw(const std::vector<std::uint8_t>& pixels, int min_bits, bool clear_when_full) {
    Bytes out;
    std::uint32_t bits_held = 0;
    int held = 0;
    // The codes below clear are the pixels themselves, clear + 1 ends the data and clear + 2 is
    // the first string: with four bits that is 16, 17 and 18.
    const int clear = 1 << min_bits;
    int next = clear + 2;
    const auto width_for = [](int largest) {
        // The smallest width that holds the code: 31 needs five bits, 32 needs six. Twelve is the
        // format's ceiling, so the width stays there once the table is full.
        int bits = 1;
        while ((1 << bits) <= largest) {
            ++bits;
        }
        return std::min(bits, 12);
    };
    // A code is read with room for the largest the reader has defined.
    const auto emit = [&](int code, int largest) {
        // Codes are packed from the low bits up. Fewer than eight bits wait between calls and a
        // code adds at most twelve, so 32 bits are enough.
        bits_held |= static_cast<std::uint32_t>(code) << held;
        held += width_for(largest);
        for (; held >= 8; held -= 8, bits_held >>= 8) {
            out.push_back(static_cast<std::uint8_t>(bits_held));
        }
    };
    // Maps a string, given as the code of all but its last pixel together with that last pixel, to
    // its own code.
    std::map<std::pair<int, int>, int> table;
    emit(clear, clear + 1);
    // The first pixel starts the first string, so pixels must not be empty.
    int prefix = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        // As long as the string so far plus this pixel is in the table, the string grows and
        // nothing is written.
        const auto found = table.find({prefix, pixels[i]});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        // The largest code this can be is the string defined last, next - 1, and that sets the
        // width. With four-bit pixels, codes take six bits from the moment 32 has been defined.
        emit(prefix, next - 1);
        // The pixel that broke the string off completes a new one. At 4096 definitions stop, and
        // without a clear code the rest is written with the table as it then is.
        if (next < 4096) {
            table[{prefix, pixels[i]}] = next++;
        }
        // The clear code itself still goes out at twelve bits, for 4095. Only after that is next
        // set back, which returns the following codes to the starting width; the current pixel
        // begins the first string of the new table.
        if (clear_when_full && next == 4096) {
            emit(clear, next - 1);
            table.clear();
            next = clear + 2;
        }
        prefix = pixels[i];
    }
    emit(prefix, next - 1);
    // No string is defined after the last one written, so next has not moved on, while the reader
    // has caught up to next - 1. The end code therefore takes the width for next itself: six bits
    // when next is 32.
    emit(clear + 1, next);
    // Bits left over go out as a last byte, its unused high bits 0.
    if (held > 0) {
        out.push_back(static_cast<std::uint8_t>(bits_held));
    }
    return out;
}

// Screen and image have sizes of their own, and the decoded picture is expected to have the
// image's. Like Bmp this is filled by position, so the order of the fields matters.
struct Gif {
    int screen_width, screen_height;
    int left, top, width, height;
    int global_entries, local_entries; // 0: no table
    bool interlaced = false;
    std::uint8_t background = 0;
    bool clear_when_full = true;
};

// For 0 entries this writes nothing, so callers need not ask whether there is a table.
void put_table(Bytes& file, int entries) {
    for (const host::Rgb8& c : table_of(entries)) {
        file.insert(file.end(), {c.r, c.g, c.b});
    }
}

// The low three bits hold n for a table of 2^(n + 1) entries and the high bit says that a table
// follows: 16 entries give 83h, 256 give 87h. Other counts round up while put_table writes just
// the entries given, so counts must be powers of two from 2 to 256.
std::uint8_t table_field(int entries) {
    int n = 0;
    while ((2 << n) < entries) {
        ++n;
    }
    return static_cast<std::uint8_t>(0x80 | n);
}

// The indices are the image's, row by row from the top, not the screen's. Tests patch the result
// by offset: the screen and signature take 13 bytes, then come the global table, 8 bytes of
// extension, 10 of image descriptor, any local table, and the code size.
Bytes gif_file(const Gif& gif, const std::vector<std::uint8_t>& indices) {
    Bytes file = {'G', 'I', 'F', '8', '9', 'a'};
    le16(file, gif.screen_width);
    le16(file, gif.screen_height);
    file.insert(file.end(), {gif.global_entries ? table_field(gif.global_entries) : std::uint8_t{0},
                             gif.background, 0});
    put_table(file, gif.global_entries);
    // A graphic control extension, skipped by the decoder.
    file.insert(file.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});
    file.push_back(0x2C);
    le16(file, gif.left);
    le16(file, gif.top);
    le16(file, gif.width);
    le16(file, gif.height);
    // 40h marks rows stored in interlaced order; the rest of the byte describes the local table as
    // the screen's byte describes the global one.
    file.push_back(static_cast<std::uint8_t>(
        (gif.local_entries ? table_field(gif.local_entries) : 0) | (gif.interlaced ? 0x40 : 0)));
    put_table(file, gif.local_entries);
    std::vector<std::uint8_t> stored;
    // Each pass is its first row and its step. Eleven rows are stored as 0, 8, 4, 2, 6, 10, 1, 3,
    // 5, 7, 9, so that height gives each pass at least one row.
    const std::pair<int, int> passes[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto& [start, step] : gif.interlaced
                                         ? std::vector<std::pair<int, int>>(passes, passes + 4)
                                         : std::vector<std::pair<int, int>>{{0, 1}}) {
        for (int y = start; y < gif.height; y += step) {
            stored.insert(stored.end(), indices.begin() + y * gif.width,
                          indices.begin() + (y + 1) * gif.width);
        }
    }
    // A local table takes the place of the global one, so the code size has to follow the table
    // the image really uses.
    const int entries = gif.local_entries ? gif.local_entries : gif.global_entries;
    // The format starts at two bits even for a table of two entries, where the field gives one.
    // The first codes are one bit wider still: three bits there, six for 32 entries.
    const int min_bits = std::max(2, static_cast<int>(table_field(entries) & 7) + 1);
    file.push_back(static_cast<std::uint8_t>(min_bits));
    const Bytes codes = lzw(stored, min_bits, gif.clear_when_full);
    // The codes are cut into blocks of at most 255 bytes, each after its length, because the
    // length is a single byte.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, codes.size() - at);
        file.push_back(static_cast<std::uint8_t>(length));
        file.insert(file.end(), codes.begin() + static_cast<long>(at),
                    codes.begin() + static_cast<long>(at + length));
    }
    // A block of length 0 ends the image's data, and 3Bh is the trailer that ends the file.
    file.insert(file.end(), {0, 0x3B});
    return file;
}

struct GifCase {
    const char* name;
    Gif gif;
};

// The tests that cut files at each length use these cases too, except those of 1000 pixels or
// more. The two of 200 x 100 need their 20,000 pixels to run the code table full, once for each
// thing an encoder may do then.
const GifCase GIF_CASES[] = {
    {"a 16-entry global table", {7, 5, 0, 0, 7, 5, 16, 0}},
    {"a 2-entry table, codes from 3 bits", {9, 4, 0, 0, 9, 4, 2, 0}},
    {"interlaced, 11 rows: every pass", {5, 11, 0, 0, 5, 11, 16, 0, true}},
    {"a local table of 8 over a global one of 256", {6, 6, 0, 0, 6, 6, 256, 8}},
    {"an image smaller than its screen, at an offset: the image alone",
     {9, 7, 3, 2, 4, 3, 16, 0, false, 5}},
    {"the table full, cleared", {200, 100, 0, 0, 200, 100, 16, 0, false, 0, true}},
    {"the table full, kept", {200, 100, 0, 0, 200, 100, 16, 0, false, 0, false}},
};

TEST(IndexedGif, KeepsItsIndicesAndItsColourTable) {
    for (const auto& [name, gif] : GIF_CASES) {
        const int entries = gif.local_entries ? gif.local_entries : gif.global_entries;
        const std::vector<std::uint8_t> image = pattern(gif.width, gif.height, entries);
        expect_indexed(decode(gif_file(gif, image)), gif.width, gif.height, table_of(entries),
                       image, name);
    }
}

TEST(IndexedGif, ATableOfMoreThan16EntriesGivesColours) {
    // 32 is the smallest GIF table above sixteen entries, as table sizes are powers of two.
    const Gif gif{2, 1, 0, 0, 2, 1, 32, 0};
    const host::Image image = decode(gif_file(gif, {17, 3}));
    ASSERT_FALSE(image.indexed());
    const std::vector<host::Rgb8> table = table_of(32);
    EXPECT_EQ(image.pixels,
              Bytes({table[17].r, table[17].g, table[17].b, table[3].r, table[3].g, table[3].b}));
}

TEST(IndexedBmpAndGif, FillTheScreenWithTheirIndicesAndTheTableRoundedTo4Bits) {
    // v x 15 / 255, rounded.
    const std::pair<std::uint8_t, std::uint8_t> rounding[] = {
        {0, 0},    {8, 0},    {9, 1},    {17, 1},  {25, 1},  {26, 2},  {127, 7}, {128, 8},
        {246, 14}, {247, 15}, {255, 15}, {100, 6}, {101, 6}, {102, 6}, {110, 6}, {111, 7}};
    std::vector<host::Rgb8> table;
    for (const auto& [eight, four] : rounding) {
        // Green runs against red, so the rounding is tried on the complement of each value as
        // well.
        table.push_back({eight, static_cast<std::uint8_t>(255 - eight), 0});
    }
    const std::vector<std::uint8_t> indices = pattern(640, 400, 16);
    const Bmp bmp{640, 400, 4, table};
    Bytes gif = gif_file({640, 400, 0, 0, 640, 400, 16, 0}, indices);
    // The global table starts at byte 13, after the six bytes of signature and seven of screen. It
    // keeps its sixteen entries, so nothing else in the file has to move.
    for (std::size_t i = 0; i < table.size(); ++i) { // over the fixture's own table
        gif[13 + i * 3] = table[i].r;
        gif[14 + i * 3] = table[i].g;
        gif[15 + i * 3] = table[i].b;
    }
    const std::pair<const char*, Bytes> files[] = {
        {"BMP", bmp_file(bmp, packed_rows(bmp, indices))}, {"GIF", gif}};
    for (const auto& [what, file] : files) {
        std::ostringstream notes;
        const host::Picture picture = host::picture_from_image(decode(file), "p", notes);
        // The palette serves here to draw the pictures of a failure; what is compared is the
        // indices.
        EXPECT_EQ(test_support::index_differences(indices, picture.indices, picture.palette), "")
            << what;
        for (std::size_t i = 0; i < table.size(); ++i) {
            // Red is held against the values worked out above, where 127 x 15 / 255 = 7.47 gives 7
            // and 128 x 15 / 255 = 7.53 gives 8.
            EXPECT_EQ(picture.palette[i].red, rounding[i].second) << what << " entry " << i;
            EXPECT_EQ(picture.palette[i].green, host::to_4bit(255 - rounding[i].first)) << what;
        }
        // A picture of just the screen's size with sixteen colours needs no fitting, so nothing
        // may be noted.
        EXPECT_EQ(notes.str(), "") << what;
    }
}

// Every file cut short is refused naming it: a reader that made up the
// missing pixels (or left them as memory held them) would take it. Never
// a crash or a read past the end (the sanitizers watch).
TEST(IndexedBmpAndGif, EveryCutOfTheFileIsRefused) {
    std::vector<std::pair<std::string, Bytes>> files;
    // Tables of 2, 4, 16 and 16 entries: the eight-bit picture is held to sixteen so that it stays
    // indexed like the others.
    for (const int bits : {1, 2, 4, 8}) {
        const int entries = 1 << std::min(bits, 4);
        const Bmp bmp{5, 3, bits, table_of(entries), static_cast<std::uint32_t>(entries)};
        files.push_back({"BMP of " + std::to_string(bits) + " bits",
                         bmp_file(bmp, packed_rows(bmp, pattern(5, 3, entries)))});
    }
    // Three RLE8 literals take three bytes and a padding byte, while the three RLE4 literals of
    // the next file take two bytes and need none, so cuts fall into both forms.
    files.push_back(
        {"RLE8", bmp_file({3, 2, 8, table_of(16), 16, 1}, {3, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1})});
    files.push_back({"RLE4", bmp_file({3, 2, 4, table_of(16), 16, 2},
                                      {3, 0x12, 0, 0, 0, 3, 0x45, 0x60, 0, 1})});
    // Each length of a file is decoded, so the time grows with the square of its size; the large
    // pictures are left out.
    for (const auto& [name, gif] : GIF_CASES) {
        if (gif.width * gif.height < 1000) {
            const int entries = gif.local_entries ? gif.local_entries : gif.global_entries;
            files.push_back({name, gif_file(gif, pattern(gif.width, gif.height, entries))});
        }
    }
    for (const auto& [name, file] : files) {
        // The whole file has to decode first, or the refusals of its cuts would prove nothing.
        ASSERT_NO_THROW(decode(file)) << name << " whole";
        for (std::size_t length = 0; length < file.size(); ++length) {
            const Bytes cut(file.begin(), file.begin() + static_cast<long>(length));
            try {
                // An exception of another type is not caught below and fails the test as well: a
                // cut must end in an InputError.
                decode(cut);
                ADD_FAILURE() << name << " cut to " << length << " was taken";
            } catch (const host::InputError& error) {
                EXPECT_EQ(error.file(), "p") << name << " cut to " << length;
            }
        }
    }
}

TEST(IndexedBmpAndGif, DamagedFilesAreRefusedNamingThem) {
    const Bmp rle8{3, 2, 8, table_of(4), 4, 1};
    Bytes wide_bmp = bmp_file({5, 3, 4, table_of(16)}, Bytes(12));
    wide_bmp[18] = 0xFF; // width 0x7FFFFFFF
    wide_bmp[21] = 0x7F;
    Bytes undefined_code = gif_file({2, 1, 0, 0, 2, 1, 4, 0}, {1, 2});
    // Thirteen bytes of screen, four table entries, the extension, the image descriptor and the
    // code size come before this byte, the length of the first block of codes.
    const std::size_t data_at = 13 + 12 + 8 + 10 + 1;
    undefined_code[data_at] = 1;        // one byte of codes
    // Codes are read from the low bits: 3Ch is 00 111 100, so first 4 and then 7. Right after a
    // clear just the pixels 0 to 3 have a meaning.
    undefined_code[data_at + 1] = 0x3C; // clear (4), then 7: not yet defined
    undefined_code.resize(data_at + 2);
    undefined_code.insert(undefined_code.end(), {0, 0x3B});
    // The run-length files are 3 x 2 with a table of four: the first stops after its bottom row,
    // the second uses index 4 where 3 is the last, and the third announces nine literals and holds
    // two.
    const std::pair<const char*, Bytes> cases[] = {
        {"RLE8 without its end", bmp_file(rle8, {3, 1, 0, 0})},
        {"RLE8 index past the table", bmp_file(rle8, {3, 4, 0, 0, 3, 1, 0, 1})},
        {"RLE8 literals past the file's end", bmp_file(rle8, {0, 9, 1, 2})},
        {"BMP of 2^31 - 1 columns", wide_bmp},
        {"GIF code not yet defined", undefined_code},
    };
    for (const auto& [what, file] : cases) {
        EXPECT_THROW(decode(file), host::InputError) << what;
    }
}

} // namespace

namespace {

// The formats without an indexed form here, written byte by byte: each
// pixel's colour as RGB triples, top row first.
struct Rgb {
    int width, height;
    Bytes pixels;
};

// Sixteen well separated colours, laid out by pattern, already turned into RGB: what a format that
// keeps no indices has to give back byte for byte.
Rgb few_colour_picture(int width, int height) {
    const std::vector<host::Rgb8> table = table_of(16);
    const std::vector<std::uint8_t> indices = pattern(width, height, 16);
    Rgb picture{width, height, {}};
    for (std::uint8_t index : indices) {
        picture.pixels.insert(picture.pixels.end(),
                              {table[index].r, table[index].g, table[index].b});
    }
    return picture;
}

// An uncompressed true-colour TGA, rows bottom first, BGR.
Bytes tga_rgb(const Rgb& picture) {
    // Type 2 is uncompressed true colour. The size follows at byte 12, then 24 bits a pixel and a
    // descriptor of 0, which means the bottom row comes first.
    Bytes file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    le16(file, picture.width);
    le16(file, picture.height);
    file.insert(file.end(), {24, 0});
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p =
                &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 3];
            file.insert(file.end(), {p[2], p[1], p[0]});
        }
    }
    return file;
}

// A run-length encoded true-colour TGA, rows top first: a run packet for
// each pixel repeated, a raw packet for the others, each row packed apart.
Bytes tga_rle(const Rgb& picture) {
    // Type 10 is run-length encoded true colour; the descriptor's 20h below says that the top row
    // comes first, so the rows are written in their own order.
    Bytes file = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    le16(file, picture.width);
    le16(file, picture.height);
    file.insert(file.end(), {24, 0x20});
    const auto pixel = [&](int x, int y) {
        const std::uint8_t* p =
            &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 3];
        return Bytes{p[2], p[1], p[0]};
    };
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width;) {
            int run = 1;
            // A run stops at the end of the row and at 128 pixels, the most a packet's seven-bit
            // count can say.
            while (x + run < picture.width && run < 128 && pixel(x + run, y) == pixel(x, y)) {
                ++run;
            }
            if (run > 1) {
                // The high bit marks a run and the rest is its length less one: five pixels give
                // 84h, 128 give FFh.
                file.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
                const Bytes p = pixel(x, y);
                file.insert(file.end(), p.begin(), p.end());
                x += run;
                continue;
            }
            // A count byte of 0 is a raw packet of one pixel. Neighbouring single pixels are not
            // gathered, so the file has a packet for each.
            file.push_back(0);
            const Bytes p = pixel(x, y);
            file.insert(file.end(), p.begin(), p.end());
            ++x;
        }
    }
    return file;
}

// A colour-mapped TGA of `table`, one byte an index, rows top first.
Bytes tga_mapped(int width, int height, const std::vector<host::Rgb8>& table,
                 const std::vector<std::uint8_t>& indices) {
    // The second byte says that a colour map is there and the third that pixels are indices into
    // it. The map's first index, 0, and its length follow, then 24 bits an entry.
    Bytes file = {0, 1, 1, 0, 0};
    le16(file, static_cast<int>(table.size()));
    file.push_back(24);
    le16(file, 0);
    le16(file, 0);
    le16(file, width);
    le16(file, height);
    file.insert(file.end(), {8, 0x20});
    for (const host::Rgb8& c : table) {
        file.insert(file.end(), {c.b, c.g, c.r});
    }
    file.insert(file.end(), indices.begin(), indices.end());
    return file;
}

// A PCX header: version 5, run-length encoded.
Bytes pcx_header(int width, int height, int bits, int planes, int line_bytes) {
    // Offsets matter here, as tests write into the header: the sixteen-colour table lies at byte
    // 16, the count of planes at 65, the bytes a line at 66, and the pixels start at 128.
    Bytes file = {0x0A, 5, 1, static_cast<std::uint8_t>(bits)};
    le16(file, 0);
    le16(file, 0);
    // The header holds the last column and row, not the size, so a width of 7 is stored as 6 and a
    // width of 0 as -1, FFFFh.
    le16(file, width - 1);
    le16(file, height - 1);
    le16(file, 72);
    le16(file, 72);
    // Leaves the sixteen-colour table and the byte after it at 0, up to where the count of planes
    // belongs.
    file.resize(65);
    file.push_back(static_cast<std::uint8_t>(planes));
    le16(file, line_bytes);
    le16(file, 1);
    file.resize(128);
    return file;
}

// A byte as PCX runs store it: values from C0h need a run of one.
void pcx_byte(Bytes& file, std::uint8_t value) {
    // A byte with both high bits set would be read as a run's count, so C5h is stored as C1h C5h,
    // while 40h stands for itself.
    if ((value & 0xC0) == 0xC0) {
        file.push_back(0xC1);
    }
    file.push_back(value);
}

// An 8-bit PCX with its 256-entry palette at the end.
Bytes pcx_indexed(int width, int height, const std::vector<host::Rgb8>& table,
                  const std::vector<std::uint8_t>& indices) {
    // Lines have an even number of bytes: seven pixels take eight, and the last one is written as
    // 0 and must not show in the picture.
    const int line = (width + 1) / 2 * 2;
    Bytes file = pcx_header(width, height, 8, 1, line);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < line; ++x) {
            pcx_byte(file, x < width ? indices[static_cast<std::size_t>(y) * width + x] : 0);
        }
    }
    // This byte announces the table, 768 bytes that end the file. The table has 256 entries
    // however few the picture uses.
    file.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
        const host::Rgb8 c = i < static_cast<int>(table.size()) ? table[i] : host::Rgb8{};
        file.insert(file.end(), {c.r, c.g, c.b});
    }
    return file;
}

// A 24-bit PCX: each row the red, green and blue planes in turn.
Bytes pcx_rgb(const Rgb& picture) {
    const int line = (picture.width + 1) / 2 * 2;
    Bytes file = pcx_header(picture.width, picture.height, 8, 3, line);
    for (int y = 0; y < picture.height; ++y) {
        // The planes are interleaved by line, so the row's index stays in the outer loop; each
        // plane's line is padded to line bytes apart from the others.
        for (int c = 0; c < 3; ++c) {
            for (int x = 0; x < line; ++x) {
                pcx_byte(
                    file,
                    x < picture.width
                        ? picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 3 + c]
                        : 0);
            }
        }
    }
    return file;
}

// A plain Tiff{width, height} is an RGB picture of eight-bit samples; the other fields turn it
// into the variants a test needs. The pixel bytes given to tiff_file have to match samples and
// bits, which it does not check.
struct Tiff {
    int width, height;
    int samples = 3;               // a pixel
    int bits = 8;                  // a sample
    int photometric = 2;           // 2: RGB, 5: separated, CMYK
    int sample_format = 1;         // 1: unsigned integers, 3: floating point
    int orientation = 0;           // 0: no orientation tag
    int extra_sample = 0;          // of the last sample: 0 none, 1 alpha times the colours, 2 alpha
    int unknown_tag = 0;           // a tag no reader knows, as cameras write them; 0: none
    std::int64_t strip_bytes = -1; // the strip's byte count as given, -1: as it is
};

// An uncompressed little-endian TIFF in one strip of `pixels`, with its
// directory first and the samples' bits and formats after it.
Bytes tiff_file(const Tiff& tiff, const Bytes& pixels) {
    struct Entry {
        int tag;
        int type; // 3: shorts, 4: longs
        std::int64_t count;
        std::int64_t value; // for more than two shorts, an offset filled in below
    };
    // A TIFF directory lists its tags in ascending order, and the insertions below keep to that.
    // Tag 273, the strip's offset, is not known yet and is filled in at the end.
    std::vector<Entry> entries = {
        {256, 3, 1, tiff.width},
        {257, 3, 1, tiff.height},
        {258, 3, tiff.samples, tiff.bits},
        {259, 3, 1, 1},
        {262, 3, 1, tiff.photometric},
        {273, 4, 1, 0},
        {277, 3, 1, tiff.samples},
        {278, 3, 1, tiff.height},
        {279, 4, 1, static_cast<std::int64_t>(pixels.size())},
        {284, 3, 1, 1},
    };
    if (tiff.orientation != 0) {
        // Index 6 puts tag 274 between 273 and 277.
        entries.insert(entries.begin() + 6, {274, 3, 1, tiff.orientation});
    }
    if (tiff.strip_bytes >= 0) {
        // Tag 279, the strip's byte count, is entry 8, or entry 9 once the orientation has been
        // put in before it, so this has to come after that insertion.
        entries[tiff.orientation ? 9 : 8].value = tiff.strip_bytes;
    }
    if (tiff.extra_sample != 0) {
        entries.push_back({338, 3, 1, tiff.extra_sample});
    }
    if (tiff.sample_format != 1) {
        entries.push_back({339, 3, tiff.samples, tiff.sample_format});
    }
    // Appended last, so the number has to be above the tags before it to keep the order; the test
    // uses 50000.
    if (tiff.unknown_tag != 0) {
        entries.push_back({tiff.unknown_tag, 3, 1, 7});
    }
    const std::int64_t directory = 8;
    // The directory is a count of two bytes, twelve bytes an entry and a four-byte link. Ten
    // entries starting at byte 8 end at 8 + 2 + 120 + 4 = 134, where longer values begin.
    std::int64_t extra_at = directory + 2 + static_cast<std::int64_t>(entries.size()) * 12 + 4;
    Bytes extra;
    Bytes file = {'I', 'I', 42, 0};
    le32(file, directory);
    le16(file, static_cast<int>(entries.size()));
    std::size_t pixels_entry = 0;
    for (const Entry& entry : entries) {
        le16(file, entry.tag);
        le16(file, entry.type);
        le32(file, entry.count);
        if (entry.tag == 273) {
            // Remembers where the strip's offset goes, which depends on how many longer values
            // follow the directory.
            pixels_entry = file.size();
            le32(file, 0);
        } else if (entry.type == 4) {
            le32(file, entry.value);
        } else if (entry.count <= 2) {
            // An entry has four bytes for its value. One or two shorts sit there themselves, from
            // the left, with the rest 0.
            for (int i = 0; i < 2; ++i) {
                le16(file, i < entry.count ? static_cast<int>(entry.value) : 0);
            }
        } else {
            // Three shorts, such as the bits of an RGB pixel's samples, do not fit in four bytes,
            // so the entry holds the offset of a list kept after the directory. Each list begins
            // where the one before it ended.
            le32(file, extra_at + static_cast<std::int64_t>(extra.size()));
            for (int i = 0; i < entry.count; ++i) {
                le16(extra, static_cast<int>(entry.value));
            }
        }
    }
    // A link of 0 says that no second directory, and so no second picture, follows.
    le32(file, 0);
    file.insert(file.end(), extra.begin(), extra.end());
    // Directory and lists are complete, so the pixels start at the present end of the file; that
    // offset now replaces the 0 written for tag 273.
    Bytes at;
    le32(at, static_cast<std::int64_t>(file.size()));
    std::copy(at.begin(), at.end(), file.begin() + static_cast<long>(pixels_entry));
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

Bytes tiff_rgb(const Rgb& picture) {
    return tiff_file({picture.width, picture.height}, picture.pixels);
}

// A lossy WebP with transparency: the picture at 3/4 alpha.
Bytes webp_lossy_alpha(const Rgb& picture) {
    // libwebp takes four bytes a pixel here, so an alpha of 192 is put after each colour: 192 /
    // 255 is about three quarters.
    Bytes rgba;
    for (std::size_t i = 0; i < picture.pixels.size(); i += 3) {
        rgba.insert(rgba.end(),
                    {picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2], 192});
    }
    std::uint8_t* out = nullptr;
    const std::size_t size =
        WebPEncodeRGBA(rgba.data(), picture.width, picture.height, picture.width * 4, 90, &out);
    // The encoder allocated the buffer, so it is copied before WebPFree gives it back.
    Bytes file(out, out + size);
    WebPFree(out);
    return file;
}

Bytes webp_lossless(const Rgb& picture) {
    std::uint8_t* out = nullptr;
    // On failure the encoder returns a size of 0, which gives an empty file; the tests would then
    // see it refused rather than compare wrong pixels.
    const std::size_t size = WebPEncodeLosslessRGB(picture.pixels.data(), picture.width,
                                                   picture.height, picture.width * 3, &out);
    Bytes file(out, out + size);
    WebPFree(out);
    return file;
}

// A photo as cameras and editors store it: chroma at half resolution.
Bytes jpeg_of(const Rgb& picture, int quality = 100) {
    // The false asks for a file that is not progressive and the last true for chroma at half
    // resolution, as in the calls further down that vary these two.
    return fixtures::jpeg_file(
        {picture.width, picture.height, fixtures::JpegStored::YCC, false, quality, true},
        picture.pixels);
}

TEST(PictureFile, EveryLosslessFormatKeepsItsColours) {
    // Both sizes are odd, so the PCX lines get a padding byte and a mix-up of width and height
    // shows.
    const Rgb picture = few_colour_picture(7, 5);
    const std::pair<const char*, Bytes> files[] = {
        {"TGA", tga_rgb(picture)},
        {"TGA, run-length encoded", tga_rle(picture)},
        {"PCX of 24 bits", pcx_rgb(picture)},
        {"TIFF", tiff_rgb(picture)},
        {"WebP, lossless", webp_lossless(picture)},
    };
    for (const auto& [what, file] : files) {
        const host::Image image = decode(file);
        ASSERT_FALSE(image.indexed()) << what;
        EXPECT_EQ(image.width, 7) << what;
        EXPECT_EQ(image.height, 5) << what;
        EXPECT_EQ(image.pixels, picture.pixels) << what;
    }
}

// Runs longer than a packet holds, runs of two and single pixels between.
TEST(PictureFile, ARunLengthEncodedTgaKeepsItsColours) {
    Rgb picture{200, 3, {}};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // In each row 150 equal pixels become packets of 128 and 22, the next two make a run
            // of two, and the last 48 differ from their neighbours and go out one by one.
            const int shade = x < 150 ? y : x < 152 ? 7 : x % 5;
            picture.pixels.insert(picture.pixels.end(), {static_cast<std::uint8_t>(shade * 40),
                                                         static_cast<std::uint8_t>(255 - shade),
                                                         static_cast<std::uint8_t>(y)});
        }
    }
    const host::Image image = decode(tga_rle(picture));
    ASSERT_FALSE(image.indexed());
    EXPECT_EQ(image.pixels, picture.pixels);
}

TEST(PictureFile, AJpegKeepsItsColoursNearly) {
    Rgb picture{16, 16, {}};
    for (int i = 0; i < 256; ++i) {
        picture.pixels.insert(picture.pixels.end(), {200, 40, 90});
    }
    const host::Image image = decode(jpeg_of(picture));
    ASSERT_EQ(image.pixels.size(), picture.pixels.size());
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // One flat colour loses little in JPEG. Three steps either way allow for the rounding of
        // the colour conversion and the transform, but not for swapped channels.
        EXPECT_NEAR(image.pixels[i], picture.pixels[i], 3) << i;
    }
}

// Row by row, through the fitting's hand-off, a photo comes out pixel for
// pixel as libjpeg decodes it with its own settings (colour conversion,
// transform, smooth upsampling of its half-resolution chroma).
TEST(PictureFile, AJpegDecodesAsLibjpegDecodesIt) {
    // Neither 37 nor 23 is a multiple of 8, so the last blocks are used in part, and the halved
    // chroma has to be spread over an odd number of columns and rows.
    Rgb picture{37, 23, {}};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            picture.pixels.insert(picture.pixels.end(), {static_cast<std::uint8_t>(x * 7),
                                                         static_cast<std::uint8_t>(y * 11),
                                                         static_cast<std::uint8_t>((x * y) % 256)});
        }
    }
    for (const bool progressive : {false, true}) {
        const Bytes file = fixtures::jpeg_file(
            {picture.width, picture.height, fixtures::JpegStored::YCC, progressive, 60, true},
            picture.pixels);
        // Both sides decode the same file, so what encoding lost does not count and the pixels can
        // be held to exact equality.
        EXPECT_EQ(decode(file).pixels, fixtures::jpeg_rgb(file)) << progressive;
    }
}

TEST(PictureFile, IndexedTgaAndPcxKeepTheirIndicesUpTo16Entries) {
    const std::vector<std::uint8_t> indices = pattern(6, 4, 16);
    const std::vector<host::Rgb8> table = table_of(16);
    // With sixteen entries the mapped TGA stays indexed, and its table has to come back with the
    // entries in the order of the file.
    expect_indexed(decode(tga_mapped(6, 4, table, indices)), 6, 4, table, indices, "TGA");
    // A PCX of 8 bits always has 256 entries: its colours are taken.
    const host::Image pcx = decode(pcx_indexed(6, 4, table, indices));
    ASSERT_FALSE(pcx.indexed());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const host::Rgb8 c = table[indices[i]];
        EXPECT_EQ(Bytes(pcx.pixels.begin() + static_cast<long>(i * 3),
                        pcx.pixels.begin() + static_cast<long>(i * 3 + 3)),
                  Bytes({c.r, c.g, c.b}))
            << i;
    }
}

// The CRC-32 a PNG chunk ends with, of its type and data.
std::uint32_t png_crc(const std::uint8_t* bytes, std::size_t count) {
    // Callers pass the address of the chunk's type and a count that takes in the type's four
    // bytes, as the length field before it is not part of the sum.
    return static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(count)));
}

// Overwrites four bytes that must already be there; callers grow the file first. PNG stores its
// numbers high byte first.
void put_be32(Bytes& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        file[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// A file of each kind with the given declared size, otherwise well formed
// as far as its header goes.
std::vector<std::pair<std::string, Bytes>> files_declaring(int width, int height) {
    // Most of the files start as a sound 2 x 2 picture whose size fields are then overwritten in
    // place, so the pixels stay few whatever size is declared.
    const Rgb small = few_colour_picture(2, 2);
    Bytes png = fixtures::rgb_png(2, 2, small.pixels);
    put_be32(png, 16, static_cast<std::uint32_t>(width));
    put_be32(png, 20, static_cast<std::uint32_t>(height));
    // The eight bytes of signature and the chunk's length come before byte 12. The sum covers 17
    // bytes, the type and thirteen of data; without mending it the file would be refused for the
    // checksum and not for its size.
    put_be32(png, 29, png_crc(&png[12], 17)); // the header chunk's CRC, mended
    Bytes jpeg = jpeg_of(small);
    // Walks the segments after the two-byte start marker. A segment's length counts its own two
    // bytes but not the marker's, hence the 2 that is added at each step.
    for (std::size_t at = 2; at + 9 < jpeg.size(); at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3])) {
        if (jpeg[at + 1] == 0xC0) {
            // In a frame header the height comes before the width, both high byte first, after the
            // marker, the length and the byte of sample precision.
            jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<std::uint8_t>(height);
            jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    Bytes tga = tga_rgb(small);
    tga[12] = static_cast<std::uint8_t>(width);
    tga[13] = static_cast<std::uint8_t>(width >> 8);
    tga[14] = static_cast<std::uint8_t>(height);
    tga[15] = static_cast<std::uint8_t>(height >> 8);
    // Just a header, with no pixels, and with lines of two bytes that do not fit the width
    // declared: the size has to be judged before the lines and the data are.
    Bytes pcx = pcx_header(width, height, 8, 3, 2);
    Bytes tiff = tiff_rgb(small);
    // Directory entries start at byte 10 and take twelve bytes, with the value at offset 8. Width
    // is the first entry and height the second, at byte 22. Two bytes are enough, as both are
    // shorts.
    tiff[10 + 8] = static_cast<std::uint8_t>(width);
    tiff[10 + 9] = static_cast<std::uint8_t>(width >> 8);
    tiff[22 + 8] = static_cast<std::uint8_t>(height);
    tiff[22 + 9] = static_cast<std::uint8_t>(height >> 8);
    Bytes gif = gif_file({2, 2, 0, 0, 2, 2, 32, 0}, {1, 2, 3, 4});
    gif[6] = static_cast<std::uint8_t>(width);
    gif[7] = static_cast<std::uint8_t>(width >> 8);
    gif[8] = static_cast<std::uint8_t>(height);
    gif[9] = static_cast<std::uint8_t>(height >> 8);
    // The image descriptor lies behind the screen, the 32 table entries and the extension. Its
    // width and height start five bytes in and are set to the same values as the screen's.
    const std::size_t image_at = 13 + 32 * 3 + 8;
    gif[image_at + 5] = gif[6];
    gif[image_at + 6] = gif[7];
    gif[image_at + 7] = gif[8];
    gif[image_at + 8] = gif[9];
    Bytes webp = webp_lossless(small);
    // A lossless WebP stores width - 1 and height - 1 in 14 bits each, one after the other. 16000
    // becomes 15999, below the limit of 16383.
    const std::uint32_t bits = static_cast<std::uint32_t>(width - 1) & 0x3FFF;
    const std::uint32_t size = bits | (static_cast<std::uint32_t>(height - 1) & 0x3FFF) << 14;
    webp[21] = static_cast<std::uint8_t>(size);
    webp[22] = static_cast<std::uint8_t>(size >> 8);
    webp[23] = static_cast<std::uint8_t>(size >> 16);
    // The last of the four bytes shares its upper half with other header fields, which have to be
    // kept.
    webp[24] = static_cast<std::uint8_t>((webp[24] & 0xF0) | (size >> 24 & 0x0F));
    return {{"PNG", png}, {"JPEG", jpeg}, {"BMP", bmp_file({width, height, 24, {}}, Bytes(16))},
            {"GIF", gif}, {"TIFF", tiff}, {"TGA", tga},
            {"PCX", pcx}, {"WebP", webp}};
}

// Gives the words of the refusal, or an empty string when the picture decodes, so that one
// comparison serves both outcomes. Exceptions other than InputError are passed on and fail the
// test that called.
std::string refusal(const Bytes& file, long max_pixels = host::MAX_PICTURE_PIXELS) {
    try {
        host::decode_picture_file(file, "p", max_pixels);
    } catch (const host::InputError& error) {
        return error.message();
    }
    return "";
}

TEST(PictureFile, APictureWithNoPixelsIsRefusedSayingSo) {
    for (const auto& [width, height] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
        for (const auto& [what, file] : files_declaring(width, height)) {
            if (what == "WebP") {
                continue; // its sizes are stored less one: there is no 0
            }
            // Only the beginning is compared, so whatever the decoder adds after these words does
            // not matter here.
            EXPECT_EQ(refusal(file).rfind("p: the picture has no pixels", 0), 0u)
                << what << " " << width << " x " << height << ": " << refusal(file);
        }
    }
}

TEST(PictureFile, ALargerPictureThanTheLimitIsRefusedBeforeItsPixelsAreMade) {
    // Every declared size is past a limit of 10,000 pixels, none past the
    // formats' own limits; the files hold a few pixels only.
    for (const auto& [what, file] : files_declaring(16000, 16000)) {
        // The exact message proves that the size was the reason: the data falls far short of 256
        // million pixels, so a decoder that went for the pixels first would complain of a short
        // file.
        EXPECT_EQ(refusal(file, 10000), "p: the picture is 16000 x 16000, more than 10000 pixels")
            << what;
    }
}

TEST(PictureFile, ThePicturesOfUsersDecode) {
    // An 8-bit run-length BMP with a full table, as common tools write it,
    // and a 6000 x 4000 photograph's size (the BMP's runs end at once).
    for (const auto& [width, height] : {std::pair{13, 7}, std::pair{6000, 4000}}) {
        const Bmp rle8{width, height, 8, table_of(256), 256, 1};
        // A run of two pixels of index 200, then the end of the picture. The rest of the pixels
        // are never mentioned by the file, so its size says nothing about the picture's.
        const host::Image image = decode(bmp_file(rle8, {2, 200, 0, 1}));
        ASSERT_FALSE(image.indexed());
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
        const host::Rgb8 last_row = table_of(256)[200];
        // A BMP starts with the bottom row, so the two pixels stand at the start of the last row:
        // the six bytes from width * 3 before the end.
        EXPECT_EQ(Bytes(image.pixels.end() - static_cast<long>(width) * 3,
                        image.pixels.end() - static_cast<long>(width - 2) * 3),
                  Bytes({last_row.r, last_row.g, last_row.b, last_row.r, last_row.g, last_row.b}));
    }
}

TEST(PictureFile, FilesThatBrokeEarlierDecodersAreRefusedNamingThem) {
    Bytes zero_gif = gif_file({1, 1, 0, 0, 1, 1, 32, 0}, {17});
    // Each size is 1, so clearing the low byte of each 16-bit field makes it 0. The sizes of the
    // image lie 5 and 7 bytes into its descriptor, after 13 bytes of screen, 96 of table and 8 of
    // extension.
    for (const std::size_t at : {6u, 8u, 13u + 96 + 8 + 5, 13u + 96 + 8 + 7}) {
        zero_gif[at] = 0; // the screen's width and height, then the image's
    }
    // 800Ch read as a signed 16-bit number is 32780 - 65536 = -32756.
    Bytes negative_line_pcx = pcx_header(12, 8, 8, 3, 0x800C);
    negative_line_pcx.resize(174);
    Bytes cut_png = fixtures::rgb_png(3, 2, Bytes(18, 7));
    // Signature and header chunk take 33 bytes; the eight kept after them are the length and type
    // of the next chunk, whose data then breaks off after four bytes.
    cut_png.resize(33 + 8);
    cut_png.insert(cut_png.end(), {'c', 'H', 'R', 'M'});
    const std::pair<const char*, Bytes> cases[] = {
        {"a 54-byte BMP 0 wide", bmp_file({0, 5, 24, {}}, {})},
        {"a 54-byte BMP 0 high", bmp_file({5, 0, 24, {}}, {})},
        {"a 0 x 0 GIF of 32 colours", zero_gif},
        {"a JPEG Huffman table of more than 256 codes",
         Bytes({0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00, 0xFF, 0x03, 0, 0, 0,
                0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0})},
        {"a PNG cut short after a damaged chunk, which once hung the decoder", cut_png},
        // Found by the picture fuzzer: codes that link the decoder's table
        // in a circle, which overran its stack; and an image descriptor
        // after stray bytes, declaring 34632 x 53743 pixels.
        {"a GIF whose codes link its table in a circle",
         Bytes({0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x0C, 0x00, 0x08, 0x00, 0xF2, 0x00, 0x00, 0xFF,
                0x00, 0x00, 0xDB, 0x00, 0x24, 0xB6, 0x00, 0x49, 0x92, 0x00, 0x6D, 0x6D, 0x00, 0x92,
                0x49, 0x00, 0xB6, 0x24, 0x00, 0xDB, 0x00, 0x00, 0xFF, 0x21, 0xF9, 0x04, 0x00, 0x00,
                0x00, 0x00, 0x00, 0x21, 0xFF, 0x0B, 0x49, 0x6D, 0x61, 0x67, 0x65, 0x4D, 0x61, 0x67,
                0x69, 0x63, 0x6B, 0x0D, 0x67, 0x61, 0x6D, 0x6D, 0x61, 0x5A, 0x30, 0x2E, 0x34, 0x35,
                0x34, 0x35, 0x35, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x08, 0x00, 0x40,
                0x03, 0x1C, 0x08, 0xFF, 0x01, 0xBA, 0xAC, 0xF4, 0x30, 0x3E, 0x41, 0xAB, 0xA5, 0x26,
                0xEB, 0x9D, 0x83, 0xFF, 0xA0, 0x37, 0x8C, 0x64, 0x39, 0x16, 0x68, 0xAA, 0xA2, 0x47,
                0xEB, 0xBE, 0x6D, 0x02, 0x00, 0x3B})},
        {"a huge GIF image after stray bytes",
         Bytes({0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x0C, 0x00, 0x08, 0x00, 0x6B, 0x0D,
                0x67, 0x61, 0x6D, 0x6D, 0x61, 0x3D, 0x30, 0x2E, 0x34, 0x35, 0x34, 0x35,
                0xCD, 0x35, 0x00, 0x2C, 0xFF, 0xFF, 0x7E, 0xC8, 0x48, 0x87, 0xEF, 0xD1,
                0x40, 0x0A, 0x13, 0x84, 0x1F, 0xA9, 0x9B, 0xE2, 0x7F, 0x10, 0xF7, 0x92,
                0x00, 0x00, 0x40, 0x60, 0x00, 0x00, 0xEB, 0x7C, 0x60, 0x01, 0x80, 0x3B})},
        {"a PCX of -32756 bytes a line, which an earlier decoder took as a size to allocate",
         negative_line_pcx},
        {"no known kind", Bytes({'h', 'e', 'l', 'l', 'o'})},
        {"nothing", Bytes()},
    };
    for (const auto& [what, file] : cases) {
        // The libraries word these refusals in their own ways, so just the name at the front is
        // asked for. An empty answer, meaning that the file was taken, fails too.
        EXPECT_EQ(refusal(file).rfind("p: ", 0), 0u) << what;
    }
}

} // namespace

namespace {

// Pictures as people have them: photos in CMYK and standing on their side,
// files cut short, kinds of picture the libraries do not read.

// Blocks of 8 x 8 pixels of one sample each, a row of them: JPEG codes
// each block apart, so a flat one comes back flat.
Bytes blocks_of(const std::vector<std::vector<std::uint8_t>>& blocks, int rows = 1) {
    // The blocks are given row by row and their number has to be a multiple of rows: six blocks in
    // two rows make three columns.
    const int columns = static_cast<int>(blocks.size()) / rows;
    Bytes samples;
    for (int y = 0; y < rows * 8; ++y) {
        for (int x = 0; x < columns * 8; ++x) {
            // Pixel (9, 8) of a picture three blocks wide comes from block 1 * 3 + 1 = 4. A
            // block's samples, three or four of them, are repeated for each of its 64 pixels.
            const std::vector<std::uint8_t>& block = blocks[(y / 8) * columns + x / 8];
            samples.insert(samples.end(), block.begin(), block.end());
        }
    }
    return samples;
}

// For pictures that hold colours, at three bytes a pixel. An indexed one has a single byte there,
// so tests assert that the picture is not indexed where that is in doubt.
host::Rgb8 pixel_at(const host::Image& image, int x, int y) {
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// Adobe's CMYK, as cameras, ImageMagick and netpbm write it: every
// component stored inverted, 255 for no ink, so red is C x K / 255 of the
// stored values, green M x K / 255 and blue Y x K / 255. Stored as CMYK
// or with C, M and Y as luma and chroma (YCCK), the colours are the same.
TEST(PictureFile, ACmykJpegShowsTheColoursOfAdobesInvertedInks) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> stored;
        host::Rgb8 shown;
    };
    // The orange is 255 x 200 / 255 = 200, 128 x 200 / 255 = 100 and 0; the sky blue is 90 x 230 /
    // 255 = 81, 40 x 230 / 255 = 36 and 0. The pure inks show which stored component acts on which
    // colour.
    const Case cases[] = {
        {"no ink: white", {255, 255, 255, 255}, {255, 255, 255}},
        {"cyan", {0, 255, 255, 255}, {0, 255, 255}},
        {"magenta", {255, 0, 255, 255}, {255, 0, 255}},
        {"yellow", {255, 255, 0, 255}, {255, 255, 0}},
        {"black ink alone", {255, 255, 255, 0}, {0, 0, 0}},
        {"an orange with some black", {255, 128, 0, 200}, {200, 100, 0}},
        {"a sky blue", {90, 40, 0, 230}, {81, 36, 0}},
    };
    std::vector<std::vector<std::uint8_t>> blocks;
    for (const Case& c : cases) {
        blocks.push_back(c.stored);
    }
    const int width = static_cast<int>(std::size(cases)) * 8;
    for (const auto stored : {fixtures::JpegStored::CMYK, fixtures::JpegStored::YCCK}) {
        const host::Image image =
            decode(fixtures::jpeg_file({width, 8, stored}, blocks_of(blocks)));
        ASSERT_FALSE(image.indexed());
        ASSERT_EQ(image.width, width);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            // Takes a pixel from the middle of the block, away from its neighbours.
            const host::Rgb8 shown = pixel_at(image, static_cast<int>(i) * 8 + 4, 4);
            const std::uint8_t expected[3] = {cases[i].shown.r, cases[i].shown.g, cases[i].shown.b};
            const std::uint8_t actual[3] = {shown.r, shown.g, shown.b};
            for (int c = 0; c < 3; ++c) {
                // Two steps either way allow for the rounding of the JPEG transform and, for YCCK,
                // of the colour conversion.
                EXPECT_NEAR(actual[c], expected[c], 2)
                    << cases[i].what << (stored == fixtures::JpegStored::YCCK ? ", YCCK" : "");
            }
        }
    }
}

// Six cells of distinct colours, stored as a camera holds them, A B C over
// D E F, and the cells as each orientation shows them, row by row.
constexpr std::array<std::array<std::uint8_t, 3>, 6> CELL_COLOURS = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}}};

// The cells are listed row by row as they should be seen, columns to a row, so the six letters and
// the column count fix the picture. The words are what the host's note is expected to say of the
// turn.
struct Standing {
    int orientation;
    int columns;
    const char* cells;
    const char* words;
};

// Orientation n stands at index n - 1. Orientation 6, for one, turns A B C over D E F clockwise:
// the left column read upwards becomes the top row, D A, followed by E B and F C.
const Standing STANDINGS[] = {
    {1, 3, "ABCDEF", ""},
    {2, 3, "CBAFED", "mirrored left to right"},
    {3, 3, "FEDCBA", "turned half a turn"},
    {4, 3, "DEFABC", "mirrored top to bottom"},
    {5, 2, "ADBECF", "turned a quarter turn clockwise and mirrored left to right"},
    {6, 2, "DAEBFC", "turned a quarter turn clockwise"},
    {7, 2, "FCEBDA", "turned a quarter turn anticlockwise and mirrored left to right"},
    {8, 2, "CFBEAD", "turned a quarter turn anticlockwise"},
};

// The cells of a decoded picture whose cells are `cell` pixels square,
// each named by the cell colour nearest its middle pixel.
std::string cells_of(const host::Image& image, int cell) {
    std::string cells;
    // Starts half a cell in and moves by whole cells: for cells of 8 pixels the samples are at 4,
    // 12 and 20, for cells of one pixel at each pixel.
    for (int y = cell / 2; y < image.height; y += cell) {
        for (int x = cell / 2; x < image.width; x += cell) {
            const host::Rgb8 p = pixel_at(image, x, y);
            int best = 0;
            // Larger than any distance here, which is at most 3 x 255 x 255 = 195075. Taking the
            // nearest colour rather than an equal one lets a JPEG's small losses pass.
            int least = 1 << 30;
            for (int i = 0; i < 6; ++i) {
                const int dr = p.r - CELL_COLOURS[i][0];
                const int dg = p.g - CELL_COLOURS[i][1];
                const int db = p.b - CELL_COLOURS[i][2];
                if (dr * dr + dg * dg + db * db < least) {
                    least = dr * dr + dg * dg + db * db;
                    best = i;
                }
            }
            cells.push_back(static_cast<char>('A' + best));
        }
    }
    return cells;
}

std::vector<std::vector<std::uint8_t>> camera_cells() {
    std::vector<std::vector<std::uint8_t>> cells;
    for (const auto& colour : CELL_COLOURS) {
        cells.push_back({colour.begin(), colour.end()});
    }
    return cells;
}

// Checks a picture twice over: the pixels and the size as decoded, and the note picture_from_image
// writes about the turn. A wrong size alone would show a missing quarter turn, but not a wrong
// mirroring, which the letters catch.
void expect_standing(const host::Image& image, int cell, const Standing& standing,
                     const std::string& tag, const std::string& what) {
    EXPECT_EQ(image.width, standing.columns * cell) << what;
    // Six cells in two columns make three rows, so cells of 8 pixels give a height of 24.
    EXPECT_EQ(image.height, 6 / standing.columns * cell) << what;
    EXPECT_EQ(cells_of(image, cell), standing.cells) << what;
    std::ostringstream notes;
    host::picture_from_image(image, "p", notes);
    // The note on the turn comes first and others may follow it. With no newline in the notes,
    // find gives npos and npos + 1 is 0, so first_line is empty.
    const std::string first_line = notes.str().substr(0, notes.str().find('\n') + 1);
    if (standing.orientation == 1) {
        EXPECT_EQ(first_line.find("turned"), std::string::npos) << what << ": " << notes.str();
        EXPECT_EQ(first_line.find("mirrored"), std::string::npos) << what << ": " << notes.str();
    } else {
        std::string expected = "mojistamp: p: ";
        expected.append(standing.words)
            .append(", as its ")
            .append(tag)
            .append(" orientation says\n");
        EXPECT_EQ(first_line, expected) << what;
    }
}

TEST(PictureFile, AJpegStandsAsItsExifOrientationSays) {
    // Three by two cells, each one block of 8 x 8 pixels, so the colours do not run into each
    // other.
    const Bytes jpeg = fixtures::jpeg_file({24, 16}, blocks_of(camera_cells(), 2));
    for (const Standing& standing : STANDINGS) {
        for (const bool big_endian : {false, true}) {
            // The orientation stands between two other entries, so a reader has to look at the
            // tags and not simply take the first or the last value.
            const std::vector<fixtures::ExifEntry> entries = {
                {0x010F, 2, 4, 0}, // the camera's make, of no concern
                {0x0112, 3, 1, static_cast<std::uint32_t>(standing.orientation)},
                {0x8769, 4, 1, 0}, // where the camera's own directory would be
            };
            std::string what = "orientation ";
            what.append(std::to_string(standing.orientation))
                .append(big_endian ? ", big-endian" : ", little-endian");
            expect_standing(decode(fixtures::with_exif(jpeg, big_endian, entries)), 8, standing,
                            "EXIF", what);
        }
    }
    // Other APP1 data (XMP) before the EXIF data, as some editors write it.
    const Bytes xmp = {0xFF, 0xE1, 0, 10, 'h', 't', 't', 'p', ':', '/', '/', 'n'};
    Bytes both = fixtures::with_exif(jpeg, false, {{0x0112, 3, 1, 6}});
    // Byte 2 is right behind the start marker. The segment's length of 10 counts itself and the
    // eight characters after it.
    both.insert(both.begin() + 2, xmp.begin(), xmp.end());
    expect_standing(decode(both), 8, STANDINGS[5], "EXIF", "XMP first");
}

// libtiff hands the rows on as stored; the host turns them as the
// orientation tag says, as it turns a JPEG by its EXIF orientation.
TEST(PictureFile, ATiffStandsAsItsOrientationSays) {
    // One pixel a cell is enough here, as an uncompressed TIFF keeps its colours exactly.
    Bytes pixels;
    for (const auto& colour : CELL_COLOURS) {
        pixels.insert(pixels.end(), colour.begin(), colour.end());
    }
    for (const Standing& standing : STANDINGS) {
        Tiff tiff{3, 2};
        tiff.orientation = standing.orientation;
        std::string what = "orientation ";
        expect_standing(decode(tiff_file(tiff, pixels)), 1, standing, "TIFF",
                        what.append(std::to_string(standing.orientation)));
    }
}

// The offset of a JPEG's first frame header, SOF0.
std::size_t frame_header(const Bytes& jpeg) {
    std::size_t at = 2;
    // There is no stop at the end of the data: the file must hold an SOF0 marker, which a
    // progressive JPEG does not.
    while (jpeg[at + 1] != 0xC0) {
        at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
    }
    return at;
}

// The offset of the first byte of a JPEG's first scan's data.
std::size_t scan_data(const Bytes& jpeg) {
    std::size_t at = 2;
    while (jpeg[at + 1] != 0xDA) {
        at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
    }
    // Adds the length of the scan's own header, so the result points at the first compressed byte
    // and not at the marker. As above, the marker has to be there.
    return at + 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
}

// Gentle slopes rather than flat colour, so that blocks have more than their mean to code. At the
// 16 x 16 the tests ask for nothing wraps: the largest values are 195, 105 and 225.
Bytes smooth_samples(int width, int height) {
    Bytes rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgb.insert(rgb.end(),
                       {static_cast<std::uint8_t>(x * 13), static_cast<std::uint8_t>(y * 7),
                        static_cast<std::uint8_t>(x * y)});
        }
    }
    return rgb;
}

// Writes over four bytes that have to exist already, unlike le32, which appends.
void put_le32(Bytes& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A BMP of one row of 16 or 32-bit pixels, with its bit fields in a
// header of `info_bytes` (0: the usual fields of a plain file).
Bytes bmp_row(int bits, std::uint32_t info_bytes, const std::vector<std::uint32_t>& fields,
              const std::vector<std::uint32_t>& pixels) {
    Bytes row;
    for (const std::uint32_t pixel : pixels) {
        for (int i = 0; i < bits / 8; ++i) {
            row.push_back(static_cast<std::uint8_t>(pixel >> (8 * i)));
        }
    }
    // Rows are padded to four bytes: three pixels of 16 bits take 6 bytes and become 8.
    row.resize((row.size() + 3) / 4 * 4);
    // After a 40-byte header the fields come before the pixels.
    const bool fields_after = info_bytes == 40 && !fields.empty();
    if (fields_after) {
        // Room for the fields is made at the front of the pixel data, since bmp_file knows nothing
        // of them; the values are written once the file is built.
        row.insert(row.begin(), fields.size() * 4, 0);
    }
    Bmp bmp{static_cast<int>(pixels.size()), 1, bits, {}};
    bmp.compression = fields.empty() ? 0 : 3;
    bmp.info_bytes = info_bytes;
    Bytes file = bmp_file(bmp, row);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Byte 54 is right for both layouts: directly behind a 40-byte header, or inside a longer
        // one, whose fields begin at the same place.
        put_le32(file, 14 + 40 + i * 4, fields[i]);
    }
    if (fields_after) {
        // bmp_file put the pixels at byte 54, where the fields now are. With three fields the
        // offset becomes 54 + 12 = 66.
        put_le32(file, 10, static_cast<std::uint32_t>(14 + 40 + fields.size() * 4));
    }
    return file;
}

// A TGA header and what follows it.
struct Tga {
    int type;
    int width, height, bits;
    // Bit 20h puts the top row first, 10h reverses the columns, and the low four bits count the
    // alpha bits of a pixel; the tests vary each of these.
    int descriptor = 0x20; // top row first
    int map_first = 0, map_entries = 0, map_bits = 0;
};

// Map and pixels are written as given and are not checked against the header, so a test can hand
// over too little of either.
Bytes tga_file(const Tga& tga, const Bytes& map, const Bytes& pixels) {
    Bytes file = {0, static_cast<std::uint8_t>(tga.map_entries ? 1 : 0),
                  static_cast<std::uint8_t>(tga.type)};
    le16(file, tga.map_first);
    le16(file, tga.map_entries);
    file.push_back(static_cast<std::uint8_t>(tga.map_bits));
    le32(file, 0);
    le16(file, tga.width);
    le16(file, tga.height);
    file.insert(file.end(),
                {static_cast<std::uint8_t>(tga.bits), static_cast<std::uint8_t>(tga.descriptor)});
    file.insert(file.end(), map.begin(), map.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// A PCX of four planes of one bit, sixteen colours: pixel (x, y) is
// index x + y.
Bytes pcx_planar(int width, int height) {
    // One bit a pixel for each plane, rounded up to an even number of bytes: three pixels take two
    // bytes, 17 take four.
    const int line = (width + 15) / 16 * 2;
    Bytes file = pcx_header(width, height, 1, 4, line);
    for (int y = 0; y < height; ++y) {
        for (int plane = 0; plane < 4; ++plane) {
            for (int b = 0; b < line; ++b) {
                std::uint8_t byte = 0;
                for (int bit = 0; bit < 8 && b * 8 + bit < width; ++bit) {
                    // Plane p holds bit p of each index, leftmost pixel in the high bit. At y = 1
                    // pixel 2 has index 3, so it is set in planes 0 and 1 and clear in the others.
                    byte |= static_cast<std::uint8_t>(((b * 8 + bit + y) % 16 >> plane & 1)
                                                      << (7 - bit));
                }
                pcx_byte(file, byte);
            }
        }
    }
    return file;
}

// A file cut anywhere is refused naming it, whatever its kind: libjpeg
// would make up the rest of a cut JPEG, and a lax reader of a cut GIF or
// TGA.
TEST(PictureFile, EveryCutOfAPictureFileIsRefused) {
    const Rgb picture = few_colour_picture(7, 5);
    Bytes cmyk;
    for (std::size_t i = 0; i < picture.pixels.size(); i += 3) {
        cmyk.insert(cmyk.end(), {picture.pixels[i], picture.pixels[i + 1], 255, 200});
    }
    const Gif two_images{6, 4, 0, 0, 6, 4, 16, 0};
    Bytes animated = gif_file(two_images, pattern(6, 4, 16));
    const Bytes second = gif_file(two_images, pattern(6, 4, 7));
    const std::size_t second_image = 13 + 48; // past the screen and its table
    // The second image, from its extension up to but not including its trailer, goes in front of
    // the first file's trailer. Cuts inside it must be refused although the first image is
    // complete by then.
    animated.insert(animated.end() - 1, second.begin() + second_image, second.end() - 1);
    const Bmp bmp{7, 5, 24, {}};
    // The plain JPEG has to stay first, as the check after the loop takes it by position.
    std::vector<std::pair<std::string, Bytes>> files = {
        {"JPEG", fixtures::jpeg_file({16, 16}, smooth_samples(16, 16))},
        {"progressive JPEG",
         fixtures::jpeg_file({16, 16, fixtures::JpegStored::YCC, true}, smooth_samples(16, 16))},
        {"CMYK JPEG", fixtures::jpeg_file({7, 5, fixtures::JpegStored::CMYK}, cmyk)},
        {"GIF of two images", animated},
        {"TGA", tga_rgb(picture)},
        {"TGA, run-length encoded", tga_rle(picture)},
        {"colour-mapped TGA", tga_mapped(6, 4, table_of(16), pattern(6, 4, 16))},
        {"PNG", fixtures::rgb_png(7, 5, picture.pixels)},
        {"BMP", bmp_file(bmp, Bytes(static_cast<std::size_t>(8 * 3 * 5)))},
        {"TIFF", tiff_rgb(picture)},
        {"WebP", webp_lossless(picture)},
        {"PCX of 24 bits", pcx_rgb(picture)},
        {"PCX of 8 bits", pcx_indexed(6, 4, table_of(16), pattern(6, 4, 16))},
        {"subsampled JPEG", jpeg_of({16, 16, smooth_samples(16, 16)}, 80)},
        {"interlaced PNG", fixtures::rgb_png(7, 5, picture.pixels, true)},
        {"lossy WebP with alpha", webp_lossy_alpha(picture)},
        {"BMP of 5-6-5 bit fields", bmp_row(16, 56, {0xF800, 0x07E0, 0x001F, 0}, {1, 2, 3})},
        {"BMP of 32 bits with alpha",
         bmp_row(32, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {1, 2})},
        {"TGA of 16 bits", tga_file({2, 3, 2, 16}, {}, Bytes(12, 0x55))},
        {"grey TGA, run-length encoded", tga_file({11, 4, 1, 8}, {}, {0x81, 9, 0x01, 3, 4})},
        {"TGA of a 16-bit map", tga_file({1, 2, 1, 8, 0x20, 0, 2, 16}, {1, 2, 3, 4}, {1, 0})},
        {"PCX of four planes", pcx_planar(3, 2)},
    };
    for (const auto& [name, gif] : GIF_CASES) {
        if (gif.width * gif.height < 1000) {
            const int entries = gif.local_entries ? gif.local_entries : gif.global_entries;
            files.push_back({name, gif_file(gif, pattern(gif.width, gif.height, entries))});
        }
    }
    for (const auto& [what, file] : files) {
        // An empty answer means that the file decoded. Without this a builder gone wrong would
        // have its cuts refused for the wrong reason and the test would still pass.
        ASSERT_EQ(refusal(file), "") << what << " whole";
        for (std::size_t length = 0; length < file.size(); ++length) {
            const std::string said =
                refusal(Bytes(file.begin(), file.begin() + static_cast<long>(length)));
            EXPECT_EQ(said.rfind("p: ", 0), 0u) << what << " cut to " << length << ": " << said;
        }
    }
    const Bytes jpeg = files[0].second;
    // Takes away just the two bytes of the end marker: the pixels are all there, and still the
    // file counts as cut.
    EXPECT_EQ(refusal(Bytes(jpeg.begin(), jpeg.end() - 2)),
              "p: cannot decode the picture: Premature end of JPEG file");
    // Every byte of a 24-bit PCX counted, but its last run cut before the
    // byte it repeats.
    Bytes pcx = pcx_header(2, 1, 8, 3, 2);
    // The picture needs three planes of two bytes, and C6h announces a run of exactly those six,
    // but the byte to repeat is not there.
    pcx.push_back(0xC6);
    EXPECT_EQ(refusal(pcx),
              "p: cannot decode the picture: the PCX file ends before its last pixel");
}

// libjpeg warns of corrupt data and goes on; the file is refused. A few
// bytes left over before the end marker (some cameras write them), once
// every pixel has its data, change no pixel, and the photo is taken.
TEST(PictureFile, AJpegWithCorruptDataIsRefusedButBytesLeftBeforeItsEndAreNot) {
    const Bytes jpeg = fixtures::jpeg_file({16, 16}, smooth_samples(16, 16));
    Bytes marker_inside = jpeg;
    // Halfway through the compressed data, where an end marker leaves part of the blocks without
    // their codes.
    const std::size_t middle = (scan_data(jpeg) + jpeg.size()) / 2;
    marker_inside.insert(marker_inside.begin() + static_cast<long>(middle), {0xFF, 0xD9});
    EXPECT_EQ(refusal(marker_inside).rfind("p: cannot decode the picture: Corrupt JPEG data", 0),
              0u)
        << refusal(marker_inside);
    Bytes left_over = jpeg;
    // Sixteen zero bytes go in before the two bytes of the end marker, after the last block's
    // data.
    left_over.insert(left_over.end() - 2, 16, 0);
    EXPECT_EQ(decode(left_over).pixels, decode(jpeg).pixels);
}

// Valid pictures of a kind the libraries do not read are not supported,
// which a person cannot mend by fetching the file again; a damaged one is.
TEST(PictureFile, APictureOfAKindTheLibrariesDoNotReadIsNotSupported) {
    Bytes twelve_bits = jpeg_of(few_colour_picture(8, 8));
    // The byte after the frame header's marker and length is the bits a sample; the data itself is
    // left as it was, since the header alone decides.
    twelve_bits[frame_header(twelve_bits) + 4] = 12;
    Bytes lossless = jpeg_of(few_colour_picture(8, 8));
    // C3h in place of C0h declares the frame lossless.
    lossless[frame_header(lossless) + 1] = 0xC3;
    // Four samples of 16 bits, photometric 5: eight bytes a pixel, matching the 3 * 2 * 8 bytes
    // handed over below.
    Tiff cmyk16{3, 2, 4, 16, 5};
    Tiff float64{3, 2, 3, 64};
    float64.sample_format = 3;
    const std::pair<const char*, Bytes> cases[] = {
        {"a JPEG of 12-bit samples", twelve_bits},
        {"a lossless JPEG", lossless},
        {"a CMYK TIFF of 16-bit samples", tiff_file(cmyk16, Bytes(3 * 2 * 8))},
        {"a TIFF of 64-bit floating-point samples", tiff_file(float64, Bytes(3 * 2 * 24))},
    };
    for (const auto& [what, file] : cases) {
        EXPECT_EQ(refusal(file).rfind("p: not supported: ", 0), 0u)
            << what << ": " << refusal(file);
    }
    const Bytes jpeg = jpeg_of(few_colour_picture(8, 8));
    const Bytes tiff = tiff_rgb(few_colour_picture(8, 8));
    // Sound kinds of picture with nine bytes missing: these must be called undecodable and not
    // unsupported, so that the two messages stay apart.
    for (const Bytes& cut :
         {Bytes(jpeg.begin(), jpeg.end() - 9), Bytes(tiff.begin(), tiff.end() - 9)}) {
        EXPECT_EQ(refusal(cut).rfind("p: cannot decode the picture: ", 0), 0u) << refusal(cut);
    }
}

} // namespace

namespace {

// The readers the host has of its own, each given the forms of its
// format written byte by byte: how every kind of pixel comes out, and what
// is refused and in which words.

host::Image decoded(const Bytes& file) {
    return host::decode_picture_file(file, "p");
}

std::vector<host::Rgb8> rgb_of(const host::Image& image) {
    std::vector<host::Rgb8> colours;
    // Steps by whole pixels; bytes left over at the end would be passed over. An indexed picture
    // must not be given, as its indices would be read as colours.
    for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
        colours.push_back({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]});
    }
    return colours;
}

TEST(BmpReader, SixteenAndThirtyTwoBitPixelsComeOutAsTheirFieldsSay) {
    struct Case {
        const char* what;
        Bytes file;
        std::vector<host::Rgb8> shown;
    };
    // A field is scaled by its own largest value and the fraction dropped: 16 of 31 is 4080 / 31 =
    // 131, 1 of 31 is 8, 1 of 63 is 4, 8 of 15 is 136. Alpha lays the colour over black: 200 at
    // alpha 128 is 200 x 128 / 255 = 100.
    const Case cases[] = {
        // Five bits a colour, the high bit unused: 31 is 255, 16 is 131.
        {"16 bits plain",
         bmp_row(16, 40, {}, {0x7FFF, 0x8000 | 31 << 10 | 16, 1 << 5}),
         {{255, 255, 255}, {255, 0, 131}, {0, 8, 0}}},
        {"16 bits, 5-6-5 fields",
         bmp_row(16, 56, {0xF800, 0x07E0, 0x001F, 0}, {0xFFFF, 1 << 5 | 1}),
         {{255, 255, 255}, {0, 4, 8}}},
        {"16 bits, 4-4-4-4 with alpha",
         bmp_row(16, 56, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0xFF00, 0x8F00}),
         {{255, 0, 0}, {136, 0, 0}}},
        // The fourth byte of a plain 32-bit pixel: alpha when any pixel's
        // is not 0, and nothing when every one is.
        {"32 bits plain, every fourth byte 0",
         bmp_row(32, 40, {}, {0x00C86432, 0x000A141E}),
         {{200, 100, 50}, {10, 20, 30}}},
        {"32 bits plain with alpha",
         bmp_row(32, 40, {}, {0x80C86432, 0x000A141E}),
         {{100, 50, 25}, {0, 0, 0}}},
        {"32 bits, fields in the other order, alpha 0 black",
         bmp_row(32, 124, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
                 {0xFF326496, 0x00FFFFFF}),
         {{150, 100, 50}, {0, 0, 0}}},
        {"32 bits, three fields after a 40-byte header: no alpha",
         bmp_row(32, 40, {0x00FF0000, 0x0000FF00, 0x000000FF}, {0x00102030}),
         {{16, 32, 48}}},
    };
    for (const Case& c : cases) {
        const host::Image image = decoded(c.file);
        ASSERT_FALSE(image.indexed()) << c.what;
        EXPECT_EQ(rgb_of(image), c.shown) << c.what;
    }
}

TEST(BmpReader, AnOs2HeaderAndEveryIndexDepthKeepTheirIndices) {
    // OS/2's 12-byte header: 16-bit sizes, three bytes a table entry.
    Bytes os2 = {'B', 'M'};
    // The file size is left at 0, so the picture has to decode without it.
    le32(os2, 0);
    le32(os2, 0);
    // The pixels start at 14 + 12 + 6 = 32, as the two table entries take three bytes each and not
    // four.
    le32(os2, 14 + 12 + 2 * 3);
    le32(os2, 12);
    le16(os2, 3);
    le16(os2, 2);
    le16(os2, 1);
    le16(os2, 1);
    os2.insert(os2.end(), {10, 20, 30, 40, 50, 60}); // blue, green, red
    // The bottom row comes first: A0h is 1 0 1 and 40h is 0 1 0, each padded to four bytes, so the
    // picture reads 0 1 0 over 1 0 1.
    os2.insert(os2.end(), {0xA0, 0, 0, 0, 0x40, 0, 0, 0});
    expect_indexed(decoded(os2), 3, 2, {{30, 20, 10}, {60, 50, 40}}, {0, 1, 0, 1, 0, 1}, "OS/2");
}

TEST(BmpReader, KindsItDoesNotReadAreNotSupportedAndDamageIsRefused) {
    Bytes sixty_four = bmp_row(32, 40, {}, {0});
    // Byte 28 is the bits a pixel, 30 the compression and 14 the header's own size; each file
    // below is a sound one with a single one of these changed.
    sixty_four[28] = 64;
    Bytes jpeg_inside = bmp_row(32, 40, {}, {0});
    jpeg_inside[30] = 4;
    Bytes ten_bit_fields = bmp_row(32, 56, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}, {0});
    Bytes short_header = bmp_row(32, 40, {}, {0});
    short_header[14] = 20;
    const std::pair<const char*, Bytes> unread[] = {
        {"64-bit pixels", sixty_four},
        {"a JPEG inside", jpeg_inside},
        {"10-bit fields", ten_bit_fields},
        {"a 20-byte header", short_header},
        {"top-down and run-length encoded", bmp_file({3, -2, 8, table_of(16), 16, 1}, {0, 1})},
    };
    for (const auto& [what, file] : unread) {
        EXPECT_EQ(refusal(file).rfind("p: not supported: ", 0), 0u)
            << what << ": " << refusal(file);
    }
    Bytes cut_table = bmp_file({2, 1, 8, table_of(16), 16}, {1, 2, 0, 0});
    // Keeps five of the sixteen entries the header counts, so the file ends inside the table.
    cut_table.resize(14 + 40 + 5 * 4);
    EXPECT_EQ(refusal(cut_table),
              "p: cannot decode the picture: the BMP file ends before the end of its colour table");
    // After the run of two comes a 0, the first half of an escape whose second byte is missing.
    EXPECT_EQ(refusal(bmp_file({2, 1, 8, table_of(16), 16, 1}, {2, 3, 0})),
              "p: cannot decode the picture: the BMP file ends before the end of its run-length "
              "pixels");
}

TEST(TgaReader, EveryKindOfPixelComesOutAsItsHeaderSays) {
    struct Case {
        const char* what;
        Bytes file;
        std::vector<host::Rgb8> shown;
    };
    // Pixels are stored low byte first. 10h 82h is 8210h: top bit set, red 0, green 16, blue 16,
    // shown as 0, 131, 131. With eight alpha bits 200 at 128 gives 100; with none declared the
    // fourth byte is ignored, even when it is 0. The run 83h is four pixels and fills both rows of
    // two.
    const Case cases[] = {
        {"16 bits: five bits each, the top bit no colour",
         tga_file({2, 3, 1, 16}, {}, {0xFF, 0x7F, 0x10, 0x82, 0x01, 0x00}),
         {{255, 255, 255}, {0, 131, 131}, {0, 0, 8}}},
        // The descriptor's low bits say how many bits of a pixel are alpha.
        {"32 bits with 8 alpha bits",
         tga_file({2, 2, 1, 32, 0x28}, {}, {50, 100, 200, 128, 1, 2, 3, 0}),
         {{100, 50, 25}, {0, 0, 0}}},
        {"32 bits with no alpha bits",
         tga_file({2, 2, 1, 32, 0x20}, {}, {50, 100, 200, 0, 1, 2, 3, 0}),
         {{200, 100, 50}, {3, 2, 1}}},
        {"8-bit grey", tga_file({3, 2, 1, 8}, {}, {0, 200}), {{0, 0, 0}, {200, 200, 200}}},
        {"rows from the bottom",
         tga_file({2, 1, 2, 24, 0}, {}, {1, 2, 3, 4, 5, 6}),
         {{6, 5, 4}, {3, 2, 1}}},
        {"a run-length packet running on into the next row",
         tga_file({10, 2, 2, 24}, {}, {0x83, 9, 8, 7}),
         {{7, 8, 9}, {7, 8, 9}, {7, 8, 9}, {7, 8, 9}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rgb_of(decoded(c.file)), c.shown) << c.what;
    }
}

TEST(TgaReader, AColourMapCountsFromItsFirstIndexAndScales16BitColoursAsPixels) {
    // Entries 2 and 3 of a 16-bit map: pure red, and one step of blue.
    const Bytes map = {0x00, 0x7C, 0x01, 0x00};
    // The map holds entries 2 and 3 alone, so stored indices 2, 3, 2 come out as 0, 1, 0 into a
    // table of two. 7C00h is red 31, shown as 255, and 0001h is blue 1, shown as 8.
    const host::Image image = decoded(tga_file({1, 3, 1, 8, 0x20, 2, 2, 16}, map, {2, 3, 2}));
    expect_indexed(image, 3, 1, {{255, 0, 0}, {0, 0, 8}}, {0, 1, 0}, "16-bit map from entry 2");
    // 1 is just below the map's first entry and, in the next check, 4 just past its last. The
    // message gives the index as the file stores it.
    EXPECT_EQ(refusal(tga_file({1, 1, 1, 8, 0x20, 2, 2, 16}, map, {1})),
              "p: pixel index 1 is outside the colour map");
    EXPECT_EQ(refusal(tga_file({1, 1, 1, 8, 0x20, 2, 2, 16}, map, {4})),
              "p: pixel index 4 is outside the colour map");
}

TEST(TgaReader, KindsItDoesNotReadAreNotSupportedAndShortFilesAreRefused) {
    // The descriptor 30h adds the right-to-left bit to the usual 20h; the other two cases have an
    // image type that does not fit the bits or the map given.
    const std::pair<const char*, Bytes> unread[] = {
        {"right to left", tga_file({2, 1, 1, 24, 0x30}, {}, {1, 2, 3})},
        {"a 16-bit grey", tga_file({3, 1, 1, 16}, {}, {1, 2})},
        {"mapped without a map", tga_file({1, 1, 1, 8}, {}, {0})},
    };
    for (const auto& [what, file] : unread) {
        EXPECT_EQ(refusal(file).rfind("p: not supported: ", 0), 0u)
            << what << ": " << refusal(file);
    }
    // A raw packet counting more pixels than the file holds, past the last
    // pixel of the picture.
    EXPECT_EQ(refusal(tga_file({10, 1, 1, 24}, {}, {0x01, 1, 2, 3})),
              "p: cannot decode the picture: the TGA file ends before its last pixel");
    // Four entries of 24 bits need twelve bytes and the file has nine.
    EXPECT_EQ(refusal(tga_file({1, 1, 1, 8, 0x20, 0, 4, 24}, Bytes(9), {})),
              "p: cannot decode the picture: the TGA file ends before the end of its colour map");
}

TEST(PcxReader, PlanesOfBitsKeepTheirIndicesAndTheHeaderTable) {
    // Four planes of one bit: pixel x's index has bit p from plane p.
    Bytes pcx = pcx_header(3, 1, 1, 4, 2);
    // Three bytes an entry from byte 16, each byte its own position times 5, so entry i is (15i,
    // 15i + 5, 15i + 10).
    for (int i = 0; i < 48; ++i) {
        pcx[16 + i] = static_cast<std::uint8_t>(i * 5);
    }
    // Planes 0 to 3: 101, 011, 000, 110, each padded to two bytes.
    for (const std::uint8_t plane : {0xA0, 0x60, 0x00, 0xC0}) {
        pcx_byte(pcx, plane);
        pcx_byte(pcx, 0);
    }
    std::vector<host::Rgb8> table;
    for (int i = 0; i < 16; ++i) {
        table.push_back({static_cast<std::uint8_t>(i * 15), static_cast<std::uint8_t>(i * 15 + 5),
                         static_cast<std::uint8_t>(i * 15 + 10)});
    }
    // Pixel 0 is set in planes 0 and 3, pixel 1 in planes 1 and 3, pixel 2 in planes 0 and 1:
    // indices 9, 10 and 3.
    expect_indexed(decoded(pcx), 3, 1, table, {1 | 8, 2 | 8, 1 | 2}, "four planes");
    Bytes mono = pcx_header(9, 1, 1, 1, 2);
    std::copy_n(pcx.begin() + 16, 48, mono.begin() + 16);
    // A run of two bytes of 80h: nine pixels with the first bit of each byte set, so pixels 0 and
    // 8 are 1. With one plane just the first two entries of the header's table are in use.
    mono.insert(mono.end(), {0xC2, 0x80});
    expect_indexed(decoded(mono), 9, 1, {table[0], table[1]}, {1, 0, 0, 0, 0, 0, 0, 0, 1},
                   "one plane");
}

TEST(PcxReader, DamageIsRefusedAndOtherKindsAreNotSupported) {
    Bytes no_run = pcx_header(1, 1, 8, 3, 2);
    // C0h is a run with a count of 0, which would otherwise move nothing forward.
    no_run.insert(no_run.end(), {0xC0, 7, 1, 2, 3, 4, 5, 6});
    // Twenty pixels of one bit need three bytes, and the header gives lines of two.
    Bytes short_rows = pcx_header(20, 1, 1, 1, 2);
    short_rows.insert(short_rows.end(), {0, 0});
    Bytes no_table = pcx_header(2, 1, 8, 1, 2);
    no_table.insert(no_table.end(), {1, 2});
    const std::pair<const char*, const char*> refused[] = {
        {"a run of no bytes", "p: cannot decode the picture: the PCX data holds a run of no bytes"},
        {"rows shorter than the picture",
         "p: cannot decode the picture: the PCX rows are shorter than the picture"},
        {"an 8-bit picture without its table",
         "p: cannot decode the picture: the PCX file ends before its colour table"},
    };
    const Bytes files[] = {no_run, short_rows, no_table};
    // Files and messages are matched by position, so the two lists have to keep the same order.
    for (std::size_t i = 0; i < std::size(files); ++i) {
        EXPECT_EQ(refusal(files[i]), refused[i].second) << refused[i].first;
    }
    Bytes two_planes = pcx_header(2, 1, 8, 2, 2);
    two_planes.resize(140);
    EXPECT_EQ(
        refusal(two_planes),
        "p: not supported: the picture libraries do not read this kind of picture (a PCX of 2 "
        "planes of 8-bit pixels)");
}

// A GIF of one image whose codes are given with their widths, `width`
// pixels a row of a table of `entries`, after a graphic control extension
// of `control`.
Bytes gif_of_codes(int width, int height, int entries,
                   const std::vector<std::pair<int, int>>& codes,
                   const Bytes& control = {0x21, 0xF9, 4, 0, 0, 0, 0, 0}) {
    Bytes file = {'G', 'I', 'F', '8', '9', 'a'};
    le16(file, width);
    le16(file, height);
    file.insert(file.end(), {table_field(entries), 0, 0});
    put_table(file, entries);
    file.insert(file.end(), control.begin(), control.end());
    file.push_back(0x2C);
    le32(file, 0);
    le16(file, width);
    le16(file, height);
    file.push_back(0);
    // The caller gives the width of each code, and nothing is checked against this size; with four
    // entries the first codes are expected to be three bits wide.
    const int min_bits = std::max(2, (table_field(entries) & 7) + 1);
    file.push_back(static_cast<std::uint8_t>(min_bits));
    Bytes data;
    std::uint32_t bits = 0;
    int held = 0;
    for (const auto& [code, code_bits] : codes) {
        bits |= static_cast<std::uint32_t>(code) << held;
        for (held += code_bits; held >= 8; held -= 8, bits >>= 8) {
            data.push_back(static_cast<std::uint8_t>(bits));
        }
    }
    if (held > 0) {
        data.push_back(static_cast<std::uint8_t>(bits));
    }
    // The codes go into a single block with a one-byte length, so they must not pass 255 bytes.
    file.push_back(static_cast<std::uint8_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    file.insert(file.end(), {0, 0x3B});
    return file;
}

TEST(GifReader, EveryCodeIsCheckedAgainstTheTable) {
    // A table of 4 entries: clear 4, end 5, codes of 3 bits.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> codes;
        std::vector<std::uint8_t> indices; // none: refused
        const char* refusal;
    };
    // After clear and pixel 1, string 6 is that pixel followed by its own first pixel, so code 6
    // gives 1 1 although it is being defined by this very code: three pixels in all. Code 7 at the
    // same point names nothing, and straight after a clear even 6 does not exist yet.
    const Case cases[] = {
        {"a pixel, then the string the table is making",
         {{4, 3}, {1, 3}, {6, 3}, {5, 3}},
         {1, 1, 1},
         ""},
        {"two clears in a row", {{4, 3}, {4, 3}, {2, 3}, {3, 3}, {0, 3}, {5, 3}}, {2, 3, 0}, ""},
        {"a code past the one being made",
         {{4, 3}, {1, 3}, {7, 3}, {5, 3}},
         {},
         "p: cannot decode the picture: the GIF's compressed pixels are damaged: a code names no "
         "string yet"},
        {"a string first after a clear",
         {{4, 3}, {6, 3}, {5, 3}},
         {},
         "p: cannot decode the picture: the GIF's compressed pixels are damaged: the first code "
         "after a clear is no pixel"},
        {"the end code before the last pixel",
         {{4, 3}, {1, 3}, {5, 3}},
         {},
         "p: cannot decode the picture: the GIF's compressed pixels end before its last pixel"},
        {"the data ending before the last pixel",
         {{4, 3}, {1, 3}},
         {},
         "p: cannot decode the picture: the GIF's compressed pixels end before its last pixel"},
    };
    for (const Case& c : cases) {
        const Bytes file = gif_of_codes(3, 1, 4, c.codes);
        // An empty list marks the cases that must be refused; the others have their refusal text
        // unused.
        if (c.indices.empty()) {
            EXPECT_EQ(refusal(file), c.refusal) << c.what;
        } else {
            expect_indexed(decoded(file), 3, 1, table_of(4), c.indices, c.what);
        }
    }
}

TEST(GifReader, TheFileIsReadAsItsBlocksSayToTheTrailer) {
    // A table of 32 entries: clear 32, end 33, codes of 6 bits.
    const std::vector<std::pair<int, int>> codes = {{32, 6}, {17, 6}, {3, 6}, {33, 6}};
    // The control's flag of 1 makes index 17 transparent. The first pixel has that index and comes
    // out black, the second keeps its colour.
    const host::Image transparent =
        decoded(gif_of_codes(2, 1, 32, codes, {0x21, 0xF9, 4, 1, 0, 0, 17, 0}));
    EXPECT_EQ(rgb_of(transparent), (std::vector<host::Rgb8>{{0, 0, 0}, table_of(32)[3]}))
        << "a transparent index over black";
    // A graphic control extension of no data ends at once; the image
    // after it is the one decoded.
    const Bytes empty_control =
        gif_of_codes(2, 1, 4, {{4, 3}, {1, 3}, {2, 3}, {5, 3}}, {0x21, 0xF9, 0});
    expect_indexed(decoded(empty_control), 2, 1, table_of(4), {1, 2}, "an empty control");
    Bytes stray = gif_of_codes(2, 1, 4, {{4, 3}, {1, 3}, {2, 3}, {5, 3}});
    // Byte 25 is where the first block after the four-entry table begins, and 99h starts no kind
    // of block.
    stray.insert(stray.begin() + 13 + 12, 0x99);
    EXPECT_EQ(refusal(stray),
              "p: cannot decode the picture: the GIF file holds bytes that start no block");
    Bytes two = gif_of_codes(2, 1, 4, {{4, 3}, {1, 3}, {2, 3}, {5, 3}});
    // The image declares 65535 x 65535 and one block of three bytes, without the 0 that would end
    // its data. The trailer, 3Bh, is then taken for the length of another block of 59 bytes, and
    // the file runs out.
    const Bytes second = {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 3, 1, 2, 3};
    two.insert(two.end() - 1, second.begin(), second.end());
    EXPECT_EQ(refusal(two), "p: cannot decode the picture: the GIF file ends before its trailer")
        << "a later image of 65535 x 65535 cut short: passed over, not decoded";
    Bytes wide_codes = gif_of_codes(2, 1, 4, {{4, 3}, {1, 3}, {2, 3}, {5, 3}});
    // The code size stands behind the screen, four table entries, the extension and the
    // descriptor. A size of 9 is more than an eight-bit index can need.
    wide_codes[13 + 12 + 8 + 10] = 9;
    EXPECT_EQ(refusal(wide_codes), "p: cannot decode the picture: the GIF's compressed pixels are "
                                   "damaged: their code size is out of range");
}

// Builds a PNG chunk, its length, type, data and CRC.
Bytes png_chunk(const char* type, const Bytes& data) {
    Bytes chunk;
    chunk.reserve(12 + data.size());
    chunk.resize(4);
    // The length counts the data alone, without the type or the checksum.
    put_be32(chunk, 0, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    chunk.resize(chunk.size() + 4);
    // The checksum takes in the type and the data but not the length, so it starts at byte 4.
    put_be32(chunk, chunk.size() - 4, png_crc(&chunk[4], 4 + data.size()));
    return chunk;
}

TEST(PngReader, LibpngsOwnLimitsGiveWayToTheHostsRule) {
    // More than libpng's own default limit of a million columns, and
    // within the rule; one past the rule is refused in the host's words.
    const int wide = 1'100'000;
    const host::Image image = decoded(fixtures::rgb_png(wide, 1, Bytes(wide * 3, 90)));
    EXPECT_EQ(image.width, wide);
    std::ostringstream notes;
    host::picture_from_image(image, "p", notes);
    // Scaled down to 640 columns the single row would come to less than a pixel, and one row is
    // kept.
    EXPECT_EQ(notes.str().find("mojistamp: p: 1100000 x 1 fitted to 640 x 400 as 640 x 1"), 0u)
        << notes.str();
    // The same file with the limit set below its 1,100,000 pixels: the refusal has to give the
    // size and the limit, not a message of libpng.
    EXPECT_EQ(refusal(fixtures::rgb_png(wide, 1, Bytes(wide * 3, 90)), 1'000'000),
              "p: the picture is 1100000 x 1, more than 1000000 pixels");
}

// `bytes` as a zlib stream of one block stored as it stands, with the
// stream's Adler-32 checksum at its end.
Bytes stored_zlib(const Bytes& bytes) {
    // Two bytes of zlib header, then 01h for a last block that is stored without compression.
    Bytes stream = {0x78, 0x01, 0x01};
    le16(stream, static_cast<int>(bytes.size()));
    // A stored block gives its length and then the length's complement, both in 16 bits, so bytes
    // can be at most 65535 long.
    le16(stream, static_cast<int>(~bytes.size() & 0xFFFF));
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    // The checksum is two sums modulo 65521, a starting from 1 and b adding up the values of a. It
    // ends the stream high byte first, with b in the upper half.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    stream.resize(stream.size() + 4);
    put_be32(stream, stream.size() - 4, b << 16 | a);
    return stream;
}

// A 3 x 2 RGB PNG of `rows` (each a filter byte and nine samples), with
// `chunk` before its image data.
Bytes png_of(const Bytes& image_data, const Bytes& chunk = {}) {
    Bytes header(13);
    put_be32(header, 0, 3);
    put_be32(header, 4, 2);
    // Eight bits a sample, and colour type 2 for red, green and blue without a palette.
    header[8] = 8;
    header[9] = 2;
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // With no chunk given the second part is empty and adds nothing to the file.
    for (const Bytes& part :
         {png_chunk("IHDR", header), chunk, png_chunk("IDAT", image_data), png_chunk("IEND", {})}) {
        file.insert(file.end(), part.begin(), part.end());
    }
    return file;
}

TEST(PngReader, DamagedDataIsRefusedButWordsAboutOtherChunksPass) {
    // A row is ten bytes, a filter byte of 0 for unfiltered and nine samples of one value, 40 in
    // the first row and 41 in the second.
    Bytes rows;
    for (int y = 0; y < 2; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), 9, static_cast<std::uint8_t>(40 + y));
    }
    const Bytes png = png_of(stored_zlib(rows));
    ASSERT_EQ(refusal(png), "");
    Bytes too_long = rows;
    // Ten more bytes are one full row beyond the picture's two.
    too_long.insert(too_long.end(), 10, 0);
    Bytes wrong_sum = stored_zlib(rows);
    // The last byte of the stream belongs to the checksum, so the pixels themselves remain whole
    // and only the sum disagrees.
    wrong_sum.back() ^= 1;
    Bytes bad_crc = png_of(stored_zlib(rows), png_chunk("tEXt", {'a', 0, 'b'}));
    // Signature and header chunk end at byte 33; the text chunk then has eight bytes of length and
    // type and three of data, and this is the last of its four checksum bytes.
    bad_crc[33 + 8 + 3 + 3] ^= 1; // the text chunk's CRC
    const std::pair<const char*, Bytes> refused[] = {
        {"p: cannot decode the picture: IDAT: Too much image data", png_of(stored_zlib(too_long))},
        {"p: cannot decode the picture: IDAT: incorrect data check", png_of(wrong_sum)},
        {"p: cannot decode the picture: tEXt: CRC error", bad_crc},
    };
    for (const auto& [said, file] : refused) {
        EXPECT_EQ(refusal(file), said);
    }
    // libpng finds a colour profile too short; the host uses none.
    const Bytes profile = png_of(stored_zlib(rows), png_chunk("iCCP", {'x', 0, 0, 0x78, 0x01}));
    EXPECT_EQ(refusal(profile), "");
    // Not being refused is not enough: the odd chunk must not alter the picture either.
    EXPECT_EQ(decoded(profile).pixels, decoded(png).pixels);
}

TEST(JpegReader, AFileOfMoreScansThanAnyEncoderWritesIsRefused) {
    const Bytes samples = smooth_samples(16, 16);
    fixtures::Jpeg every_coefficient{16, 16, fixtures::JpegStored::YCC, true};
    every_coefficient.scan_a_coefficient = true;
    EXPECT_EQ(refusal(fixtures::jpeg_file(every_coefficient, samples)),
              "p: cannot decode the picture: the file has more than 100 scans");
    // The limit must leave ordinary progressive files alone, which also hold several scans.
    EXPECT_EQ(refusal(fixtures::jpeg_file({16, 16, fixtures::JpegStored::YCC, true}, samples)), "")
        << "a progressive file as encoders write it";
}

TEST(TiffReader, TransparencyIsComposedOverBlackOnce) {
    // Red at half alpha, as stored (2) and as libtiff gives it multiplied.
    for (const int extra : {1, 2}) {
        Tiff tiff{1, 1, 4};
        tiff.extra_sample = extra;
        // The premultiplied pixel already holds 100 and must be left alone; the plain one holds
        // 200 and becomes 200 x 128 / 255 = 100. Applying the alpha twice would give 50, not at
        // all 200.
        const Bytes pixel = {extra == 1 ? std::uint8_t{100} : std::uint8_t{200}, 0, 0, 128};
        EXPECT_EQ(rgb_of(decoded(tiff_file(tiff, pixel))), (std::vector<host::Rgb8>{{100, 0, 0}}))
            << extra;
    }
}

TEST(TiffReader, WarningsThatTheDataIsDamagedRefuseItOthersPass) {
    const Bytes pixels = few_colour_picture(3, 2).pixels;
    Tiff camera{3, 2};
    // The tag brings a warning about the file but not about its pixels, so the picture has to come
    // out unchanged.
    camera.unknown_tag = 50000;
    EXPECT_EQ(decoded(tiff_file(camera, pixels)).pixels, pixels) << "a tag no reader knows";
    Tiff no_byte_count{3, 2};
    // Declares 0 bytes for a strip that really has 3 x 2 x 3 = 18. The pixels are in the file, yet
    // their extent would be a guess.
    no_byte_count.strip_bytes = 0;
    EXPECT_EQ(refusal(tiff_file(no_byte_count, pixels)).rfind("p: cannot decode the picture: ", 0),
              0u)
        << "libtiff guesses a strip's size: " << refusal(tiff_file(no_byte_count, pixels));
}

} // namespace
