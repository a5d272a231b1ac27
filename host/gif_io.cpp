#include "host/gif_io.h"

#include "host/error.h"

#include <algorithm>
#include <array>

namespace host {
namespace {

constexpr std::uint8_t EXTENSION = 0x21;
constexpr std::uint8_t IMAGE_DESCRIPTOR = 0x2C;
constexpr std::uint8_t TRAILER = 0x3B;
constexpr std::uint8_t HAS_TABLE = 0x80;
constexpr std::uint8_t INTERLACED = 0x40;
// Codes are at most 12 bits: the string table never holds more than 4096.
constexpr int MAX_CODE_BITS = 12;
constexpr int TABLE_CODES = 1 << MAX_CODE_BITS;

// The file's bytes in order, every read checked against its end.
class ByteReader {
public:
    ByteReader(const Bytes& file, const std::string& name) : file_(file), name_(name) {}

    std::uint8_t byte() {
        if (at_ >= file_.size()) {
            throw InputError(name_, 0, "the GIF file ends too soon");
        }
        return file_[at_++];
    }

    int u16() {
        const int low = byte();
        return low | byte() << 8;
    }

    const std::uint8_t* take(std::size_t count) {
        if (file_.size() - at_ < count) {
            throw InputError(name_, 0, "the GIF file ends too soon");
        }
        const std::uint8_t* bytes = file_.data() + at_;
        at_ += count;
        return bytes;
    }

    // Data sub-blocks: a length byte, that many bytes, until length 0.
    Bytes sub_blocks() {
        Bytes data;
        while (const std::uint8_t length = byte()) {
            const std::uint8_t* bytes = take(length);
            data.insert(data.end(), bytes, bytes + length);
        }
        return data;
    }

private:
    const Bytes& file_;
    const std::string& name_;
    std::size_t at_ = 0;
};

// A colour table follows its descriptor when the flag in `packed` says so:
// 2^(n+1) entries of red, green, blue, n the low three bits.
std::vector<Rgb8> read_table(ByteReader& reader, std::uint8_t packed) {
    std::vector<Rgb8> table;
    if (packed & HAS_TABLE) {
        const std::size_t entries = std::size_t{2} << (packed & 7);
        const std::uint8_t* bytes = reader.take(entries * 3);
        for (std::size_t i = 0; i < entries; ++i) {
            table.push_back({bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]});
        }
    }
    return table;
}

// Codes packed into the byte stream from its lowest bit up.
class CodeReader {
public:
    explicit CodeReader(const Bytes& data) : data_(data) {}

    // The next code of `bits` bits, or -1 at the end of the data.
    int read(int bits) {
        if (data_.size() * 8 - at_ < static_cast<std::size_t>(bits)) {
            return -1;
        }
        int code = 0;
        for (int i = 0; i < bits; ++i, ++at_) {
            code |= (data_[at_ / 8] >> at_ % 8 & 1) << i;
        }
        return code;
    }

private:
    const Bytes& data_;
    std::size_t at_ = 0;
};

// The LZW string table: every code beyond the literals is an earlier
// code's string with one pixel more.
class LzwDecoder {
public:
    LzwDecoder(int min_bits, std::size_t count, const std::string& name)
        : clear_(1 << min_bits), min_bits_(min_bits), name_(name), out_(count) {
        for (int code = 0; code < clear_; ++code) {
            entries_[code] = {0, static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code),
                              1};
        }
        restart();
    }

    std::vector<std::uint8_t> decode(const Bytes& data) {
        CodeReader reader(data);
        const int end = clear_ + 1;
        while (written_ < out_.size()) {
            const int code = reader.read(bits_);
            if (code < 0 || code == end) {
                break;
            }
            if (code == clear_) {
                restart();
                continue;
            }
            take(code);
        }
        if (written_ < out_.size()) {
            throw InputError(name_, 0, "the GIF image data ends too soon");
        }
        return std::move(out_);
    }

private:
    struct Entry {
        std::uint16_t prefix;
        std::uint8_t last;
        std::uint8_t first;
        std::uint16_t length;
    };

    void restart() {
        next_ = clear_ + 2;
        bits_ = min_bits_ + 1;
        previous_ = -1;
    }

    // A code names a string in the table, or (the code one past the table)
    // the previous string with its own first pixel added; either way the
    // previous string plus this one's first pixel joins the table.
    void take(int code) {
        if (previous_ < 0 ? code >= clear_ : code > next_) {
            throw InputError(name_, 0, "the GIF image data holds a code not yet defined");
        }
        if (previous_ >= 0 && next_ < TABLE_CODES) {
            const Entry& before = entries_[previous_];
            const std::uint8_t added = code < next_ ? entries_[code].first : before.first;
            entries_[next_] = {static_cast<std::uint16_t>(previous_), added, before.first,
                               static_cast<std::uint16_t>(before.length + 1)};
            ++next_;
            if (next_ == 1 << bits_ && bits_ < MAX_CODE_BITS) {
                ++bits_;
            }
        }
        write(code);
        previous_ = code;
    }

