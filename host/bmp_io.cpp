#include "host/bmp_io.h"

#include "host/error.h"

#include <cstdlib>

namespace host {
namespace {

constexpr std::size_t FILE_HEADER_BYTES = 14;
// BITMAPINFOHEADER; the later headers (V4, V5) only add fields after it.
constexpr std::size_t INFO_HEADER_BYTES = 40;
constexpr std::size_t TABLE_ENTRY_BYTES = 4;

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;

// Little-endian fields at offsets the caller has checked lie in the file.
std::uint32_t u16_at(const Bytes& file, std::size_t at) {
    return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8);
}

std::uint32_t u32_at(const Bytes& file, std::size_t at) {
    return u16_at(file, at) | u16_at(file, at + 2) << 16;
}

std::int32_t s32_at(const Bytes& file, std::size_t at) {
    return static_cast<std::int32_t>(u32_at(file, at));
}

struct Layout {
    int width = 0;
    int height = 0;
    bool top_down = false;
    int bits = 0;
    std::uint32_t compression = BI_RGB;
    std::size_t table_at = 0;
    std::size_t pixels_at = 0;
};

// Throws for a damaged file; nothing for a kind of BMP decoded elsewhere.
std::optional<Layout> read_layout(const Bytes& file, const std::string& name,
                                  std::vector<Rgb8>& table) {
    if (file.size() < FILE_HEADER_BYTES + 4) {
        throw InputError(name, 0, "the file ends inside the BMP header");
    }
    const std::uint32_t info_bytes = u32_at(file, FILE_HEADER_BYTES);
    if (info_bytes < INFO_HEADER_BYTES) {
        return std::nullopt;
    }
    if (file.size() < FILE_HEADER_BYTES + INFO_HEADER_BYTES) {
        throw InputError(name, 0, "the file ends inside the BMP header");
    }
    Layout layout;
    layout.bits = static_cast<int>(u16_at(file, 28));
    layout.compression = u32_at(file, 30);
    const bool known_compression = layout.compression == BI_RGB ||
                                   (layout.compression == BI_RLE8 && layout.bits == 8) ||
                                   (layout.compression == BI_RLE4 && layout.bits == 4);
    if ((layout.bits != 1 && layout.bits != 4 && layout.bits != 8) || !known_compression) {
        return std::nullopt;
    }
    const std::uint32_t most_entries = 1u << layout.bits;
    const std::uint32_t used = u32_at(file, 46);
    const std::uint32_t entries = used == 0 ? most_entries : used;
    if (entries > most_entries || entries > MAX_KEPT_PALETTE) {
        return std::nullopt;
    }
    const std::int64_t width = s32_at(file, 18);
    const std::int64_t signed_height = s32_at(file, 22);
    layout.top_down = signed_height < 0;
    // Run-length encoded pictures are always stored bottom-up.
    if (layout.top_down && layout.compression != BI_RGB) {
        return std::nullopt;
    }
    const std::int64_t height = std::llabs(signed_height);
    if (width <= 0 || height == 0) {
        throw InputError(name, 0, "the BMP picture has no pixels");
    }
    if (width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE ||
        width * height > MAX_PICTURE_PIXELS) {
        throw InputError(name, 0, "the picture is too large");
    }
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);

    layout.table_at = FILE_HEADER_BYTES + info_bytes;
    if (layout.table_at > file.size() ||
        (file.size() - layout.table_at) / TABLE_ENTRY_BYTES < entries) {
        throw InputError(name, 0, "the BMP colour table runs past the end of the file");
    }
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t at = layout.table_at + i * TABLE_ENTRY_BYTES;
        table.push_back({file[at + 2], file[at + 1], file[at]}); // stored blue, green, red
    }
    layout.pixels_at = u32_at(file, 10);
    if (layout.pixels_at > file.size()) {
        throw InputError(name, 0, "the BMP pixels start past the end of the file");
    }
    return layout;
}

std::uint8_t checked_index(unsigned index, std::size_t entries, const std::string& name) {
    if (index >= entries) {
        throw InputError(name, 0,
                         "pixel index " + std::to_string(index) + " is past the colour table of " +
                             std::to_string(entries) + " entries");
    }
    return static_cast<std::uint8_t>(index);
}

