// Draws the picture the command shows when no --picture is given and
// writes it as the command links it in: the 16 palette entries as red,
// green and blue at 4 bits (48 bytes), then the 640 x 400 colour indices
// two a byte, the left pixel in the high nibble, row by row. The build runs
// it once, so that a run starts with the picture made.
//
// The picture: a dithered evening sky with a sun and clouds over three rows
// of hills and a path, drawn with integer arithmetic only, so that it is
// the same on every machine.
//
//   picturegen OUTPUT
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 400;

enum Colour : std::uint8_t {
    BLACK,
    SKY_TOP,
    SKY_HIGH,
    SKY_MIDDLE,
    SKY_LOW,
    HAZE,
    SUN_GLOW,
    SUN,
    FAR_HILLS,
    MIDDLE_HILLS,
    NEAR_HILLS,
    HILL_LIGHT,
    PATH,
    SHADOW,
    FLOWER,
    WHITE,
};

// Red, green, blue at 4 bits, in the order of the colours above.
constexpr std::uint8_t PALETTE_RGB[16][3] = {
    {0, 0, 0},   {1, 2, 7},   {2, 5, 11}, {4, 8, 14},   {8, 11, 15}, {12, 13, 15},
    {15, 11, 6}, {15, 14, 8}, {5, 8, 10}, {3, 9, 5},    {2, 7, 2},   {7, 12, 4},
    {11, 8, 4},  {1, 4, 2},   {15, 4, 3}, {15, 15, 15},
};

// The 4 x 4 ordered-dither thresholds, 0..15.
constexpr int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

constexpr int HORIZON = 300;

struct Bump {
    int centre;
    int half_width;
    int height;
};

struct Circle {
    int x;
    int y;
    int radius;
};

constexpr Bump FAR_RIDGE[] = {{60, 160, 45}, {300, 200, 30}, {560, 180, 55}};
constexpr Bump MIDDLE_RIDGE[] = {{150, 190, 50}, {420, 150, 35}, {640, 140, 40}};
constexpr Bump NEAR_RIDGE[] = {{0, 170, 40}, {330, 260, 30}, {600, 120, 25}};
constexpr Circle CLOUDS[] = {{120, 92, 22}, {150, 80, 30}, {186, 88, 24}, {212, 96, 16},
                             {308, 56, 16}, {334, 46, 22}, {360, 54, 18}};
constexpr int CLOUD_BASES[] = {104, 104, 104, 104, 64, 64, 64};

// A parabolic hill: `height` at its centre, 0 at half_width either side.
int bump_height(const Bump& bump, int x) {
    const int d = x - bump.centre;
    const int w = bump.half_width;
    if (d <= -w || d >= w) {
        return 0;
    }
    return bump.height * (w * w - d * d) / (w * w);
}

template <std::size_t N> int ridge(const Bump (&bumps)[N], int base, int x) {
    int highest = 0;
    for (const Bump& bump : bumps) {
        highest = std::max(highest, bump_height(bump, x));
    }
    return base - highest;
}

