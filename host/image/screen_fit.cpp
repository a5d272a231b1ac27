#include "host/image/screen_fit.h"

#include "host/image/quantise.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <stdexcept>

namespace host {
namespace {

// The stored pixels that screen pixel `target` of `count` covers, out of
// `size`: at least the one under it.
std::pair<int, int> source_span(int target, int count, int size) {
    const int first = static_cast<int>(std::int64_t{target} * size / count);
    const int last = static_cast<int>(std::int64_t{target + 1} * size / count);
    return {first, std::max(first + 1, last)};
}

// The stored pixel under the centre of screen pixel `target` of `count`.
int nearest_source(int target, int count, int size) {
    return static_cast<int>((2 * std::int64_t{target} + 1) * size / (2 * std::int64_t{count}));
}

pc98::Grb4 to_grb4(const Rgb8& colour) {
    return {to_4bit(colour.g), to_4bit(colour.r), to_4bit(colour.b)};
}

// A colour at 4-bit precision as one number, green first as the palette
// registers take it.
int grb_key(const std::uint8_t* rgb) {
    return to_4bit(rgb[1]) << 8 | to_4bit(rgb[0]) << 4 | to_4bit(rgb[2]);
}

// How light a colour looks: its luma with the weights of ITU-R BT.601
// (0.299 red, 0.587 green, 0.114 blue), in thousandths of a 4-bit step.
int lightness(const pc98::Grb4& colour) {
    return 299 * colour.red + 587 * colour.green + 114 * colour.blue;
}

// The `count` colours a picture uses, put in order of lightness: the
// darkest becomes colour 0, so that the margins around a fitted picture are
// dark, and the others end at colour 15, so that the program's default
// text colour is the lightest. The entries between are the darkest colour
// again. Equal lightness keeps the order the colours had. Only the pixels
// of the fitted picture are renumbered: the margins stay colour 0.
void order_by_lightness(Picture& picture, std::size_t count, const Fit& fit) {
    std::vector<std::size_t> darkest_first(count);
    for (std::size_t i = 0; i < count; ++i) {
        darkest_first[i] = i;
    }
    std::stable_sort(darkest_first.begin(), darkest_first.end(), [&](std::size_t a, std::size_t b) {
        return lightness(picture.palette[a]) < lightness(picture.palette[b]);
    });
    const std::array<pc98::Grb4, 16> before = picture.palette;
    std::array<std::uint8_t, 16> moved_to{};
    picture.palette.fill(before[darkest_first[0]]);
    for (std::size_t rank = 0; rank < count; ++rank) {
        const std::size_t slot = rank == 0 ? 0 : picture.palette.size() - count + rank;
        picture.palette[slot] = before[darkest_first[rank]];
        moved_to[darkest_first[rank]] = static_cast<std::uint8_t>(slot);
    }
    // A row at a time through its own pointer, the bounds in locals: a
    // byte stored may alias the vector's pointer or the fit, which would
    // be read again at every pixel.
    const int width = fit.width;
    for (int y = fit.top; y < fit.top + fit.height; ++y) {
        std::uint8_t* row = &picture.indices[static_cast<std::size_t>(y) * SCREEN_WIDTH + fit.left];
        for (int x = 0; x < width; ++x) {
            row[x] = moved_to[row[x]];
        }
    }
}

// The fitted picture's own pixels, `width` a row, onto the screen at
// their place, each through `index`.
template <typename Index> void place_on_screen(Picture& picture, const Fit& fit, Index index) {
    std::size_t i = 0;
    for (int y = 0; y < fit.height; ++y) {
        std::uint8_t* row = &picture.indices[static_cast<std::size_t>(fit.top + y) * SCREEN_WIDTH];
        for (int x = fit.left; x < fit.left + fit.width; ++x) {
            row[x] = index(i++);
        }
    }
}

// The fitted picture's indices, `width` a row, at their place on the
// screen. Those of a picture that fills the screen become the screen's,
// rather than be copied into a screen of fresh pages.
Picture on_screen(std::vector<std::uint8_t> fitted, const Fit& fit) {
    if (fit.width == SCREEN_WIDTH && fit.height == SCREEN_HEIGHT) {
        return Picture{.indices = std::move(fitted)};
    }
    Picture picture;
    for (int y = 0; y < fit.height; ++y) {
        std::copy_n(
            &fitted[static_cast<std::size_t>(y) * fit.width], fit.width,
            &picture.indices[static_cast<std::size_t>(fit.top + y) * SCREEN_WIDTH + fit.left]);
    }
    return picture;
}

// The stored pixel under the centre of each span along a row, to the
// fitted pixel `step` apart that it stands for.
template <std::size_t Bytes>
void copy_samples(const std::vector<ScreenFit::Span>& along, const std::uint8_t* pixels,
                  std::uint8_t* to, std::size_t step) {
    for (const ScreenFit::Span& span : along) {
        const std::uint8_t* from = pixels + static_cast<std::size_t>(span.nearest) * Bytes;
        std::uint8_t* sample = to + static_cast<std::size_t>(span.target) * step * Bytes;
        for (std::size_t b = 0; b < Bytes; ++b) {
            sample[b] = from[b];
        }
    }
}

} // namespace

Fit fit_to_screen(int width, int height) {
    Fit fit{SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0};
    // In 64 bits: a long has 32 on the page.
    const std::int64_t wide = width;
    const std::int64_t high = height;
    if (wide * SCREEN_HEIGHT >= high * SCREEN_WIDTH) {
        fit.height =
            static_cast<int>(std::max<std::int64_t>(1, (high * SCREEN_WIDTH + wide / 2) / wide));
    } else {
        fit.width =
            static_cast<int>(std::max<std::int64_t>(1, (wide * SCREEN_HEIGHT + high / 2) / high));
    }
    fit.left = (SCREEN_WIDTH - fit.width) / 2;
    fit.top = (SCREEN_HEIGHT - fit.height) / 2;
    return fit;
}

std::vector<ScreenFit::Span> ScreenFit::spans_of(int count, int size, bool mirrored) {
    std::vector<Span> spans;
    for (int t = 0; t < count; ++t) {
        const auto [first, last] = source_span(t, count, size);
        const int nearest = nearest_source(t, count, size);
        spans.push_back(mirrored ? Span{size - last, size - first, size - 1 - nearest, t}
                                 : Span{first, last, nearest, t});
    }
    if (mirrored) {
        std::reverse(spans.begin(), spans.end());
    }
    return spans;
}

bool ScreenFit::one_each(const std::vector<Span>& spans) {
    return std::all_of(spans.begin(), spans.end(),
                       [](const Span& span) { return span.last - span.first == 1; });
}

void ScreenFit::begin(const PictureLayout& layout) {
    if (layout.palette.size() > MAX_KEPT_PALETTE) {
        throw std::logic_error("an indexed picture of more than 16 colours reached the screen");
    }
    layout_ = layout;
    turning_ = turning_of(layout.turn);
    shown_width_ = turning_.swap ? layout.height : layout.width;
    shown_height_ = turning_.swap ? layout.width : layout.height;
    fit_ = fit_to_screen(shown_width_, shown_height_);
    along_ = spans_of(turning_.swap ? fit_.height : fit_.width, layout.width, turning_.mirror_x);
    across_ = spans_of(turning_.swap ? fit_.width : fit_.height, layout.height, turning_.mirror_y);
    const std::size_t targets = static_cast<std::size_t>(fit_.width) * fit_.height;
    samples_.assign(targets * layout.pixel_bytes(), 0);
    // At the screen's size or larger, each screen pixel covers one stored
    // pixel, the one under its centre, and its mean is that pixel.
    samples_are_means_ = one_each(along_) && one_each(across_);
    // A row of the screen's width, neither turned nor mirrored, is its own
    // row of samples.
    rows_kept_whole_ = !turning_.swap && !turning_.mirror_x &&
                       along_.size() == static_cast<std::size_t>(layout.width) && one_each(along_);
    sums_.clear();
    row_sums_.clear();
    if (!layout.indexed() && !samples_are_means_) {
        sums_.assign(targets * 3, 0);
        row_sums_.assign(along_.size() * 3, 0);
    }
    colours_.clear();
    many_colours_ = false;
}

std::size_t ScreenFit::target_of(const Span& across, const Span& along) const {
    const int x = turning_.swap ? across.target : along.target;
    const int y = turning_.swap ? along.target : across.target;
    return static_cast<std::size_t>(y) * fit_.width + x;
}

void ScreenFit::row(int y, const std::uint8_t* pixels) {
    if (!layout_.indexed()) {
        if (!many_colours_) {
            count_colours(pixels);
        }
        if (!samples_are_means_) {
            add_to_means(y, pixels);
        }
    }
    keep_samples(y, pixels);
}

void ScreenFit::count_colours(const std::uint8_t* pixels) {
    std::uint32_t last = 0xFFFFFFFF;
    for (int x = 0; x < layout_.width; ++x, pixels += 3) {
        const std::uint32_t colour = static_cast<std::uint32_t>(pixels[0]) << 16 |
                                     static_cast<std::uint32_t>(pixels[1]) << 8 | pixels[2];
        if (colour == last ||
            std::find(colours_.begin(), colours_.end(), colour) != colours_.end()) {
            last = colour;
            continue;
        }
        if (colours_.size() == 16) {
            many_colours_ = true;
            colours_.clear();
            return;
        }
        colours_.push_back(colour);
        last = colour;
    }
}

void ScreenFit::add_to_means(int y, const std::uint8_t* pixels) {
    auto across = std::partition_point(across_.begin(), across_.end(),
                                       [y](const Span& span) { return span.last <= y; });
    for (std::size_t i = 0; i < along_.size(); ++i) {
        std::uint64_t sum[3] = {0, 0, 0};
        for (int x = along_[i].first; x < along_[i].last; ++x) {
            const std::uint8_t* p = pixels + static_cast<std::size_t>(x) * 3;
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
        }
        std::copy_n(sum, 3, &row_sums_[i * 3]);
    }
    for (; across != across_.end() && across->first <= y; ++across) {
        for (std::size_t i = 0; i < along_.size(); ++i) {
            std::uint64_t* sum = &sums_[target_of(*across, along_[i]) * 3];
            for (int c = 0; c < 3; ++c) {
                sum[c] += row_sums_[i * 3 + c];
            }
        }
    }
}

void ScreenFit::keep_samples(int y, const std::uint8_t* pixels) {
    auto across = std::partition_point(across_.begin(), across_.end(),
                                       [y](const Span& span) { return span.nearest < y; });
    for (; across != across_.end() && across->nearest == y; ++across) {
        // The fitted picture's pixels this row feeds: a row of it, or a
        // column when the picture is turned a quarter.
        const std::size_t first = target_of(*across, Span{0, 0, 0, 0});
        const std::size_t step = turning_.swap ? static_cast<std::size_t>(fit_.width) : 1;
        if (rows_kept_whole_) {
            std::copy_n(pixels, along_.size() * layout_.pixel_bytes(),
                        &samples_[first * layout_.pixel_bytes()]);
        } else if (layout_.indexed()) {
            copy_samples<1>(along_, pixels, &samples_[first], step);
        } else {
            copy_samples<3>(along_, pixels, &samples_[first * 3], step);
        }
    }
}

Picture ScreenFit::from_samples() {
    Picture picture = on_screen(std::move(samples_), fit_);
    for (std::size_t i = 0; i < layout_.palette.size(); ++i) {
        picture.palette[i] = to_grb4(layout_.palette[i]);
    }
    return picture;
}

// The picture's own colours at 4-bit precision, in rising order of their
// numbers, each screen pixel the colour under its centre. The colours are
// counted before rounding: the 256 levels of a grey photo would round to
// 16 bands, and it is dithered instead.
Picture ScreenFit::from_few_colours() const {
    std::bitset<4096> seen;
    for (const std::uint32_t colour : colours_) {
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(colour >> 16),
                                     static_cast<std::uint8_t>(colour >> 8),
                                     static_cast<std::uint8_t>(colour)};
        seen[static_cast<std::size_t>(grb_key(rgb))] = true;
    }
    Picture picture;
    std::array<std::uint8_t, 4096> index_of_key{};
    std::size_t count = 0;
    for (int key = 0; key < 4096; ++key) {
        if (seen[static_cast<std::size_t>(key)]) {
            picture.palette[count] = {static_cast<std::uint8_t>(key >> 8),
                                      static_cast<std::uint8_t>((key >> 4) & 15),
                                      static_cast<std::uint8_t>(key & 15)};
            index_of_key[static_cast<std::size_t>(key)] = static_cast<std::uint8_t>(count++);
        }
    }
    place_on_screen(picture, fit_,
                    [&](std::size_t i) { return index_of_key[grb_key(&samples_[i * 3])]; });
    order_by_lightness(picture, count, fit_);
    return picture;
}

