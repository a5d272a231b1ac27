#include "host/picture.h"

#include "host/picture_file.h"
#include "host/png_io.h"
#include "host/quantise.h"

#include <algorithm>
#include <bitset>

namespace host {
namespace {

// Where the image lands on the screen: scaled to fit, keeping its aspect,
// centred.
struct Fit {
    int width;
    int height;
    int left;
    int top;
};

Fit fit_to_screen(int width, int height) {
    Fit fit{SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0};
    if (static_cast<long>(width) * SCREEN_HEIGHT >= static_cast<long>(height) * SCREEN_WIDTH) {
        fit.height = static_cast<int>(
            std::max(1L, (static_cast<long>(height) * SCREEN_WIDTH + width / 2) / width));
    } else {
        fit.width = static_cast<int>(
            std::max(1L, (static_cast<long>(width) * SCREEN_HEIGHT + height / 2) / height));
    }
    fit.left = (SCREEN_WIDTH - fit.width) / 2;
    fit.top = (SCREEN_HEIGHT - fit.height) / 2;
    return fit;
}

// The source pixels that screen pixel `target` of `count` covers, out of
// `size`: at least the one under it.
std::pair<int, int> source_span(int target, int count, int size) {
    const int first = static_cast<int>(static_cast<long>(target) * size / count);
    const int last = static_cast<int>(static_cast<long>(target + 1) * size / count);
    return {first, std::max(first + 1, last)};
}

// The source pixel under the centre of screen pixel `target` of `count`.
int nearest_source(int target, int count, int size) {
    return static_cast<int>((2L * target + 1) * size / (2L * count));
}

// Nearest-neighbour: every pixel keeps a colour that is in the image.
template <typename Pixel>
void place_nearest(const Image& image, const Fit& fit, Picture& picture, Pixel index_of) {
    for (int y = 0; y < fit.height; ++y) {
        const int sy = nearest_source(y, fit.height, image.height);
        for (int x = 0; x < fit.width; ++x) {
            const int sx = nearest_source(x, fit.width, image.width);
            const std::size_t source = static_cast<std::size_t>(sy) * image.width + sx;
            picture.indices[static_cast<std::size_t>(fit.top + y) * SCREEN_WIDTH + fit.left + x] =
                index_of(source);
        }
    }
}

// The mean of the source pixels each screen pixel covers, as RGB.
std::vector<std::uint8_t> scale_by_area(const Image& image, const Fit& fit) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(fit.width) * fit.height * 3);
    for (int y = 0; y < fit.height; ++y) {
        const auto [y0, y1] = source_span(y, fit.height, image.height);
        for (int x = 0; x < fit.width; ++x) {
            const auto [x0, x1] = source_span(x, fit.width, image.width);
            std::uint64_t sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p =
                        &image.pixels[(static_cast<std::size_t>(sy) * image.width + sx) * 3];
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += p[c];
                    }
                }
            }
            const std::uint64_t n = static_cast<std::uint64_t>(y1 - y0) * (x1 - x0);
            for (int c = 0; c < 3; ++c) {
                rgb[(static_cast<std::size_t>(y) * fit.width + x) * 3 + c] =
                    static_cast<std::uint8_t>((sum[c] + n / 2) / n);
            }
        }
    }
    return rgb;
}

pc98::Grb4 to_grb4(const Rgb8& colour) {
    return {to_4bit(colour.g), to_4bit(colour.r), to_4bit(colour.b)};
}

// A colour at 4-bit precision as one number, green first as the palette
// registers take it.
int grb_key(const std::uint8_t* rgb) {
    return to_4bit(rgb[1]) << 8 | to_4bit(rgb[0]) << 4 | to_4bit(rgb[2]);
}

Picture from_indexed(const Image& image, const Fit& fit) {
    Picture picture;
    for (std::size_t i = 0; i < image.palette.size(); ++i) {
        picture.palette[i] = to_grb4(image.palette[i]);
    }
    place_nearest(image, fit, picture, [&](std::size_t i) { return image.pixels[i]; });
    return picture;
}

