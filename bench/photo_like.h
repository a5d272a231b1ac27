// The benchmarks' photo-like picture: smooth fields of colour with a little
// noise, 640 x 400 RGB, the same on every run and machine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bench {

inline std::vector<std::uint8_t> photo_like_rgb() {
    std::vector<std::uint8_t> rgb;
    std::uint32_t noise = 12345;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int wobble = static_cast<int>(noise >> 28) - 8;
            for (const int field : {(x * 3 + y) % 512, (y * 5 + x / 3) % 512, (x + y * 2) % 512}) {
                const int rising = field < 256 ? field : 511 - field;
                rgb.push_back(static_cast<std::uint8_t>(std::clamp(rising + wobble, 0, 255)));
            }
        }
    }
    return rgb;
}

} // namespace bench
