// Indexed Windows BMP files decoded by the host itself, so that a picture of
// at most 16 colour-table entries keeps its indices: 1, 4 or 8 bits a pixel,
// uncompressed or run-length encoded (RLE8, RLE4), bottom-up or top-down,
// with an info header of 40 bytes or more.
#pragma once

#include "host/file_io.h"
#include "host/image.h"

#include <optional>
#include <string>

namespace host {

// The indices and colour table of an indexed BMP whose table has at most
// 16 entries. Nothing for any other BMP (true colour, a larger table, an
// old-style header, another compression), which the general decoder takes.
// InputError naming `name` when the file is one of these but damaged: cut
// short, an offset outside the file, an index past the table, a picture
// larger than the host takes.
std::optional<Image> decode_indexed_bmp(const Bytes& file, const std::string& name);

} // namespace host
