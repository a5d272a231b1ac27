// A picture fitted to the screen while its rows are decoded, so that no
// copy of the whole picture is ever held: each row is added, as it comes,
// into the mean colour of the screen pixels it falls in, the stored pixel
// under the centre of each screen pixel is kept, and its distinct colours
// are counted up to 16. At the end the screen picture is made from
// whichever of these its colours call for, exactly as from the whole
// picture.
#pragma once

#include "host/image/picture.h"
#include "host/image/picture_rows.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace host {

// Where the picture lands on the screen: scaled to fit, keeping its
// aspect, centred.
struct Fit {
    int width;
    int height;
    int left;
    int top;
};

Fit fit_to_screen(int width, int height);

class ScreenFit : public PictureSink {
public:
    void begin(const PictureLayout& layout) override;
    void row(int y, const std::uint8_t* pixels) override;

    // The screen picture, once every row has come; the fit is used up. The
    // turning, fitting and quantising are noted on `notes`, one line each,
    // naming `name`.
    Picture finish(const std::string& name, std::ostream& notes);

    // The screen pixels of one axis of the fitted picture, each with the
    // stored pixels along the stored axis that feeds it: those it covers,
    // [first, last), and the one under its centre. In the order of the
    // stored axis, so that both rise.
    struct Span {
        int first;
        int last;
        int nearest;
        int target;
    };

private:
    static std::vector<Span> spans_of(int count, int size, bool mirrored);
    static bool one_each(const std::vector<Span>& spans);
    std::size_t target_of(const Span& across, const Span& along) const;
    void count_colours(const std::uint8_t* pixels);
    void add_to_means(int y, const std::uint8_t* pixels);
    void keep_samples(int y, const std::uint8_t* pixels);
    Picture from_samples();
    Picture from_few_colours() const;
    std::vector<std::uint8_t> means();
    Picture from_means();

    PictureLayout layout_;
    Turning turning_{};
    int shown_width_ = 0;
    int shown_height_ = 0;
    Fit fit_{};
    std::vector<Span> along_;  // fed by the stored x axis
    std::vector<Span> across_; // fed by the stored y axis
    // Sums of the colour components of the stored pixels in each screen
    // pixel, and of one stored row in each span along it.
    // Not kept when each screen pixel covers one stored pixel.
    std::vector<std::uint64_t> sums_;
    std::vector<std::uint64_t> row_sums_;
    // The stored pixel under the centre of each screen pixel.
    std::vector<std::uint8_t> samples_;
    bool samples_are_means_ = false;
    bool rows_kept_whole_ = false;
    // The picture's own colours as 0xRRGGBB, while there are at most 16.
    std::vector<std::uint32_t> colours_;
    bool many_colours_ = false;
};

} // namespace host
