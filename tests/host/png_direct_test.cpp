// The PNG files the host reads itself against the same files through
// libpng: the same layout and rows for every file it takes, and every file
// it does not take, damaged or not, taken or refused by libpng as before.
#include "host/base/error.h"
#include "host/image/png_direct.h"
#include "host/image/png_io.h"
#include "tests/support/png_fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Decoder = void (*)(const host::Bytes&, host::PictureRows&);

// Keeps a decoded picture in memory so that two decoders' results can be compared field by field.
// `begin` has to come before `row`, since it makes the row slots and gives the layout that `row`
// measures with.
struct Collected : host::PictureSink {
    host::PictureLayout layout;
    std::vector<Bytes> rows;
    // Counts calls to `begin`, so that a picture started twice for one file shows up in
    // expect_same.
    int begun = 0;

    void begin(const host::PictureLayout& given) override {
        layout = given;
        // Rows start empty, so one that is not handed over stays an empty vector and compares
        // unequal to a row with pixels.
        rows.assign(static_cast<std::size_t>(given.height), {});
        ++begun;
    }
    // Stores by row number, not by order of arrival, and copies the pixels, so `pixels` need not
    // last past the call. `y` has to be below the height given to `begin`; nothing here checks it.
    void row(int y, const std::uint8_t* pixels) override {
        rows[static_cast<std::size_t>(y)].assign(
            pixels, pixels + static_cast<std::size_t>(layout.width) * layout.pixel_bytes());
    }
};

// What a decoder made of `file`: its rows, or the words it refused it in.
struct Outcome {
    Collected picture;
    // Empty when no host::InputError was thrown. After a refusal `picture` may still hold the rows
    // handed over before it.
    std::string refusal;
};

// Runs one decoder into a fresh Collected. An exception of another type than host::InputError is
// not caught, and so fails the test instead of passing for a refusal.
Outcome outcome(Decoder decode, const Bytes& file) {
    Outcome result;
    // Both decoders get the same name and the same pixel limit, so that their refusals can be
    // compared word for word.
    host::PictureRows rows(result.picture, "p", host::MAX_PICTURE_PIXELS);
    try {
        decode(file, rows);
    } catch (const host::InputError& error) {
        result.refusal = error.message();
    }
    return result;
}

// Holds decode_png to whatever libpng makes of the same file, picture or refusal, so callers need
// not know which to expect. It does not tell whether the direct reader or libpng did decode_png's
// work; tests that care ask read_png_directly as well.
void expect_same(const Bytes& file, const std::string& what) {
    const Outcome mine = outcome(host::decode_png, file);
    const Outcome libpngs = outcome(host::decode_png_by_libpng, file);
    EXPECT_EQ(mine.refusal, libpngs.refusal) << what;
    // A file given up halfway and then passed to libpng must not have begun the picture already,
    // or the sink would see two beginnings.
    EXPECT_LE(mine.picture.begun, 1) << what;
    EXPECT_EQ(mine.picture.layout.width, libpngs.picture.layout.width) << what;
    EXPECT_EQ(mine.picture.layout.height, libpngs.picture.layout.height) << what;
    EXPECT_EQ(mine.picture.layout.palette, libpngs.picture.layout.palette) << what;
    // Also compared after a refusal: the rows handed over before the fault have to agree too.
    EXPECT_EQ(mine.picture.rows, libpngs.picture.rows) << what;
}

// Values that change from sample to sample as a hash does, so that every
// filter's predictor takes each of its choices; `top` the largest.
std::vector<std::uint8_t> samples(std::size_t count, unsigned top, unsigned seed) {
    std::vector<std::uint8_t> values(count);
    // The added 1 keeps seed 0 from making h zero, a state the xorshift steps below cannot leave.
    std::uint32_t h = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < count; ++i) {
        h ^= h << 13;
        h ^= h >> 17;
        h ^= h << 5;
        // Runs of near values too, as photographs have.
        values[i] = static_cast<std::uint8_t>(i % 7 < 3 ? (i * 3) % (top + 1) : h % (top + 1));
    }
    return values;
}

