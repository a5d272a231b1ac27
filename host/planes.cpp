#include "host/planes.h"

#include <cstring>

namespace host {

const std::uint8_t* plane_row(const pc98::HostDoor& door, int plane, int row) {
    return door.plane(plane).data() + static_cast<std::size_t>(row) * PLANE_ROW_BYTES;
}

void plane_indices(const pc98::HostDoor& door, int planes, int first_row, int rows,
                   std::uint8_t* indices) {
    const std::uint8_t* plane[4];
    for (int k = 0; k < 4; ++k) {
        plane[k] = plane_row(door, k, first_row);
    }
    const auto bytes = static_cast<std::size_t>(rows * PLANE_ROW_BYTES);
    for (std::size_t byte = 0; byte < bytes; ++byte) {
        const std::uint64_t eight = eight_indices(plane[0][byte], plane[1][byte], plane[2][byte],
                                                  planes == 4 ? plane[3][byte] : 0);
        std::memcpy(indices + byte * 8, &eight, 8);
    }
}

} // namespace host