    // The string is walked from its last pixel back; pixels past the
    // image's end are dropped.
    void write(int code) {
        std::size_t at = written_ + entries_[code].length;
        written_ = std::min(at, out_.size());
        for (int c = code;; c = entries_[c].prefix) {
            --at;
            if (at < out_.size()) {
                out_[at] = entries_[c].last;
            }
            if (c < clear_) {
                break;
            }
        }
    }

    const int clear_;
    const int min_bits_;
    const std::string& name_;
    std::array<Entry, TABLE_CODES> entries_{};
    int next_ = 0;
    int bits_ = 0;
    int previous_ = -1;
    std::vector<std::uint8_t> out_;
    std::size_t written_ = 0;
};

// The image's rows as stored: every 8th from 0, every 8th from 4, every
// 4th from 2, then every 2nd from 1 when interlaced; else top to bottom.
std::vector<int> row_order(int height, bool interlaced) {
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            rows.push_back(y);
        }
        return rows;
    }
    const std::pair<int, int> passes[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto& [start, step] : passes) {
        for (int y = start; y < height; y += step) {
            rows.push_back(y);
        }
    }
    return rows;
}

void skip_extensions(ByteReader& reader, const std::string& name) {
    for (;;) {
        const std::uint8_t introducer = reader.byte();
        if (introducer == IMAGE_DESCRIPTOR) {
            return;
        }
        if (introducer == TRAILER) {
            throw InputError(name, 0, "the GIF file holds no image");
        }
        if (introducer != EXTENSION) {
            throw InputError(name, 0, "the GIF file holds an unknown block");
        }
        reader.byte(); // the extension's label
        reader.sub_blocks();
    }
}

} // namespace

std::optional<Image> decode_indexed_gif(const Bytes& file, const std::string& name) {
    ByteReader reader(file, name);
    reader.take(6); // "GIF87a" or "GIF89a"
    Image image;
    image.width = reader.u16();
    image.height = reader.u16();
    const std::uint8_t screen_packed = reader.byte();
    const std::uint8_t background = reader.byte();
    reader.byte(); // pixel aspect ratio
    if (image.width == 0 || image.height == 0) {
        throw InputError(name, 0, "the GIF screen has no pixels");
    }
    if (image.width > MAX_PICTURE_SIDE || image.height > MAX_PICTURE_SIDE ||
        static_cast<long>(image.width) * image.height > MAX_PICTURE_PIXELS) {
        throw InputError(name, 0, "the picture is too large");
    }
    const std::vector<Rgb8> global = read_table(reader, screen_packed);

    skip_extensions(reader, name);
    const int left = reader.u16();
    const int top = reader.u16();
    const int width = reader.u16();
    const int height = reader.u16();
    const std::uint8_t packed = reader.byte();
    const std::vector<Rgb8> local = read_table(reader, packed);
    image.palette = local.empty() ? global : local;
    if (image.palette.empty() || image.palette.size() > MAX_KEPT_PALETTE) {
        return std::nullopt;
    }
    if (left + width > image.width || top + height > image.height) {
        throw InputError(name, 0, "the GIF image lies outside its screen");
    }
    const int min_bits = reader.byte();
    if (min_bits < 2 || min_bits > 8) {
        throw InputError(name, 0, "the GIF image has a bad code size");
    }
    const std::vector<std::uint8_t> indices =
        LzwDecoder(min_bits, static_cast<std::size_t>(width) * height, name)
            .decode(reader.sub_blocks());

    // The background index belongs to the global table; without one the
    // screen around the image is index 0.
    const std::uint8_t fill = global.empty() ? 0 : background;
    const bool covered = width == image.width && height == image.height;
    const auto past_table = [&](std::uint8_t index) { return index >= image.palette.size(); };
    if ((!covered && past_table(fill)) || std::any_of(indices.begin(), indices.end(), past_table)) {
        throw InputError(name, 0, "a pixel index is past the GIF colour table");
    }
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, fill);
    const std::vector<int> rows = row_order(height, packed & INTERLACED);
    for (int row = 0; row < height; ++row) {
        std::copy_n(indices.begin() + static_cast<long>(row) * width, width,
                    image.pixels.begin() + static_cast<long>(top + rows[row]) * image.width + left);
    }
    return image;
}

} // namespace host
