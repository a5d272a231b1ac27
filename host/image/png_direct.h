// The PNG files most pictures are, read by the host itself rather than by
// libpng, which reads them a row at a time through zlib and unfilters them
// byte by byte: here every chunk is walked and checked, the image data is
// inflated in one call by libdeflate and the rows unfiltered in place.
//
// It takes a file only where it can give exactly the layout and rows
// libpng's reading gives (png_io.cpp), and only a file libpng would take as
// it stands; on any doubt it takes nothing and the file goes to libpng,
// which takes or refuses it in its own words.
#pragma once

#include "host/base/file_io.h"
#include "host/image/image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace host {

// The most image data, filter bytes included, read whole: 1920 x 1080 in
// RGB, 1448 x 1448 in RGBA. A larger picture goes through libpng a row at a
// time, so that its memory stays that of a row.
inline constexpr std::size_t MOST_DIRECT_IMAGE_DATA = 8u << 20;

// A picture as libpng hands its rows on with the transforms the host asks
// of it: palette indices packed as the file packs them, RGB or RGBA.
struct DirectPng {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1: palette indices, 3: RGB, 4: RGBA
    int bit_depth = 8; // of palette indices: 1, 2, 4 or 8
    std::size_t row_bytes = 0;
    std::vector<Rgb8> palette; // for indices: at most MAX_KEPT_PALETTE entries
    Bytes data;                // each row after its filter byte, unfiltered

    const std::uint8_t* row(int y) const {
        return data.data() + static_cast<std::size_t>(y) * (row_bytes + 1) + 1;
    }
};

// The picture when `file` is a PNG read here: not interlaced, 8-bit RGB or
// RGBA, or indexed with a palette of at most MAX_KEPT_PALETTE entries, its
// image data at most MOST_DIRECT_IMAGE_DATA bytes, and every chunk sound;
// nothing otherwise.
std::optional<DirectPng> read_png_directly(const Bytes& file);

} // namespace host