// Spreads the three channels differently, so that a wrong index gives a wrong colour: entry 1 is
// (15, 249, 41), and entry 7 is (105, 243, 31), as 7 * 41 = 287 wraps to 31. No entries give an
// empty palette.
std::vector<fixtures::Colour> palette_of(int entries) {
    std::vector<fixtures::Colour> palette;
    for (int i = 0; i < entries; ++i) {
        palette.push_back({static_cast<std::uint8_t>(i * 15), static_cast<std::uint8_t>(250 - i),
                           static_cast<std::uint8_t>(i * 41)});
    }
    return palette;
}

// One sort of PNG file, by the header's own numbers: colour type 0 is grey, 2 RGB, 3 indexed, 4
// grey with alpha and 6 RGBA.
struct Kind {
    const char* what;
    int colour_type;
    int bit_depth;
    int palette_entries; // 0: no palette
};

// The tests below pick entries by position, 0 for RGB, 1 for RGBA and 4 for 4-bit indexed, so new
// kinds belong at the end.
constexpr Kind TAKEN_KINDS[] = {
    {"RGB", 2, 8, 0},
    {"RGBA", 6, 8, 0},
    {"1-bit indexed", 3, 1, 2},
    {"2-bit indexed of 3 colours", 3, 2, 3},
    {"4-bit indexed", 3, 4, 16},
    {"8-bit indexed", 3, 8, 16},
    {"8-bit indexed of 5 colours", 3, 8, 5},
};

// Kept apart from file_of so that a test can alter the shape, say cut its palette short, before
// the file is made.
fixtures::PngShape shape_of(const Kind& kind, int width, int height, int filter) {
    fixtures::PngShape shape;
    shape.width = width;
    shape.height = height;
    shape.colour_type = kind.colour_type;
    shape.bit_depth = kind.bit_depth;
    shape.filter = filter;
    shape.palette = palette_of(kind.palette_entries);
    return shape;
}

// Makes a file whose samples depend on its size and filter through the seed: 7 x 5 with filter 1
// gives 217 + 5 + 1 = 223. The same arguments give the same samples, so a failure can be repeated.
Bytes file_of(const Kind& kind, int width, int height, int filter) {
    // Knows only the colour types in TAKEN_KINDS; grey with alpha, two samples a pixel, would be
    // counted as one.
    const int per_pixel = kind.colour_type == 2 ? 3 : kind.colour_type == 6 ? 4 : 1;
    // Keeps indices inside the palette: 3 colours at 2 bits give a top of 2, so index 3, which the
    // depth could hold, does not occur.
    const unsigned top =
        kind.palette_entries ? static_cast<unsigned>(kind.palette_entries - 1) : 255;
    return fixtures::png_file(shape_of(kind, width, height, filter),
                              samples(static_cast<std::size_t>(width) * height * per_pixel, top,
                                      static_cast<unsigned>(width * 31 + height + filter)));
}

TEST(PngDirect, EveryKindItTakesGivesLibpngsRowsWithEveryFilter) {
    // Sizes that strain the edges: one column has no left neighbour, one row has none above, and 9
    // or 33 pixels at 1 bit end in a byte that is mostly padding.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 9}, {9, 1}, {7, 5}, {33, 12}, {250, 3}};
    for (const Kind& kind : TAKEN_KINDS) {
        for (const int filter : {0, 1, 2, 3, 4, fixtures::ANY_FILTER}) {
            for (const auto& [width, height] : sizes) {
                const Bytes file = file_of(kind, width, height, filter);
                const std::string what = std::string(kind.what) + " filter " +
                                         std::to_string(filter) + " " + std::to_string(width) +
                                         " x " + std::to_string(height);
                // Stops here if the fixture made no file, since two decoders refusing an empty one
                // would agree and prove nothing.
                ASSERT_FALSE(file.empty()) << what;
                // Without this a file handed on to libpng would pass expect_same by comparing
                // libpng with itself.
                EXPECT_TRUE(host::read_png_directly(file).has_value()) << what;
                expect_same(file, what);
            }
        }
    }
}

