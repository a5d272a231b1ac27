// PNG files: pictures read through libpng, and the run's outputs written
// (png_write.cpp).
// The outputs carry no time stamp, so the same screen gives the same bytes.
#pragma once

#include "host/base/file_io.h"
#include "host/image/image.h"
#include "host/image/picture_rows.h"

#include <array>
#include <string>

namespace host {

// The picture, row by row: an indexed PNG with at most 16 palette entries
// keeps its indices; every other PNG becomes RGB, transparency composed
// over black. InputError when the bytes are no PNG libpng can decode, when
// libpng finds them damaged (a chunk failing its check, image data too
// long or too short), or when the size is past the rule.
// The common files (png_direct.h) are read by the host itself, the same
// rows as libpng's, and every other through libpng.
void decode_png(const Bytes& file, PictureRows& rows);
// The same through libpng alone, whatever the file.
void decode_png_by_libpng(const Bytes& file, PictureRows& rows);

// A 4-bit indexed PNG of 16 palette entries from indices packed as the
// file holds them: two pixels a byte, the left one in the high nibble,
// (width + 1) / 2 bytes a row.
Bytes encode_packed_png(int width, int height, const Bytes& packed,
                        const std::array<Rgb8, 16>& palette);
// An 8-bit RGB PNG from pixels held as 0x00RRGGBB words, as frames hold
// them.
Bytes encode_xrgb_png(int width, int height, const std::vector<std::uint32_t>& pixels);

} // namespace host
