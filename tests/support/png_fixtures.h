// PNG files made and read by the tests with libpng's own calls, apart from
// the host's PNG code, so that a fault there cannot hide itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct Colour {
    std::uint8_t r, g, b;
};

// An indexed PNG: one index a pixel, `bit_depth` 1, 2, 4 or 8. Indices past
// the palette are written as they are.
Bytes indexed_png(int width, int height, const std::vector<std::uint8_t>& indices,
                  const std::vector<Colour>& palette, int bit_depth = 8);
// An 8-bit RGB PNG from RGB triples, its rows stored in order or in
// Adam7's seven passes.
Bytes rgb_png(int width, int height, const std::vector<std::uint8_t>& rgb, bool interlaced = false);

// Every row of a file with one filter type, 0 (none) to 4 (Paeth); or
// each row with the one libpng finds best; or libpng's own default.
inline constexpr int ANY_FILTER = -1;
inline constexpr int DEFAULT_FILTER = -2;

struct PngShape {
    int width = 1;
    int height = 1;
    int colour_type = 2; // as the file holds it: 2 RGB, 3 indexed, 6 RGBA, 0 and 4 grey
    int bit_depth = 8;
    int filter = ANY_FILTER;
    std::vector<Colour> palette;
};
// A PNG of `samples`, one value a sample in the file's order (an index, or
// R, G, B and alpha), not interlaced.
Bytes png_file(const PngShape& shape, const std::vector<std::uint8_t>& samples);

struct ReadPng {
    int width = 0;
    int height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    std::vector<Colour> palette;
    std::vector<std::uint8_t> pixels; // indices, or RGB triples
};
// Empty width when the file cannot be read as a PNG.
ReadPng read_png(const Bytes& file);

Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& bytes);

} // namespace fixtures