TEST(PngDirect, AnIndexPastThePaletteIsRefusedAsLibpngsRowsAre) {
    fixtures::PngShape shape = shape_of(TAKEN_KINDS[4], 5, 3, 4);
    // Leaves indices 0 to 5 sound, while the samples below run up to 15: the third one is already
    // 2 * 3 = 6.
    shape.palette.resize(6);
    const Bytes file = fixtures::png_file(shape, samples(15, 15, 3));
    // The direct reader still takes the file, so the refusal checked next does not come from its
    // being left to libpng.
    ASSERT_TRUE(host::read_png_directly(file).has_value());
    // Makes sure there is a refusal at all; expect_same would also be content if both decoders
    // took the file.
    EXPECT_NE(outcome(host::decode_png, file).refusal, "");
    expect_same(file, "index past the palette");
}

TEST(PngDirect, KindsItDoesNotTakeGoToLibpng) {
    // The number beside each kind is its samples per pixel. The files are put together here
    // because file_of would miscount grey with alpha and give 2-bit grey samples up to 255.
    const std::pair<Kind, int> others[] = {
        {{"grey", 0, 8, 0}, 1},
        {{"2-bit grey", 0, 2, 0}, 1},
        {{"grey and alpha", 4, 8, 0}, 2},
        {{"indexed of 17 colours", 3, 8, 17}, 1},
    };
    for (const auto& [kind, per_pixel] : others) {
        // The largest sample: 16 for the 17 colours, 255 at 8 bits and 3 at 2 bits.
        const unsigned top = kind.palette_entries ? 16u : (1u << kind.bit_depth) - 1;
        const Bytes file =
            fixtures::png_file(shape_of(kind, 6, 4, fixtures::ANY_FILTER),
                               samples(static_cast<std::size_t>(24 * per_pixel), top, 5));
        ASSERT_FALSE(file.empty()) << kind.what;
        EXPECT_FALSE(host::read_png_directly(file).has_value()) << kind.what;
        expect_same(file, kind.what);
    }
}

// Widens the bytes before shifting, as a byte of 0x80 or more shifted by 24 would not fit an int.
// The caller sees to it that four bytes are there.
std::uint32_t be32(const Bytes& file, std::size_t at) {
    return std::uint32_t{file[at]} << 24 | std::uint32_t{file[at + 1]} << 16 |
           std::uint32_t{file[at + 2]} << 8 | file[at + 3];
}

