#include "host/image/png_io.h"

#include "host/base/error.h"
#include "host/image/png_direct.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// What the read routines share with libpng's callbacks. It lives in the
// caller's frame, so libpng's error jump never skips its destructor.
struct PngRead {
    const Bytes* file = nullptr;
    std::size_t position = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string error;
    std::string warning; // the first that says the picture is damaged
    // The largest block libpng may take: what a chunk holds, at most the
    // file or libpng's own default limit on a chunk, 8,000,000 bytes, and
    // room for its own state and zlib's; from the image data on, or the
    // rows' buffers, at most 8 bytes a pixel of a row.
    std::size_t most_allocated = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    int channels = 0;  // 1: palette indices, 3: RGB, 4: RGBA
    int bit_depth = 8; // of palette indices: 1, 2, 4 or 8, packed as the file packs them
    std::size_t row_bytes = 0;
    std::vector<Rgb8> palette;
    Bytes rows; // the whole picture, for an interlaced file only

    ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
};

void read_data(png_structp png, png_bytep out, png_size_t count) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (read->file->size() - read->position < count) {
        png_error(png, "the PNG file ends before its last chunk");
    }
    std::memcpy(out, read->file->data() + read->position, count);
    read->position += count;
}

// libpng allocates the length a text chunk declares before it reads the
// chunk, past its own limit on a chunk, so that a file of a few bytes
// whose chunk claims 2 GB would take them; a block past the limit is
// refused, which libpng takes as being out of memory for that chunk.
png_voidp allocate(png_structp png, png_alloc_size_t size) {
    const auto* read = static_cast<const PngRead*>(png_get_mem_ptr(png));
    return size <= read->most_allocated ? std::malloc(size) : nullptr;
}

void release(png_structp, png_voidp block) {
    std::free(block);
}

