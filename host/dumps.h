// The raw dumps of the machine's video state, as the script commands and
// the --dump-* options write them.
#pragma once

#include "host/file_io.h"
#include "machine/machine.h"

namespace host {

// The four planes in the order A800h, B000h, B800h, E000h: 4 x 32,000 bytes.
Bytes dump_planes(const pc98::Machine& machine);
// The 2,000 character words of the 80 x 25 text screen, then its 2,000
// attribute words, little-endian: 8,000 bytes.
Bytes dump_text(const pc98::Machine& machine);
// The 16 palette entries as last written: green, red, blue each, 48 bytes.
Bytes dump_palette(const pc98::Machine& machine);

} // namespace host
