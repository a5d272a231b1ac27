// The run's PNG outputs, written here chunk by chunk: the signature, the
// header, the palette, the image data as one zlib stream from libdeflate,
// and the end. Each row is stored unfiltered; on 4-bit rows the filters
// only cost size (bench/README.md has the figures).
#include "host/image/png_io.h"

#include "host/base/error.h"

#include <libdeflate.h>

#include <memory>

namespace host {
namespace {

// libdeflate's level 1 packs a dithered 16-colour photo smaller than
// zlib's fastest level in 40 % of its instructions, and a picture of flat
// areas too in 70 %; level 2 is smaller again by 2 to 3 % but needs twice
// as long on flat areas.
constexpr int COMPRESSION_LEVEL = 1;

constexpr std::uint8_t COLOUR_TYPE_RGB = 2;
constexpr std::uint8_t COLOUR_TYPE_PALETTE = 3;

void put_u32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A chunk's length, type and data are in `out` from `start` on; its
// length is set and its checksum, over the type and data, appended.
void end_chunk(Bytes& out, std::size_t start) {
    const std::size_t length = out.size() - start - 8;
    for (std::size_t i = 0; i < 4; ++i) {
        out[start + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    }
    put_u32(out, libdeflate_crc32(0, out.data() + start + 4, length + 4));
}

std::size_t begin_chunk(Bytes& out, const char* type) {
    const std::size_t start = out.size();
    put_u32(out, 0);
    out.insert(out.end(), type, type + 4);
    return start;
}

void put_header(Bytes& out, int width, int height, std::uint8_t bit_depth,
                std::uint8_t colour_type) {
    const std::size_t start = begin_chunk(out, "IHDR");
    put_u32(out, static_cast<std::uint32_t>(width));
    put_u32(out, static_cast<std::uint32_t>(height));
    // Deflate, the one filter method, no interlacing.
    out.insert(out.end(), {bit_depth, colour_type, 0, 0, 0});
    end_chunk(out, start);
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

// `rows` are the image data before compression: each row its filter byte
// and its pixels.
void put_image_data(Bytes& out, const Bytes& rows) {
    const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
        libdeflate_alloc_compressor(COMPRESSION_LEVEL));
    if (!compressor) {
        throw HostError("cannot encode a PNG: out of memory");
    }
    // The stream goes to a buffer of its bound left unfilled, so that only
    // the pages it is written to are ever touched: a flat picture's stream
    // is a tenth of its bound.
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), rows.size());
    const std::unique_ptr<std::uint8_t[]> stream(new std::uint8_t[bound]);
    const std::size_t size =
        libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(), stream.get(), bound);
    if (size == 0) {
        throw HostError("cannot encode a PNG: the image data did not fit its bound");
    }
    const std::size_t start = begin_chunk(out, "IDAT");
    out.insert(out.end(), stream.get(), stream.get() + size);
    end_chunk(out, start);
}

Bytes start_file(std::size_t rows_size) {
    Bytes out;
    out.reserve(rows_size / 4 + 1024);
    out.insert(out.end(), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    return out;
}

void end_file(Bytes& out) {
    end_chunk(out, begin_chunk(out, "IEND"));
}

} // namespace

Bytes encode_packed_png(int width, int height, const Bytes& packed,
                        const std::array<Rgb8, 16>& palette) {
    const std::size_t row_bytes = (static_cast<std::size_t>(width) + 1) / 2;
    Bytes rows;
    rows.reserve((row_bytes + 1) * static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), packed.begin() + static_cast<std::ptrdiff_t>(y * row_bytes),
                    packed.begin() + static_cast<std::ptrdiff_t>((y + 1) * row_bytes));
    }
    Bytes out = start_file(rows.size());
    put_header(out, width, height, 4, COLOUR_TYPE_PALETTE);
    const std::size_t start = begin_chunk(out, "PLTE");
    for (const Rgb8& entry : palette) {
        out.insert(out.end(), {entry.r, entry.g, entry.b});
    }
    end_chunk(out, start);
    put_image_data(out, rows);
    end_file(out);
    return out;
}

Bytes encode_xrgb_png(int width, int height, const std::vector<std::uint32_t>& pixels) {
    Bytes rows;
    rows.reserve((static_cast<std::size_t>(width) * 3 + 1) * static_cast<std::size_t>(height));
    const std::uint32_t* pixel = pixels.data();
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < width; ++x, ++pixel) {
            rows.insert(rows.end(), {static_cast<std::uint8_t>(*pixel >> 16),
                                     static_cast<std::uint8_t>(*pixel >> 8),
                                     static_cast<std::uint8_t>(*pixel)});
        }
    }
    Bytes out = start_file(rows.size());
    put_header(out, width, height, 8, COLOUR_TYPE_RGB);
    put_image_data(out, rows);
    end_file(out);
    return out;
}

} // namespace host
