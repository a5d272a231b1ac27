// GIF files (87a and 89a) decoded by the host itself, so that a picture
// whose colour table has at most 16 entries keeps its indices. Only the
// first image of the file is read: the one a still-picture viewer shows.
#pragma once

#include "host/file_io.h"
#include "host/image.h"

#include <optional>
#include <string>

namespace host {

// The first image on its logical screen, as indices into the colour table
// that applies to it (its local one, else the global one), when that table
// has at most 16 entries. The screen around a smaller image takes the
// background index. Nothing when the table is larger or there is none,
// which the general decoder takes. InputError naming `name` when the file
// is damaged: cut short, a bad code stream, an index past the table, an
// image outside its screen, a screen larger than the host takes.
std::optional<Image> decode_indexed_gif(const Bytes& file, const std::string& name);

} // namespace host