void on_error(png_structp png, png_const_charp message) {
    static_cast<PngRead*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

// The chunks whose content the picture is made from. libpng names the
// chunk a warning is about before its words ("IDAT: Too much image
// data"); one about another chunk (a colour profile, text, a time) changes
// no pixel and passes, and so does its own complaint about a misplaced or
// repeated one of those.
bool about_the_pixels(const char* message) {
    for (const char* chunk : {"IHDR: ", "PLTE: ", "tRNS: ", "IDAT: ", "IEND: "}) {
        if (std::strncmp(message, chunk, 6) == 0) {
            return true;
        }
    }
    return !(std::strlen(message) > 6 && message[4] == ':' && message[5] == ' ');
}

// libpng warns, rather than stops, when the image data holds more than
// the picture or fails its checksum: the file is damaged, and refused.
void on_warning(png_structp png, png_const_charp message) {
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    if (read->warning.empty() && about_the_pixels(message)) {
        read->warning = message;
    }
}

// Asks libpng for palette indices as the file packs them (a palette of at
// most 16 entries) or for 8-bit RGB with or without alpha. The indices are
// unpacked here, a byte at a time through a table, rather than by libpng's
// packing transform, which goes pixel by pixel.
void choose_transforms(png_structp png, png_infop info, PngRead& read) {
    const int colour_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    png_colorp entries = nullptr;
    int count = 0;
    if (colour_type == PNG_COLOR_TYPE_PALETTE &&
        png_get_PLTE(png, info, &entries, &count) == PNG_INFO_PLTE &&
        static_cast<std::size_t>(count) <= MAX_KEPT_PALETTE) {
        for (int i = 0; i < count; ++i) {
            read.palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
        }
        read.bit_depth = bit_depth;
        return;
    }
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colour_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    png_set_strip_16(png);
}

// libpng reports errors by a long jump back into the function that set
// the jump point; these functions keep nothing in locals across a libpng
// call, and everything that owns memory lives in `read`.
bool read_header(PngRead& read) {
    if (setjmp(png_jmpbuf(read.png))) {
        return false;
    }
    png_set_read_fn(read.png, &read, read_data);
    // libpng's own limits of a million rows and columns would refuse
    // pictures the host takes (2,000,000 x 40, say); the host's rule is
    // applied to the size it reads here instead, in its own words.
    png_set_user_limits(read.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // A chunk that fails its check is damaged, whatever it holds.
    png_set_crc_action(read.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    // Only the chunks the pixels are made of are read (IHDR, PLTE, tRNS,
    // IDAT, IEND); every other one is passed over once its CRC is checked,
    // as none of the transforms asked for reads it. A picture is then never
    // refused for what it says beside its pixels: a camera's time stamp with
    // the clock unset ("Ignoring invalid time value"), or text that inflates
    // past what the reading may allocate ("Insufficient memory to store
    // text").
    png_set_keep_unknown_chunks(read.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(read.png, read.info);
    read.width = static_cast<int>(png_get_image_width(read.png, read.info));
    read.height = static_cast<int>(png_get_image_height(read.png, read.info));
    read.interlaced = png_get_interlace_type(read.png, read.info) != PNG_INTERLACE_NONE;
    return true;
}

bool prepare_rows(PngRead& read) {
    if (setjmp(png_jmpbuf(read.png))) {
        return false;
    }
    choose_transforms(read.png, read.info, read);
    png_set_interlace_handling(read.png);
    png_read_update_info(read.png, read.info);
    read.channels = png_get_channels(read.png, read.info);
    read.row_bytes = png_get_rowbytes(read.png, read.info);
    return true;
}

// An interlaced file shows its rows only once every pass has been read,
// so its rows are held whole, at most 4 bytes a pixel.
bool read_interlaced(PngRead& read, std::vector<png_bytep>& row_pointers) {
    if (setjmp(png_jmpbuf(read.png))) {
        return false;
    }
    png_read_image(read.png, row_pointers.data());
    return true;
}

bool read_row(PngRead& read, png_bytep row) {
    if (setjmp(png_jmpbuf(read.png))) {
        return false;
    }
    png_read_row(read.png, row, nullptr);
    return true;
}

// The chunks after the image, up to the end chunk: a file cut there is cut.
bool read_end(PngRead& read) {
    if (setjmp(png_jmpbuf(read.png))) {
        return false;
    }
    png_read_end(read.png, nullptr);
    return true;
}

// The indices of `per_byte` pixels packed in each byte, the leftmost in the
// high bits, as eight bytes.
std::array<std::uint64_t, 256> unpacking_table(int bit_depth) {
    const int per_byte = 8 / bit_depth;
    const unsigned mask = (1u << bit_depth) - 1;
    std::array<std::uint64_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        for (int k = 0; k < per_byte; ++k) {
            const unsigned index = (value >> (8 - bit_depth * (k + 1))) & mask;
            table[value] |= std::uint64_t{index} << (8 * k);
        }
    }
    return table;
}

// How the rows come, from libpng or from the host's own reading: palette
// indices packed as the file packs them, RGB or RGBA.
struct RowForm {
    int width = 0;
    int channels = 0;
    int bit_depth = 8;
    std::size_t row_bytes = 0;
};

// One row as it comes turned into what the host hands on: one index a
// pixel, or RGB.
class RowMaker {
public:
    explicit RowMaker(const RowForm& form)
        : form_(form), table_(unpacking_table(form.channels == 1 ? form.bit_depth : 8)),
          // Each byte's eight table bytes are stored whole and the next
          // byte's overwrite those past its pixels: room for the last
          // store's spare.
          out_(static_cast<std::size_t>(form.width) * (form.channels == 1 ? 1 : 3) + 8) {}

    const std::uint8_t* make(const std::uint8_t* in) {
        if (form_.channels == 3) {
            return in;
        }
        if (form_.channels == 4) {
            for (std::size_t i = 0; i < static_cast<std::size_t>(form_.width); ++i) {
                for (int c = 0; c < 3; ++c) {
                    out_[i * 3 + c] = over_black(in[i * 4 + c], in[i * 4 + 3]);
                }
            }
            return out_.data();
        }
        if (form_.bit_depth == 8) {
            return in;
        }
        const std::size_t per_byte = 8 / static_cast<std::size_t>(form_.bit_depth);
        for (std::size_t b = 0; b < form_.row_bytes; ++b) {
            std::memcpy(&out_[b * per_byte], &table_[in[b]], 8);
        }
        return out_.data();
    }

private:
    RowForm form_;
    std::array<std::uint64_t, 256> table_;
    Bytes out_;
};

[[noreturn]] void refuse(const PngRead& read, PictureRows& rows) {
    std::string words = "cannot decode the picture: ";
    words.append(read.error.empty() ? read.warning : read.error);
    // libpng says why it finds the header wrong in a warning before its
    // error, which only says that it is.
    if (!read.error.empty() && !read.warning.empty() && read.warning != read.error) {
        words.append(" (").append(read.warning).append(")");
    }
    throw InputError(rows.name(), 0, words);
}

// libpng refuses a header of no rows or columns as invalid; the host says
// so in the words it uses for every kind of picture.
void refuse_no_pixels(const PngRead& read, PictureRows& rows) {
    for (const char* side : {"width", "height"}) {
        std::string zero = "Image ";
        if (read.warning == zero.append(side).append(" is zero in IHDR")) {
            std::string words = "the picture has no pixels (its ";
            throw InputError(rows.name(), 0, words.append(side).append(" is 0)"));
        }
    }
}

// The picture's layout handed on, and the maker of its rows.
RowMaker begin_rows(PictureRows& rows, const RowForm& form, int height,
                    const std::vector<Rgb8>& palette) {
    PictureLayout layout;
    layout.width = form.width;
    layout.height = height;
    layout.palette = palette;
    rows.begin(layout);
    return RowMaker(form);
}

// A picture the host read itself, handed on as libpng's would be.
void hand_on_direct(const DirectPng& png, PictureRows& rows) {
    RowMaker maker = begin_rows(rows, {png.width, png.channels, png.bit_depth, png.row_bytes},
                                png.height, png.palette);
    for (int y = 0; y < png.height; ++y) {
        rows.row(y, maker.make(png.row(y)));
    }
}

} // namespace

void decode_png(const Bytes& file, PictureRows& rows) {
    if (const std::optional<DirectPng> png = read_png_directly(file)) {
        hand_on_direct(*png, rows);
    } else {
        decode_png_by_libpng(file, rows);
    }
}

void decode_png_by_libpng(const Bytes& file, PictureRows& rows) {
    PngRead read;
    read.file = &file;
    read.most_allocated = std::max<std::size_t>(file.size(), 8'000'000) + 256 * 1024;
    read.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &read, on_error, on_warning, &read,
                                        allocate, release);
    read.info = read.png ? png_create_info_struct(read.png) : nullptr;
    if (!read.info) {
        throw HostError("out of memory for libpng");
    }
    if (!read_header(read) || !read.warning.empty()) {
        refuse_no_pixels(read, rows);
        refuse(read, rows);
    }
    rows.check_size(read.width, read.height);
    read.most_allocated += (static_cast<std::size_t>(read.width) + 8) * 8 * 2;
    if (!prepare_rows(read)) {
        refuse(read, rows);
    }
    RowMaker maker = begin_rows(rows, {read.width, read.channels, read.bit_depth, read.row_bytes},
                                read.height, read.palette);
    const auto height = static_cast<std::size_t>(read.height);
    if (read.interlaced) {
        read.rows.resize(read.row_bytes * height);
        std::vector<png_bytep> row_pointers(height);
        for (std::size_t y = 0; y < height; ++y) {
            row_pointers[y] = read.rows.data() + y * read.row_bytes;
        }
        if (!read_interlaced(read, row_pointers) || !read.warning.empty()) {
            refuse(read, rows);
        }
        for (std::size_t y = 0; y < height; ++y) {
            rows.row(static_cast<int>(y), maker.make(row_pointers[y]));
        }
    } else {
        Bytes row(read.row_bytes);
        for (std::size_t y = 0; y < height; ++y) {
            if (!read_row(read, row.data()) || !read.warning.empty()) {
                refuse(read, rows);
            }
            rows.row(static_cast<int>(y), maker.make(row.data()));
        }
    }
    if (!read_end(read) || !read.warning.empty()) {
        refuse(read, rows);
    }
}

} // namespace host