// Writes over four bytes in place, highest first, with shifts of 24, 16, 8 and 0; the file has to
// reach that far already.
void put_be32(Bytes& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        file[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// Builds a whole chunk: 4 bytes of length, 4 of type, the data and 4 of CRC, hence 12 bytes beyond
// the data. `type` needs at least four characters.
Bytes chunk(const std::string& type, const Bytes& data) {
    Bytes out(12 + data.size());
    put_be32(out, 0, static_cast<std::uint32_t>(data.size()));
    for (std::size_t i = 0; i < 4; ++i) {
        out[4 + i] = static_cast<std::uint8_t>(type[i]);
    }
    std::copy(data.begin(), data.end(), out.begin() + 8);
    // The CRC covers type and data but not the length, so it starts at byte 4 and runs over 4 +
    // data.size() bytes.
    put_be32(out, out.size() - 4,
             static_cast<std::uint32_t>(crc32(0, &out[4], static_cast<uInt>(4 + data.size()))));
    return out;
}

// Where each chunk of a sound file starts, and the file's end.
std::vector<std::size_t> chunk_starts(const Bytes& file) {
    std::vector<std::size_t> starts;
    // Starts past the 8-byte signature and steps over length, type, data and CRC. IHDR holds 13
    // bytes, so the second chunk starts at 8 + 12 + 13 = 33.
    for (std::size_t at = 8; at + 12 <= file.size(); at += 12 + be32(file, at)) {
        starts.push_back(at);
    }
    // The end is no chunk, so callers test `at` against the file's size before reading a type or
    // length there.
    starts.push_back(file.size());
    return starts;
}

// Skips the 4 length bytes in front of the type; `at` has to be the start of a chunk, not the end
// of the file.
std::string type_at(const Bytes& file, std::size_t at) {
    return std::string(file.begin() + static_cast<long>(at + 4),
                       file.begin() + static_cast<long>(at + 8));
}

// `file` with `extra` put in before the chunk of type `before`.
Bytes with_chunk(const Bytes& file, const Bytes& extra, const std::string& before) {
    for (const std::size_t at : chunk_starts(file)) {
        // The first match wins, so with several IDATs `extra` goes ahead of them all and does not
        // split the image data.
        if (at < file.size() && type_at(file, at) == before) {
            Bytes out(file.begin(), file.begin() + static_cast<long>(at));
            out.insert(out.end(), extra.begin(), extra.end());
            out.insert(out.end(), file.begin() + static_cast<long>(at), file.end());
            return out;
        }
    }
    // No chunk of type `before` was found.
    return {};
}

// Lets several chunks go through with_chunk as one `extra`, in the order given.
Bytes concat(const std::vector<Bytes>& pieces) {
    Bytes out;
    for (const Bytes& piece : pieces) {
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

// 2024-05-06 07:08:09, and the sRGB primaries and white point, as
// ImageMagick writes them beside a photograph.
const Bytes SOUND_TIME = chunk("tIME", {7, 232, 5, 6, 7, 8, 9});
const Bytes SRGB_CHROMATICITIES =
    chunk("cHRM", {0, 0, 0x7A, 0x26, 0, 0, 0x80, 0x84, 0, 0, 0xFA, 0,    0, 0, 0x80, 0xE8,
                   0, 0, 0x75, 0x30, 0, 0, 0xEA, 0x60, 0, 0, 0x3A, 0x98, 0, 0, 0x17, 0x70});

// The image data of `file` in one stream; the file made again with
// `chunks` in place of its image data.
Bytes image_data(const Bytes& file) {
    Bytes stream;
    for (const std::size_t at : chunk_starts(file)) {
        if (at < file.size() && type_at(file, at) == "IDAT") {
            // The data starts 8 bytes into the chunk, after length and type, and the CRC behind it
            // is left out, so the pieces join into one zlib stream.
            stream.insert(stream.end(), file.begin() + static_cast<long>(at + 8),
                          file.begin() + static_cast<long>(at + 8 + be32(file, at)));
        }
    }
    return stream;
}

// Drops the old IDATs and puts `chunks` right before IEND, so they come after whatever else the
// file holds. `chunks` are whole chunks with their CRCs, and need not be IDATs.
Bytes with_image_data(const Bytes& file, const std::vector<Bytes>& chunks) {
    Bytes out;
    for (const std::size_t at : chunk_starts(file)) {
        if (at == file.size()) {
            break;
        }
        const std::size_t end = at + 12 + be32(file, at);
        // Comes before the copying below, so that the new chunks land ahead of IEND and not behind
        // it.
        if (type_at(file, at) == "IEND") {
            for (const Bytes& c : chunks) {
                out.insert(out.end(), c.begin(), c.end());
            }
        }
        if (type_at(file, at) != "IDAT") {
            out.insert(out.end(), file.begin() + static_cast<long>(at),
                       file.begin() + static_cast<long>(end));
        }
    }
    // The walk over the chunks starts at byte 8, so the signature is put in front at the end.
    out.insert(out.begin(), file.begin(), file.begin() + 8);
    return out;
}

// Compresses in one go. `window_bits` sets how far back matches may reach: 15 allows 32768 bytes,
// 9 only 512.
Bytes zlib_of(const Bytes& data, int window_bits = 15) {
    // Zeroed so that zlib finds no allocator of the caller's and uses its own.
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    // Asked for after deflateInit2, as the bound depends on the settings; with this much room a
    // single deflate call can finish the stream.
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// `size` has to be the full length of the inflated data, filter bytes included; it is not found
// out from the stream.
Bytes inflated(const Bytes& stream, std::size_t size) {
    Bytes out(size);
    uLongf length = static_cast<uLongf>(size);
    uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size()));
    return out;
}

struct Variant {
    std::string what;
    Bytes file;
};

// Damaged and odd forms of a sound file: cut anywhere, each chunk's CRC
// wrong, image data too long or too short, chunks out of order or not
// known, and forms libpng takes.
std::vector<Variant> variants_of(const Bytes& file, std::size_t raw_size) {
    std::vector<Variant> out;
    // Starts from the empty file and stops one byte short of the whole one.
    for (std::size_t cut = 0; cut < file.size(); ++cut) {
        out.push_back({"cut at " + std::to_string(cut),
                       Bytes(file.begin(), file.begin() + static_cast<long>(cut))});
    }
    for (const std::size_t at : chunk_starts(file)) {
        if (at < file.size()) {
            Bytes bad = file;
            // Past length, type and data lies the first byte of the CRC; one flipped bit there
            // leaves the chunk itself as it was.
            bad[at + 8 + be32(file, at)] ^= 0x40;
            out.push_back({"CRC of the chunk at " + std::to_string(at) + " flipped", bad});
        }
    }
    const Bytes stream = image_data(file);
    const Bytes raw = inflated(stream, raw_size);
    // Byte 20 holds the height, after 8 of signature, 8 of chunk length and type and 4 of width.
    // The row counts its filter byte: 7 x 5 RGB has 110 raw bytes, so 22 a row.
    const std::size_t row = raw_size / static_cast<std::size_t>(be32(file, 20));
    Bytes one_more = stream;
    one_more.push_back(0);
    Bytes wrong_sum = stream;
    // The stream ends in its Adler-32 checksum, so the compressed data before it stays intact.
    wrong_sum.back() ^= 1;
    Bytes short_raw(raw.begin(), raw.end() - static_cast<long>(row));
    Bytes long_raw = raw;
    long_raw.insert(long_raw.end(), raw.begin(), raw.begin() + static_cast<long>(row));
    Bytes bad_filter = raw;
    // The first raw byte is the first row's filter type, and 4, Paeth, is the last one defined.
    bad_filter[0] = 5;
    std::vector<Bytes> pieces;
    for (std::size_t at = 0; at < stream.size(); at += 5) {
        pieces.push_back(chunk(
            "IDAT", Bytes(stream.begin() + static_cast<long>(at),
                          stream.begin() + static_cast<long>(std::min(at + 5, stream.size())))));
    }
    // The empty IDAT goes second, so that image data lies on both sides of it.
    pieces.insert(pieces.begin() + 1, chunk("IDAT", {}));
    const auto idat = [](const Bytes& data) { return chunk("IDAT", data); };
    // An empty IEND is just its 12 bytes of length, type and CRC.
    Bytes no_end(file.begin(), file.end() - 12);
    Bytes after_end = file;
    after_end.push_back(0);
    Bytes zero_width = file;
    put_be32(zero_width, 16, 0);
    // The CRC is made anew over IHDR's 4 type bytes and 13 data bytes, so that the zero width is
    // what gets judged and not a failed checksum.
    put_be32(zero_width, 29, static_cast<std::uint32_t>(crc32(0, &zero_width[12], 17)));
    const Bytes sound_text = chunk("tEXt", {'k', 0, 'v'});
    Bytes bad_text = sound_text;
    bad_text.back() ^= 1;
    // `chunk` gives these sound CRCs, so apart from the text meant to fail its CRC the fault lies
    // in content or place. "IDAT" puts a chunk ahead of the image data, "IEND" after it. The same
    // list serves each kind of file, so a 6-byte background also meets indexed files and a 1-byte
    // one RGB files.
    const std::pair<const char*, Bytes> more[] = {
        {"an extra byte after the zlib stream", with_image_data(file, {idat(one_more)})},
        {"an extra byte in an IDAT of its own", with_image_data(file, {idat(stream), idat({0})})},
        {"the checksum wrong", with_image_data(file, {idat(wrong_sum)})},
        {"a row too few", with_image_data(file, {idat(zlib_of(short_raw))})},
        {"a row too many", with_image_data(file, {idat(zlib_of(long_raw))})},
        {"a filter type past Paeth", with_image_data(file, {idat(zlib_of(bad_filter))})},
        {"a small window", with_image_data(file, {idat(zlib_of(raw, 9))})},
        {"image data in chunks of 5 bytes and an empty one", with_image_data(file, pieces)},
        {"no IEND", no_end},
        {"a byte after IEND", after_end},
        {"IEND holding a byte", with_chunk(file, chunk("IEND", {0}), "IEND")},
        {"IHDR twice", with_chunk(file, Bytes(file.begin() + 8, file.begin() + 33), "IDAT")},
        {"no pixels", zero_width},
        {"an unknown critical chunk", with_chunk(file, chunk("CRIT", {1, 2}), "IDAT")},
        {"an unknown ancillary chunk", with_chunk(file, chunk("prIv", {1, 2}), "IDAT")},
        {"a type not of letters", with_chunk(file, chunk("pr1v", {1, 2}), "IDAT")},
        {"text", with_chunk(file, sound_text, "IDAT")},
        {"text after the image data", with_chunk(file, sound_text, "IEND")},
        {"text failing its CRC", with_chunk(file, bad_text, "IDAT")},
        {"a chunk between image data",
         with_image_data(file, {idat(Bytes(stream.begin(), stream.begin() + 3)), sound_text,
                                idat(Bytes(stream.begin() + 3, stream.end()))})},
        {"gAMA", with_chunk(file, chunk("gAMA", {0, 0, 0xB1, 0x8F}), "IDAT")},
        {"gAMA too short", with_chunk(file, chunk("gAMA", {0, 0}), "IDAT")},
        {"pHYs", with_chunk(file, chunk("pHYs", {0, 0, 11, 19, 0, 0, 11, 19, 1}), "IDAT")},
        {"a time out of range", with_chunk(file, chunk("tIME", {7, 234, 13, 1, 0, 0, 0}), "IDAT")},
        {"a time too short", with_chunk(file, chunk("tIME", {7, 234, 1, 1, 0, 0}), "IDAT")},
        {"a time twice, the second out of range",
         with_chunk(file, concat({SOUND_TIME, chunk("tIME", {7, 234, 1, 32, 0, 0, 0})}), "IDAT")},
        {"a time after the image data", with_chunk(file, SOUND_TIME, "IEND")},
        {"chromaticities out of range", with_chunk(file, chunk("cHRM", Bytes(32, 0xFF)), "IDAT")},
        {"chromaticities all zero", with_chunk(file, chunk("cHRM", Bytes(32, 0)), "IDAT")},
        {"chromaticities twice",
         with_chunk(file, concat({SRGB_CHROMATICITIES, SRGB_CHROMATICITIES}), "IDAT")},
        {"chromaticities after the image data", with_chunk(file, SRGB_CHROMATICITIES, "IEND")},
        {"a background of RGB", with_chunk(file, chunk("bKGD", {0, 255, 0, 128, 0, 0}), "IDAT")},
        {"a background past 8 bits",
         with_chunk(file, chunk("bKGD", {1, 255, 0, 128, 0, 0}), "IDAT")},
        {"a background index", with_chunk(file, chunk("bKGD", {2}), "IDAT")},
        {"a background index past the palette", with_chunk(file, chunk("bKGD", {200}), "IDAT")},
        {"a background after the image data",
         with_chunk(file, chunk("bKGD", {0, 1, 0, 2, 0, 3}), "IEND")},
        {"Exif, big-endian",
         with_chunk(file, chunk("eXIf", {'M', 'M', 0, 42, 0, 0, 0, 8}), "IDAT")},
        {"Exif, little-endian",
         with_chunk(file, chunk("eXIf", {'I', 'I', 42, 0, 8, 0, 0, 0}), "IDAT")},
        {"Exif of no byte order", with_chunk(file, chunk("eXIf", {'X', 'X', 0, 42}), "IDAT")},
        {"Exif of one byte", with_chunk(file, chunk("eXIf", {'M'}), "IDAT")},
        {"Exif twice",
         with_chunk(file, concat({chunk("eXIf", {'M', 'M'}), chunk("eXIf", {'I', 'I'})}), "IDAT")},
        {"Exif after the image data", with_chunk(file, chunk("eXIf", {'M', 'M', 0, 42}), "IEND")},
        {"transparency", with_chunk(file, chunk("tRNS", {0, 1, 0, 2, 0, 3}), "IDAT")},
        {"a palette after the image data", with_chunk(file, chunk("PLTE", {1, 2, 3}), "IEND")},
    };
    for (const auto& [what, variant] : more) {
        out.push_back({what, variant});
    }
    return out;
}

// What ImageMagick writes beside a photograph converted to PNG, and a
// camera's time stamp with its clock unset, which libpng would warn of in
// words that name no chunk, were it read: no fault of the picture's.
TEST(PngDirect, APhotographsUsualChunksAreReadDirectly) {
    const Bytes file = file_of(TAKEN_KINDS[0], 7, 5, fixtures::ANY_FILTER);
    const Bytes exif = chunk("eXIf", {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0});
    // A zTXt chunk starts with its keyword, a zero to end it and a zero for the compression
    // method; the zlib stream follows.
    Bytes profile = {'R', 'a', 'w', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e', 0, 0};
    const Bytes xmp = zlib_of(Bytes(300, 'x'));
    profile.insert(profile.end(), xmp.begin(), xmp.end());
    for (const Bytes& time : {SOUND_TIME, chunk("tIME", {0, 0, 0, 0, 99, 99, 99})}) {
        const Bytes photo =
            with_chunk(file,
                       concat({chunk("gAMA", {0, 0, 0xB1, 0x8F}), SRGB_CHROMATICITIES,
                               chunk("bKGD", {0, 255, 0, 255, 0, 255}),
                               chunk("pHYs", {0, 0, 11, 19, 0, 0, 11, 19, 1}), time, exif,
                               chunk("tEXt", {'d', 'a', 't', 'e', 0, '2', '0', '2', '4'}),
                               chunk("zTXt", profile)}),
                       "IDAT");
        // The rows would be right through libpng as well, so this is what shows that none of these
        // chunks sends the file there.
        EXPECT_TRUE(host::read_png_directly(photo).has_value());
        // libpng has to take the file too, so that expect_same compares two pictures and not two
        // refusals.
        EXPECT_EQ(outcome(host::decode_png_by_libpng, photo).refusal, "");
        expect_same(photo, "a photograph's chunks");
    }
}

TEST(PngDirect, DamagedAndOddFilesAreTakenOrRefusedAsLibpngDoes) {
    const Kind rgb = TAKEN_KINDS[0];
    const Kind rgba = TAKEN_KINDS[1];
    const Kind indexed = TAKEN_KINDS[4];
    for (const auto& [kind, width, height] :
         {std::tuple{rgb, 7, 5}, std::tuple{indexed, 9, 4}, std::tuple{rgba, 40, 20}}) {
        const Bytes file = file_of(kind, width, height, fixtures::ANY_FILTER);
        // The variants are worth trying only if the sound file they come from is one the direct
        // reader takes.
        ASSERT_TRUE(host::read_png_directly(file).has_value());
        const int pixel_bits = kind.colour_type == 2   ? 24
                               : kind.colour_type == 6 ? 32
                                                       : kind.bit_depth;
        // Each row is a filter byte and its pixels rounded up to whole bytes: 9 pixels of 4 bits
        // are 36 bits, so 5 bytes and 1 more, and 4 rows make 24.
        const std::size_t raw_size = static_cast<std::size_t>(height) *
                                     (1 + (static_cast<std::size_t>(width) * pixel_bits + 7) / 8);
        for (const Variant& variant : variants_of(file, raw_size)) {
            expect_same(variant.file, std::string(kind.what) + ": " + variant.what);
        }
    }
}

} // namespace