// The mean of the stored pixels each screen pixel covers. Samples that
// are the means already are handed on, not copied.
std::vector<std::uint8_t> ScreenFit::means() {
    if (samples_are_means_) {
        return std::move(samples_);
    }
    std::vector<int> columns(static_cast<std::size_t>(fit_.width));
    std::vector<int> rows(static_cast<std::size_t>(fit_.height));
    for (const Span& span : along_) {
        (turning_.swap ? rows : columns)[static_cast<std::size_t>(span.target)] =
            span.last - span.first;
    }
    for (const Span& span : across_) {
        (turning_.swap ? columns : rows)[static_cast<std::size_t>(span.target)] =
            span.last - span.first;
    }
    std::vector<std::uint8_t> means(sums_.size());
    std::size_t i = 0;
    for (const int row : rows) {
        for (const int column : columns) {
            const std::uint64_t n = static_cast<std::uint64_t>(column) * row;
            for (int c = 0; c < 3; ++c, ++i) {
                means[i] = static_cast<std::uint8_t>((sums_[i] + n / 2) / n);
            }
        }
    }
    return means;
}

// The means quantised.
Picture ScreenFit::from_means() {
    Quantised quantised = quantise_16(fit_.width, fit_.height, means());
    Picture picture = on_screen(std::move(quantised.indices), fit_);
    for (std::size_t i = 0; i < quantised.palette.size(); ++i) {
        picture.palette[i] = to_grb4(quantised.palette[i]);
    }
    order_by_lightness(picture, quantised.count, fit_);
    return picture;
}

Picture ScreenFit::finish(const std::string& name, std::ostream& notes) {
    if (layout_.orientation != UPRIGHT) {
        notes << "mojistamp: " << name << ": " << turning_words(layout_.orientation) << ", as its "
              << layout_.orientation_tag << " orientation says\n";
    }
    if (shown_width_ != SCREEN_WIDTH || shown_height_ != SCREEN_HEIGHT) {
        notes << "mojistamp: " << name << ": " << shown_width_ << " x " << shown_height_
              << " fitted to 640 x 400 as " << fit_.width << " x " << fit_.height
              << ", the rest colour 0\n";
    }
    if (layout_.indexed()) {
        return from_samples();
    }
    if (!many_colours_) {
        return from_few_colours();
    }
    notes << "mojistamp: " << name
          << ": more than 16 colours, quantised to 16 with dithering, "
             "colour 0 black and colour 15 white\n";
    return from_means();
}

} // namespace host