// Rows of whole bytes, the leftmost pixel in the high bits, each row padded
// to a multiple of 4 bytes.
void read_uncompressed(const Bytes& file, const std::string& name, const Layout& layout,
                       Image& image) {
    const std::size_t stride = (static_cast<std::size_t>(layout.width) * layout.bits + 31) / 32 * 4;
    if ((file.size() - layout.pixels_at) / stride < static_cast<std::size_t>(layout.height)) {
        throw InputError(name, 0, "the file ends inside the BMP pixels");
    }
    const unsigned per_byte = 8 / static_cast<unsigned>(layout.bits);
    const unsigned mask = (1u << layout.bits) - 1;
    for (int row = 0; row < layout.height; ++row) {
        const std::uint8_t* bytes = file.data() + layout.pixels_at + row * stride;
        const int y = layout.top_down ? row : layout.height - 1 - row;
        std::uint8_t* out = image.pixels.data() + static_cast<std::size_t>(y) * layout.width;
        for (int x = 0; x < layout.width; ++x) {
            const unsigned shift = (per_byte - 1 - x % per_byte) * layout.bits;
            const unsigned index = bytes[x / per_byte] >> shift & mask;
            out[x] = checked_index(index, image.palette.size(), name);
        }
    }
}

// Run-length encoded pixels, rows from the bottom. A pair (count, value)
// repeats value count times (RLE4: its two nibbles in turn); count 0 is an
// escape: 0 ends the row, 1 ends the picture, 2 moves right and up by the
// next two bytes, and n >= 3 gives n literal pixels padded to a 16-bit
// boundary. Pixels never written are index 0; pixels past a row's end are
// dropped.
class RleReader {
public:
    RleReader(const Bytes& file, const std::string& name, const Layout& layout, Image& image)
        : file_(file), name_(name), layout_(layout), image_(image), at_(layout.pixels_at) {}

    void read() {
        while (y_ < layout_.height) {
            const std::uint8_t count = next();
            const std::uint8_t value = next();
            if (count > 0) {
                for (unsigned i = 0; i < count; ++i) {
                    put(layout_.bits == 8 ? value : nibble(value, i));
                }
                continue;
            }
            switch (value) {
            case 0:
                x_ = 0;
                ++y_;
                break;
            case 1: return;
            case 2:
                x_ += next();
                y_ += next();
                break;
            default: read_literals(value); break;
            }
        }
    }

private:
    static unsigned nibble(std::uint8_t byte, unsigned i) {
        return i % 2 == 0 ? byte >> 4 : byte & 15;
    }

    std::uint8_t next() {
        if (at_ >= file_.size()) {
            throw InputError(name_, 0, "the file ends inside the BMP pixels");
        }
        return file_[at_++];
    }

    void read_literals(unsigned count) {
        const unsigned bytes = layout_.bits == 8 ? count : (count + 1) / 2;
        std::uint8_t byte = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (layout_.bits == 8) {
                put(next());
            } else {
                if (i % 2 == 0) {
                    byte = next();
                }
                put(nibble(byte, i));
            }
        }
        if (bytes % 2 != 0) {
            next();
        }
    }

    void put(unsigned index) {
        const std::uint8_t checked = checked_index(index, image_.palette.size(), name_);
        if (x_ < layout_.width && y_ < layout_.height) {
            const std::size_t row = static_cast<std::size_t>(layout_.height - 1 - y_);
            image_.pixels[row * layout_.width + static_cast<std::size_t>(x_)] = checked;
        }
        ++x_;
    }

    const Bytes& file_;
    const std::string& name_;
    const Layout& layout_;
    Image& image_;
    std::size_t at_;
    // Counted from the bottom row; wide enough for any run of moves.
    std::int64_t x_ = 0;
    std::int64_t y_ = 0;
};

} // namespace

std::optional<Image> decode_indexed_bmp(const Bytes& file, const std::string& name) {
    Image image;
    const std::optional<Layout> layout = read_layout(file, name, image.palette);
    if (!layout) {
        return std::nullopt;
    }
    image.width = layout->width;
    image.height = layout->height;
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    if (layout->compression == BI_RGB) {
        read_uncompressed(file, name, *layout, image);
    } else {
        RleReader(file, name, *layout, image).read();
    }
    return image;
}

} // namespace host
