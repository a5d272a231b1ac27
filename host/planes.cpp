#include "host/planes.h"

#include "machine/pc98.h"

#include <cstring>

namespace host {

const std::uint8_t* plane_row(const pc98::Memory& memory, int plane, int row) {
    return memory.data() + pc98::linear(pc98::PLANE_SEGMENT[plane],
                                        static_cast<std::uint16_t>(row * PLANE_ROW_BYTES));
}

void plane_indices(const pc98::Memory& memory, int planes, int first_row, int rows,
                   std::uint8_t* indices) {
    const std::uint8_t* plane[4];
    for (int k = 0; k < 4; ++k) {
        plane[k] = plane_row(memory, k, first_row);
    }
    const auto bytes = static_cast<std::size_t>(rows * PLANE_ROW_BYTES);
    for (std::size_t byte = 0; byte < bytes; ++byte) {
        const std::uint64_t eight = eight_indices(plane[0][byte], plane[1][byte], plane[2][byte],
                                                  planes == 4 ? plane[3][byte] : 0);
        std::memcpy(indices + byte * 8, &eight, 8);
    }
}

} // namespace host
