#include "host/image/png_direct.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

namespace host {
namespace {

constexpr std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A chunk longer than libpng's default limit on one is left to libpng.
constexpr std::uint32_t LONGEST_CHUNK = 8'000'000;

constexpr std::uint32_t tag(const char (&name)[5]) {
    return std::uint32_t{static_cast<std::uint8_t>(name[0])} << 24 |
           std::uint32_t{static_cast<std::uint8_t>(name[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(name[2])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(name[3])};
}

std::uint32_t be32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// libpng takes only letters in a chunk's type.
bool letters(const std::uint8_t* type) {
    for (int i = 0; i < 4; ++i) {
        const unsigned c = type[i] | 0x20u;
        if (c < 'a' || c > 'z') {
            return false;
        }
    }
    return true;
}

// libpng reads, of the ancillary chunks, only the transparency, which
// changes the rows: a file with one goes to libpng. It passes over every
// other one (png_io.cpp), and so does this reader.
constexpr std::uint32_t TRANSPARENCY = tag("tRNS");

bool critical(std::uint32_t type) {
    return (type & 0x20000000u) == 0;
}

struct Walk {
    DirectPng png;
    int colour_type = 0;
    bool have_header = false;
    bool have_palette = false;
    bool in_image_data = false;
    bool after_image_data = false;
    // Where each image data chunk's contents lie in the file, in order.
    std::vector<std::pair<const std::uint8_t*, std::size_t>> image_data;
    std::size_t image_data_bytes = 0;
};

// IHDR: a picture this reader takes, or nothing.
bool take_header(Walk& walk, const std::uint8_t* data, std::uint32_t length) {
    if (walk.have_header || length != 13) {
        return false;
    }
    const std::uint32_t width = be32(data);
    const std::uint32_t height = be32(data + 4);
    const int depth = data[8];
    const int colour_type = data[9];
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || data[10] != 0 ||
        data[11] != 0 || data[12] != 0) {
        return false;
    }
    DirectPng& png = walk.png;
    if (colour_type == 2 && depth == 8) {
        png.channels = 3;
    } else if (colour_type == 6 && depth == 8) {
        png.channels = 4;
    } else if (colour_type == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) {
        png.channels = 1;
        png.bit_depth = depth;
    } else {
        return false;
    }
    const std::uint64_t row_bits =
        std::uint64_t{width} *
        static_cast<std::uint64_t>(png.channels == 1 ? depth : png.channels * 8);
    const std::uint64_t row_bytes = (row_bits + 7) / 8;
    if ((row_bytes + 1) * height > MOST_DIRECT_IMAGE_DATA) {
        return false;
    }
    png.width = static_cast<int>(width);
    png.height = static_cast<int>(height);
    png.row_bytes = static_cast<std::size_t>(row_bytes);
    walk.colour_type = colour_type;
    walk.have_header = true;
    return true;
}

// PLTE, for an indexed picture, once, before the image data. libpng cuts a
// palette longer than its bit depth can index without a word; a file that
// has one goes to libpng.
bool take_palette(Walk& walk, const std::uint8_t* data, std::uint32_t length) {
    const std::size_t entries = length / 3;
    if (walk.colour_type != 3 || walk.have_palette || walk.in_image_data || length == 0 ||
        length % 3 != 0 || entries > MAX_KEPT_PALETTE ||
        entries > (std::size_t{1} << walk.png.bit_depth)) {
        return false;
    }
    for (std::size_t i = 0; i < entries; ++i) {
        walk.png.palette.push_back({data[i * 3], data[i * 3 + 1], data[i * 3 + 2]});
    }
    walk.have_palette = true;
    return true;
}

// IDAT: one run of them, after the palette an indexed picture needs.
bool take_image_data(Walk& walk, const std::uint8_t* data, std::uint32_t length) {
    if ((walk.colour_type == 3 && !walk.have_palette) || walk.after_image_data ||
        walk.image_data_bytes + length > MOST_DIRECT_IMAGE_DATA) {
        return false;
    }
    walk.in_image_data = true;
    walk.image_data.emplace_back(data, length);
    walk.image_data_bytes += length;
    return true;
}

// The image data as one zlib stream: where it lies when one chunk holds it
// all, or else the chunks' contents end to end in `joined`, gathered in one
// block rather than grown chunk by chunk, which would copy and touch the
// stream's pages again at each doubling.
std::span<const std::uint8_t> image_data_stream(const Walk& walk, Bytes& joined) {
    if (walk.image_data.size() == 1) {
        return {walk.image_data[0].first, walk.image_data[0].second};
    }
    joined.reserve(walk.image_data_bytes);
    for (const auto& [data, length] : walk.image_data) {
        joined.insert(joined.end(), data, data + length);
    }
    return joined;
}

// Every chunk from the header to the end chunk, each whole in the file and
// passing its CRC, nothing after the end chunk: true when the picture and
// its image data are all in `walk`.
bool walk_chunks(const Bytes& file, Walk& walk) {
    if (file.size() < sizeof SIGNATURE || std::memcmp(file.data(), SIGNATURE, sizeof SIGNATURE)) {
        return false;
    }
    std::size_t at = sizeof SIGNATURE;
    while (file.size() - at >= 12) {
        const std::uint8_t* chunk = file.data() + at;
        const std::uint32_t length = be32(chunk);
        if (length > LONGEST_CHUNK || length > file.size() - at - 12 || !letters(chunk + 4)) {
            return false;
        }
        const std::uint8_t* data = chunk + 8;
        if (libdeflate_crc32(0, chunk + 4, length + 4) != be32(data + length)) {
            return false;
        }
        at += 12 + std::size_t{length};
        const std::uint32_t type = be32(chunk + 4);
        if (!walk.have_header && type != tag("IHDR")) {
            return false;
        }
        if (type == tag("IEND")) {
            return length == 0 && walk.in_image_data && at == file.size();
        }
        if (type != tag("IDAT") && walk.in_image_data) {
            walk.after_image_data = true;
        }
        bool taken = false;
        if (type == tag("IHDR")) {
            taken = take_header(walk, data, length);
        } else if (type == tag("PLTE")) {
            taken = take_palette(walk, data, length);
        } else if (type == tag("IDAT")) {
            taken = take_image_data(walk, data, length);
        } else {
            taken = !critical(type) && type != TRANSPARENCY;
        }
        if (!taken) {
            return false;
        }
    }
    return false;
}

// zlib's inflate, which libpng uses, keeps only the window the stream's
// header names, and refuses a match reaching further back; libdeflate
// always keeps 32 KiB. Where the two could differ the file goes to libpng.
bool window_holds_every_match(std::span<const std::uint8_t> stream, std::size_t data_bytes) {
    if (stream.empty() || (stream[0] & 0x0F) != 8) {
        return false;
    }
    const unsigned window_bits = (stream[0] >> 4) + 8u;
    return window_bits == 15 || (window_bits < 15 && data_bytes <= (std::size_t{1} << window_bits));
}

// The whole image data, exactly as long as the picture needs, from a
// stream that ends where the image data ends and passes its checksum.
bool inflate(std::span<const std::uint8_t> stream, std::uint8_t* data, std::size_t data_bytes) {
    if (!window_holds_every_match(stream, data_bytes)) {
        return false;
    }
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater) {
        return false;
    }
    std::size_t used = 0;
    return libdeflate_zlib_decompress_ex(inflater.get(), stream.data(), stream.size(), data,
                                         data_bytes, &used, nullptr) == LIBDEFLATE_SUCCESS &&
           used == stream.size();
}

// Four bytes of a row (a pixel of RGBA, or of RGB and the next byte) as
// 16-bit lanes, for the Paeth filter a pixel at a time.
using Lanes = std::int16_t __attribute__((vector_size(16)));
using Bytes8 = std::uint8_t __attribute__((vector_size(8)));

Lanes widen(const std::uint8_t* bytes) {
    Bytes8 loaded = {};
    std::memcpy(&loaded, bytes, 4);
    return __builtin_convertvector(loaded, Lanes);
}

Lanes magnitude(Lanes v) {
    const Lanes negated = -v;
    return v > negated ? v : negated;
}

// The Paeth filter undone a pixel at a time, STEP (3 or 4) bytes each:
// of the bytes to the left (a), above (b) and above left (c), the one
// nearest a + b - c is added, ties to a then b, chosen without a branch.
// Reads and writes four bytes a pixel, up to a byte past the row, which
// the image data has room for.
template <std::size_t STEP>
void undo_paeth(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes) {
    constexpr Lanes KEEP = {-1, -1, -1, STEP == 4 ? -1 : 0, 0, 0, 0, 0};
    Lanes a = {};
    Lanes c = {};
    for (std::size_t i = 0; i < bytes; i += STEP) {
        const Lanes b = widen(above + i);
        const Lanes from_b = b - c;
        const Lanes from_a = a - c;
        const Lanes pa = magnitude(from_b);
        const Lanes pb = magnitude(from_a);
        const Lanes pc = magnitude(from_a + from_b);
        const Lanes nearer = pa <= pb ? a : b;
        const Lanes nearer_distance = pa < pb ? pa : pb;
        const Lanes predicted = nearer_distance <= pc ? nearer : c;
        // Of RGB the fourth lane predicts nothing, so that its byte, the
        // next pixel's, is stored back as it was.
        a = (widen(row + i) + (predicted & KEEP)) & 0xFF;
        const Bytes8 out = __builtin_convertvector(a, Bytes8);
        std::memcpy(row + i, &out, 4);
        c = b;
    }
}

// One row undone in place, given the row above as it was undone (zeros
// above the first); `step` bytes a pixel, at least one.
bool unfilter_row(int filter, std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
                  std::size_t step) {
    switch (filter) {
    case 0: return true;
    case 1:
        for (std::size_t i = step; i < bytes; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - step]);
        }
        return true;
    case 2:
        for (std::size_t i = 0; i < bytes; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
        }
        return true;
    case 3:
        for (std::size_t i = 0; i < step && i < bytes; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] + (above[i] >> 1));
        }
        for (std::size_t i = step; i < bytes; ++i) {
            row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - step] + above[i]) >> 1));
        }
        return true;
    case 4:
        if (step == 3) {
            undo_paeth<3>(row, above, bytes);
            return true;
        }
        if (step == 4) {
            undo_paeth<4>(row, above, bytes);
            return true;
        }
        // With one byte a pixel the predictor of each byte is that of a
        // pixel: left, above or above left as they lie nearest.
        for (std::size_t i = 0; i < bytes; ++i) {
            const int left = i ? row[i - 1] : 0;
            const int above_left = i ? above[i - 1] : 0;
            const int pa = std::abs(above[i] - above_left);
            const int pb = std::abs(left - above_left);
            const int pc = std::abs(left + above[i] - 2 * above_left);
            const int nearer = pa <= pb ? left : above[i];
            const int nearer_distance = pa <= pb ? pa : pb;
            row[i] =
                static_cast<std::uint8_t>(row[i] + (nearer_distance <= pc ? nearer : above_left));
        }
        return true;
    default: return false;
    }
}

bool unfilter(DirectPng& png) {
    const std::size_t step = png.channels == 1 ? 1 : static_cast<std::size_t>(png.channels);
    const Bytes zeros(png.row_bytes + 1);
    const std::uint8_t* above = zeros.data();
    for (int y = 0; y < png.height; ++y) {
        std::uint8_t* row = png.data.data() + static_cast<std::size_t>(y) * (png.row_bytes + 1);
        if (!unfilter_row(row[0], row + 1, above, png.row_bytes, step)) {
            return false;
        }
        above = row + 1;
    }
    return true;
}

} // namespace

std::optional<DirectPng> read_png_directly(const Bytes& file) {
    Walk walk;
    if (!walk_chunks(file, walk)) {
        return std::nullopt;
    }
    DirectPng& png = walk.png;
    const std::size_t data_bytes = (png.row_bytes + 1) * static_cast<std::size_t>(png.height);
    // A byte of room for the Paeth filter's last reads.
    png.data.resize(data_bytes + 1);
    Bytes joined;
    if (!inflate(image_data_stream(walk, joined), png.data.data(), data_bytes) || !unfilter(png)) {
        return std::nullopt;
    }
    return std::move(walk.png);
}

} // namespace host