int distance_squared(int x0, int y0, int x1, int y1) {
    return (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
}

std::uint8_t sky(int x, int y) {
    constexpr Colour SHADES[] = {SKY_TOP, SKY_HIGH, SKY_MIDDLE, SKY_LOW, HAZE};
    const int position = y * 4 * 16 / HORIZON; // in sixteenths of a band
    const int band = std::min(position / 16, 3);
    const int step = position - band * 16 > BAYER[y & 3][x & 3] ? 1 : 0;
    return SHADES[band + step];
}

// The box that holds every cloud, so that most of the sky is ruled out at
// once rather than circle by circle.
struct Box {
    int left, top, right, bottom;
};

constexpr Box CLOUD_BOX = [] {
    Box box{SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0};
    for (const Circle& c : CLOUDS) {
        box.left = std::min(box.left, c.x - c.radius);
        box.top = std::min(box.top, c.y - c.radius);
        box.right = std::max(box.right, c.x + c.radius);
        box.bottom = std::max(box.bottom, c.y + c.radius);
    }
    return box;
}();

bool in_cloud(int x, int y) {
    if (x <= CLOUD_BOX.left || x >= CLOUD_BOX.right || y <= CLOUD_BOX.top ||
        y >= CLOUD_BOX.bottom) {
        return false;
    }
    for (std::size_t i = 0; i < std::size(CLOUDS); ++i) {
        const Circle& c = CLOUDS[i];
        if (y <= CLOUD_BASES[i] && distance_squared(x, y, c.x, c.y) < c.radius * c.radius) {
            return true;
        }
    }
    return false;
}

std::uint8_t sky_with_sun_and_clouds(int x, int y) {
    constexpr int SUN_X = 470;
    constexpr int SUN_Y = 150;
    constexpr int SUN_RADIUS = 36;
    constexpr int GLOW_RADIUS = 52;
    if (in_cloud(x, y)) {
        return in_cloud(x, y - 6) ? WHITE : HAZE;
    }
    const int d2 = distance_squared(x, y, SUN_X, SUN_Y);
    if (d2 < SUN_RADIUS * SUN_RADIUS) {
        return SUN;
    }
    if (d2 < GLOW_RADIUS * GLOW_RADIUS) {
        // The glow thins out towards its edge.
        const int span = GLOW_RADIUS * GLOW_RADIUS - SUN_RADIUS * SUN_RADIUS;
        const int density = 16 * (GLOW_RADIUS * GLOW_RADIUS - d2) / span;
        if (density > BAYER[y & 3][x & 3]) {
            return SUN_GLOW;
        }
    }
    return sky(x, y);
}

// A path that winds down from the middle hills to the bottom edge.
bool on_path(int x, int y) {
    if (y < 330) {
        return false;
    }
    const int depth = y - 330;
    const int centre = 300 + depth * depth / 40 - depth / 2;
    return std::abs(x - centre) < 2 + depth / 3;
}

// A scatter of flowers: a fixed hash of the position, no random numbers.
bool flower(int x, int y) {
    const unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
    return h % 211 == 0;
}

// The tops of the three rows of hills in one pixel column.
struct Ridges {
    int near_top;
    int middle_top;
    int far_top;
};

std::uint8_t pixel(int x, int y, const Ridges& ridges) {
    const int near_top = ridges.near_top;
    if (y >= near_top) {
        if (on_path(x, y)) {
            return PATH;
        }
        if (y < near_top + 2) {
            return HILL_LIGHT;
        }
        return flower(x, y) ? FLOWER : NEAR_HILLS;
    }
    const int middle_top = ridges.middle_top;
    if (y >= middle_top) {
        if (on_path(x, y)) {
            return PATH;
        }
        return y < middle_top + 3 ? HILL_LIGHT : (y > near_top - 3 ? SHADOW : MIDDLE_HILLS);
    }
    if (y >= ridges.far_top) {
        return FAR_HILLS;
    }
    return sky_with_sun_and_clouds(x, y);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picturegen OUTPUT\n");
        return 2;
    }
    std::vector<std::uint8_t> image;
    for (const auto& entry : PALETTE_RGB) {
        image.insert(image.end(), entry, entry + 3);
    }
    // The hills depend on the column alone: worked out once a column.
    std::array<Ridges, SCREEN_WIDTH> columns;
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        columns[static_cast<std::size_t>(x)] = {
            ridge(NEAR_RIDGE, 372, x), ridge(MIDDLE_RIDGE, 335, x), ridge(FAR_RIDGE, HORIZON, x)};
    }
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; x += 2) {
            const std::uint8_t left = pixel(x, y, columns[static_cast<std::size_t>(x)]);
            const std::uint8_t right = pixel(x + 1, y, columns[static_cast<std::size_t>(x + 1)]);
            image.push_back(static_cast<std::uint8_t>(left << 4 | right));
        }
    }
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "picturegen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