// The distinct colours of an RGB image at 4-bit precision, in rising
// order, or nothing when there are more than 16.
std::vector<int> few_colours(const Image& image) {
    std::bitset<4096> seen;
    std::size_t count = 0;
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        const int key = grb_key(&image.pixels[i]);
        if (!seen[key]) {
            seen[key] = true;
            if (++count > 16) {
                return {};
            }
        }
    }
    std::vector<int> colours;
    for (int key = 0; key < 4096; ++key) {
        if (seen[key]) {
            colours.push_back(key);
        }
    }
    return colours;
}

Picture from_few_colours(const Image& image, const Fit& fit, const std::vector<int>& colours) {
    Picture picture;
    std::array<std::uint8_t, 4096> index_of_key{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const int key = colours[i];
        picture.palette[i] = {static_cast<std::uint8_t>(key >> 8),
                              static_cast<std::uint8_t>((key >> 4) & 15),
                              static_cast<std::uint8_t>(key & 15)};
        index_of_key[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(i);
    }
    place_nearest(image, fit, picture,
                  [&](std::size_t i) { return index_of_key[grb_key(&image.pixels[i * 3])]; });
    return picture;
}

Picture from_many_colours(const Image& image, const Fit& fit) {
    const Quantised quantised = quantise_16(fit.width, fit.height, scale_by_area(image, fit));
    Picture picture;
    for (std::size_t i = 0; i < quantised.palette.size(); ++i) {
        picture.palette[i] = to_grb4(quantised.palette[i]);
    }
    for (int y = 0; y < fit.height; ++y) {
        std::copy_n(
            &quantised.indices[static_cast<std::size_t>(y) * fit.width], fit.width,
            &picture.indices[static_cast<std::size_t>(fit.top + y) * SCREEN_WIDTH + fit.left]);
    }
    return picture;
}

} // namespace

Picture picture_from_image(const Image& image, const std::string& name, std::ostream& notes) {
    const Fit fit = fit_to_screen(image.width, image.height);
    if (image.width != SCREEN_WIDTH || image.height != SCREEN_HEIGHT) {
        notes << "mojistamp: " << name << ": " << image.width << " x " << image.height
              << " fitted to 640 x 400 as " << fit.width << " x " << fit.height
              << ", the rest colour 0\n";
    }
    if (image.indexed()) {
        return from_indexed(image, fit);
    }
    const std::vector<int> colours = few_colours(image);
    if (!colours.empty()) {
        return from_few_colours(image, fit, colours);
    }
    notes << "mojistamp: " << name << ": more than 16 colours, quantised to 16 with dithering\n";
    return from_many_colours(image, fit);
}

Picture load_picture(const std::string& path, std::ostream& notes) {
    if (path == STANDARD_STREAM) {
        const std::string name = "standard input";
        return picture_from_image(
            decode_picture_file_quietly(read_standard_input(MAX_PICTURE_FILE_BYTES), name), name,
            notes);
    }
    return picture_from_image(
        decode_picture_file_quietly(read_file(path, MAX_PICTURE_FILE_BYTES), path), path, notes);
}

void install_picture(pc98::HostDoor& door, const Picture& picture) {
    door.set_picture(picture.indices, picture.palette);
}

Picture screen_picture(const pc98::HostDoor& door) {
    Picture picture;
    for (int plane = 0; plane < 4; ++plane) {
        const std::span<const std::uint8_t> bytes = door.plane(plane);
        for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                if (bytes[byte] & (0x80 >> bit)) {
                    picture.indices[byte * 8 + bit] |= static_cast<std::uint8_t>(1 << plane);
                }
            }
        }
    }
    picture.palette = door.palette();
    return picture;
}

Bytes encode_picture_png(const Picture& picture) {
    std::array<Rgb8, 16> palette;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const pc98::Grb4& entry = picture.palette[i];
        palette[i] = {to_8bit(entry.red), to_8bit(entry.green), to_8bit(entry.blue)};
    }
    return encode_indexed_png(SCREEN_WIDTH, SCREEN_HEIGHT, picture.indices, palette);
}

} // namespace host
